#pragma once

#include <QString>
#include <QStringView>

namespace karolix {

// The engine's own texts, chosen by the interface language (LangCode). Russian stands for every code that is
// not one of the other three languages, 1 (nothing chosen yet) included.

// The positions 1..14 of a class mask, each followed by one blank: "4 5 6 ".
QString ClassPositionList(qint32 mask);

// The comment line of a class that did not fit after the manufacturer identifier had passed.
QString mismatchLine(quint16 langCode, QStringView matchChars, qint32 mask);

// The verdict of the check-digit test; `found` is the character at position 9 (empty when the cell is).
QString checkVerdictText(quint16 langCode, bool right, QStringView found);

// The message shown (and printed by the command-line tool) when no manufacturer accepted a VIN.
QString failedLookupMessage(quint16 langCode);

} // namespace karolix
