#pragma once

#include "lang/LangTable.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <optional>

namespace karolix {

// Character sets as the language table names them. With Unicode text they only record which script a
// control was last set up for; no control needs them to draw its text.
enum class Charset : quint8
{
    Western = 0, // the Windows ANSI set, for Spanish and Portuguese
    Default = 1, // the default set, for the Russian texts
};

struct FontTarget
{
    LangWindow window;
    QStringView control;

    friend bool operator==(const FontTarget&, const FontTarget&) = default;
};

// The two groups of controls whose font follows the language. Everything else keeps its designed font.
// English changes neither group, so after F12 the fonts stay as the previous language left them.
class LangFonts
{
public:
    // Face and character set: eight labels of the description window.
    static QList<FontTarget> faceGroup();
    // Character set only: controls whose Spanish or Portuguese text has a letter outside ASCII, and the two
    // report fields the identification writes in the current language.
    static QList<FontTarget> charsetGroup();

    // The face name for the face group in language `code` ("Arial" or "MS Sans Serif"); nothing when the
    // language leaves the face alone (English, LangCode::None, any other code).
    static std::optional<QString> face(quint16 code);
    // The character set both groups take in language `code`; nothing when the language leaves it alone.
    static std::optional<Charset> charset(quint16 code);
};

} // namespace karolix
