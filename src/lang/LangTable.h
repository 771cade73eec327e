#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QtGlobal>

#include <optional>

namespace karolix {

// The windows and reports whose texts follow the interface language. `Product` is the product title with
// its version, which each language yields although no window is bound to it.
enum class LangWindow
{
    MainWindow,
    AboutBox,
    DescriptionWindow,
    DescriptionReport,
    MarkingReport,
    Product,
};

// The interface texts in the four languages, keyed by window, control name and language code
// (engine/LangCode.h). Code LangCode::None gives the designed Russian texts that stand before any language
// has been chosen. Texts are returned exactly as shown on screen: leading and trailing spaces belong to them.
class LangTable
{
public:
    // Pseudo control names for the texts that belong to no control.
    static constexpr QStringView Caption = u"Caption";         // a window's own caption
    static constexpr QStringView ReportTitle = u"ReportTitle"; // a report's preview title and print job name
    static constexpr QStringView ProductTitle = u"ProductTitle";

    // The text of `control` in `window` for `code`; nothing for a code that is neither a language code nor
    // LangCode::None, and nothing for a control the table does not cover. A present text may be empty
    // (the about box's designed caption).
    static std::optional<QString> text(LangWindow window, QStringView control, quint16 code);

    // The controls of `window` that the table rewrites, in the table's order.
    static QStringList controls(LangWindow window);

    // Whether a report's subtitle `QRLabel2` is printed in language `code`; nothing for a window that is
    // not a report or an unknown code.
    static std::optional<bool> subtitlePrinted(LangWindow report, quint16 code);

    // The class name of the window ("TForm1", "TAboutBox", "TForm3", ...); empty for Product.
    static QString windowName(LangWindow window);
};

} // namespace karolix
