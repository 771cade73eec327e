#pragma once

#include "engine/Cells.h"

#include <QChar>
#include <QLatin1StringView>
#include <QString>

namespace karolix {

// What a VIN cell makes of a typed character: letters typed on the Russian layout become the Latin letters on
// the same keys, and the blank, I, O and Q are refused. Shared by the VIN cells and the command-line tool.
namespace VinKeys {

// The Latin capital on the same key for a Russian-layout letter (and the Ukrainian І/і on the Ы key);
// any other character is returned unchanged.
QChar translate(QChar typed);

// After translation: the blank, and I, O, Q in either case.
bool isRefused(QChar translated);

struct CellText
{
    Cells cells;
    int length = 0;    // characters read
    int refusedAt = 0; // 1-based position of the first refused character, 0 when none
    QChar refusedChar; // that character as typed
};

// Reads a VIN as the cells would take the same keys: translated, refused characters (and control characters)
// reported, letters upper-cased.
// More than 17 characters is the caller's error to report (length tells).
CellText readVin(const QString& text);
// The same for text given as Latin-1 bytes, as a line of a VIN list mostly is (all ASCII), without making a string
// of it.
CellText readVin(QLatin1StringView text);

} // namespace VinKeys
} // namespace karolix
