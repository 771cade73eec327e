#include "engine/ReferenceIndex.h"

#include "engine/CodeMatching.h"
#include "engine/ReferenceSet.h"

#include <algorithm>

namespace karolix {

quint32 ReferenceIndex::hashOf(int slot, QStringView code)
{
    quint32 hash = 2166136261u ^ quint32(slot) * 16777619u;
    for (QChar c : code) {
        hash ^= c.unicode();
        hash *= 16777619u;
    }
    hash ^= hash >> 15;
    hash *= 0x2c1b3c6du;
    hash ^= hash >> 12;
    return hash;
}

int ReferenceIndex::findEntry(int slot, QStringView code, quint32 hash) const
{
    if (m_table.empty())
        return -1;
    const size_t mask = m_table.size() - 1;
    for (size_t place = hash & mask;; place = (place + 1) & mask) {
        const int entry = m_table[place];
        if (entry == 0)
            return -1;
        if (m_tableHashes[place] == hash && m_entries[entry - 1].slot == slot && m_entries[entry - 1].code == code)
            return entry - 1;
    }
}

const ReferenceIndex::Ranks* ReferenceIndex::lookup(int slot, QStringView matchChars, bool sortByName) const
{
    const int entry = findEntry(slot, matchChars, hashOf(slot, matchChars));
    return entry < 0 ? nullptr : &m_entries[entry].ranks[sortByName ? 1 : 0];
}

void ReferenceIndex::insert(int slot, const QString& code, int rankByKod, int rankByName)
{
    const quint32 hash = hashOf(slot, code);
    int entry = findEntry(slot, code, hash);
    if (entry < 0) {
        entry = int(m_entries.size());
        m_entries.push_back(Entry{slot, code, {}});
        const size_t mask = m_table.size() - 1;
        size_t place = hash & mask;
        while (m_table[place] != 0)
            place = (place + 1) & mask;
        m_table[place] = entry + 1;
        m_tableHashes[place] = hash;
    }
    Ranks* ranks = m_entries[entry].ranks;
    // One manufacturer may list the same code twice in its first class; it is a candidate once.
    if (ranks[0].empty() || ranks[0].back() != rankByKod) {
        ranks[0].push_back(rankByKod);
        ranks[1].push_back(rankByName);
    }
}

ReferenceIndex ReferenceIndex::build(const ReferenceSet& reference)
{
    ReferenceIndex index;
    index.m_codes.reserve(reference.codeGroups().size());
    for (const auto& group : reference.codeGroups()) {
        std::vector<CompiledCode> compiled;
        compiled.reserve(group.size());
        for (const ReferenceSet::Code& code : group) {
            compiled.push_back(CompiledCode{wildcardCount(code.main), code.main == checkDigitCode,
                                            code.main == modelYearCode, CompiledCodeRecord::compile(code.memo)});
        }
        index.m_codes.push_back(std::move(compiled));
    }

    const auto& manufacturers = reference.manufacturers();
    const int count = int(manufacturers.size());
    std::vector<int> rank[2]{std::vector<int>(count), std::vector<int>(count)};
    for (int r = 0; r < count; ++r) {
        rank[0][reference.order(false)[r]] = r;
        rank[1][reference.order(true)[r]] = r;
    }

    size_t codeCount = 0;
    for (const auto& group : reference.codeGroups())
        codeCount += group.size();
    size_t tableSize = 16;
    while (tableSize < 2 * codeCount)
        tableSize *= 2;
    index.m_table.assign(tableSize, 0);
    index.m_tableHashes.assign(tableSize, 0);

    // Manufacturers are visited in Kod order, so every rank list by Kod grows in ascending order.
    for (int m = 0; m < count; ++m) {
        const auto& classes = manufacturers[m].classes;
        if (classes.empty() || !classes.front().mask)
            continue;
        const auto& firstCodes = reference.codeGroups()[classes.front().codeGroup];
        const bool allPlain = std::all_of(firstCodes.begin(), firstCodes.end(), [](const ReferenceSet::Code& code) {
            return !code.main.contains(u'*') && code.main != checkDigitCode && code.main != modelYearCode;
        });
        if (!allPlain) {
            index.m_always[0].push_back(rank[0][m]);
            index.m_always[1].push_back(rank[1][m]);
            continue;
        }
        const qint32 mask = *classes.front().mask;
        auto slotIt = std::find(index.m_firstMasks.begin(), index.m_firstMasks.end(), mask);
        if (slotIt == index.m_firstMasks.end())
            slotIt = index.m_firstMasks.insert(index.m_firstMasks.end(), mask);
        const int slot = int(slotIt - index.m_firstMasks.begin());
        for (const ReferenceSet::Code& code : firstCodes) {
            if (code.main.size() <= maxKeyLength)
                index.insert(slot, code.main, rank[0][m], rank[1][m]);
        }
    }
    for (Entry& entry : index.m_entries)
        std::sort(entry.ranks[1].begin(), entry.ranks[1].end());
    std::sort(index.m_always[0].begin(), index.m_always[0].end());
    std::sort(index.m_always[1].begin(), index.m_always[1].end());
    return index;
}

} // namespace karolix
