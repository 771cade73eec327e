#pragma once

#include "engine/Cells.h"

#include <QString>

namespace karolix {

struct CheckVerdict
{
    bool right = false;
    QString text; // what goes into Check, in the interface language
};

// Value of a VIN character in the check-digit sum; small Latin letters count as their capitals. Characters
// without a value (I, O, Q, punctuation, Cyrillic) and an empty cell count 0, so a verdict is always reached.
int checkCharacterValue(QChar c);

// The character position 9 must hold for these cells: "0".."9" or "X".
QChar expectedCheckCharacter(const Cells& cells);

// The check-digit test over the first character of each cell, compared exactly with position 9.
CheckVerdict VerifyCheckDigit(const Cells& cells, quint16 langCode);

} // namespace karolix
