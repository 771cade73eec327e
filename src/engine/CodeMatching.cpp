/*
 * Matches a class code against MatchChars position by position, with '*' standing for any
 * character, and counts the wildcards in a code.
 */
#include "engine/CodeMatching.h"

namespace karolix {

bool PatternMatches(QStringView pattern, QStringView matchChars)
{
    if (pattern.size() < matchChars.size())
        return false;
    for (qsizetype i = 0; i < matchChars.size(); ++i) {
        if (pattern[i] != u'*' && pattern[i] != matchChars[i])
            return false;
    }
    return true;
}

int wildcardCount(QStringView code)
{
    return int(code.count(u'*'));
}

} // namespace karolix
