#pragma once

#include <QString>
#include <QStringView>

namespace karolix {

// The year the first character of MatchChars stands for, "B".."Y" 1981..2000, "1".."9" 2001..2009, "A" 2010.
// Returns false and leaves modelYearText alone for any other character (no case folding) or empty MatchChars.
bool DecodeModelYear(QStringView matchChars, QString& modelYearText);

} // namespace karolix
