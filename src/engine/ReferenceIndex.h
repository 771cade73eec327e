#pragma once

#include "engine/CompiledCodeRecord.h"

#include <QStringView>

#include <vector>

namespace karolix {

class ReferenceSet;

// What the shipped engine keeps beside a reference set to answer a lookup without trying every manufacturer.
//
// A manufacturer can accept a VIN only if its first class fits: no identifier position has passed before it, so a
// first class without a fitting code gives the manufacturer up. When every code of that class is a plain code
// (no '*', neither "ZHECK" nor "YEAR"), the class fits exactly when MatchChars equals one of them, so such
// manufacturers are found through a hash of (first-class mask, code). The others remain candidates for every VIN.
// Manufacturers without classes or with a blank first mask never accept and are not candidates at all.
// Candidates are listed by their rank in each of the two walking orders, ascending.
class ReferenceIndex
{
public:
    struct CompiledCode
    {
        int wildcards = 0;
        bool checkDigit = false;  // the code "ZHECK"
        bool modelYear = false;   // the code "YEAR"
        CompiledCodeRecord record;
    };
    using Ranks = std::vector<int>;

    ReferenceIndex() = default;
    static ReferenceIndex build(const ReferenceSet& reference);

    const std::vector<CompiledCode>& codes(int codeGroup) const { return m_codes[codeGroup]; }

    // The distinct masks of hashed first classes; slot i of lookup() refers to firstMasks()[i].
    const std::vector<qint32>& firstMasks() const { return m_firstMasks; }

    // Ranks of the manufacturers whose first class (mask firstMasks()[slot]) has the code matchChars; null if none.
    const Ranks* lookup(int slot, QStringView matchChars, bool sortByName) const;

    // Ranks of the manufacturers that must be walked whatever the VIN.
    const Ranks& alwaysCandidates(bool sortByName) const { return m_always[sortByName ? 1 : 0]; }

    // Longest code kept in the hash: a MatchChars of one-character cells has at most 17 characters.
    static constexpr int maxKeyLength = 17;

private:
    struct Entry
    {
        int slot = 0;
        QString code;
        Ranks ranks[2];
    };
    static quint32 hashOf(int slot, QStringView code);
    int findEntry(int slot, QStringView code, quint32 hash) const;
    void insert(int slot, const QString& code, int rankByKod, int rankByName);

    std::vector<std::vector<CompiledCode>> m_codes;
    std::vector<qint32> m_firstMasks;
    std::vector<Entry> m_entries;
    std::vector<int> m_table;  // open addressing: entry index + 1, 0 for a free place
    std::vector<quint32> m_tableHashes;
    Ranks m_always[2];
};

} // namespace karolix
