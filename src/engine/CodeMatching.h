#pragma once

#include <QStringView>

namespace karolix {

// The two special codes of a class.
inline constexpr QStringView checkDigitCode = u"ZHECK";
inline constexpr QStringView modelYearCode = u"YEAR";

// True when every character of MatchChars meets a '*' or the same character (case counts) in the pattern.
// A pattern shorter than MatchChars never fits; its characters beyond MatchChars are not looked at.
bool PatternMatches(QStringView pattern, QStringView matchChars);

// Number of '*' in a code: one or two make it a pattern of the second or third pass.
int wildcardCount(QStringView code);

} // namespace karolix
