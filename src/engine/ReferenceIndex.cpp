#include "engine/ReferenceIndex.h"

#include "engine/CodeMatching.h"
#include "engine/ReferenceSet.h"

#include <algorithm>
#include <bit>
#include <future>
#include <string_view>

namespace karolix {

quint32 ReferenceIndex::mixedHash(quint32 seed, const char16_t* text, int length, quint32 stars)
{
    quint32 hash = 2166136261u ^ seed;
    for (int i = 0; i < length; ++i) {
        hash ^= (stars & (1u << i)) ? u'*' : text[i];
        hash *= 16777619u;
    }
    hash ^= hash >> 15;
    hash *= 0x2c1b3c6du;
    hash ^= hash >> 12;
    return hash;
}

quint32 ReferenceIndex::hashOf(int slot, QStringView code)
{
    return mixedHash(quint32(slot) * 0x9e3779b9u, reinterpret_cast<const char16_t*>(code.utf16()), int(code.size()), 0);
}

bool ReferenceIndex::Entry::matches(quint32 h, int s, QStringView code) const
{
    if (hash != h || slot != s || length != code.size())
        return false;
    for (int i = 0; i < length; ++i) {
        if (key[i] != code[i].unicode())
            return false;
    }
    return true;
}

void ReferenceIndex::add(Entry& entry, Candidate byKod, Candidate byName)
{
    if (entry.single[0].manufacturer < 0) {
        entry.single[0] = byKod;
        entry.single[1] = byName;
        return;
    }
    // One manufacturer may list a code twice in its first class; it is a candidate once. Manufacturers come in
    // Kod order, so the last one added is the one to compare with.
    if (entry.several < 0) {
        if (entry.single[0].manufacturer == byKod.manufacturer)
            return;
        entry.several = int(m_several.size());
        m_several.push_back(Several{{{entry.single[0]}, {entry.single[1]}}});
    }
    Several& several = m_several[entry.several];
    if (several.ranks[0].back().manufacturer == byKod.manufacturer)
        return;
    several.ranks[0].push_back(byKod);
    several.ranks[1].push_back(byName);
}

bool ReferenceIndex::mayFit(int manufacturer, QStringView matchChars) const
{
    const Beginnings& beginnings = m_beginnings[size_t(manufacturer)];
    // A MatchChars shorter than the beginnings (cells left empty) is compared only as far as it goes: walk it.
    if (beginnings.length == 0 || matchChars.size() < beginnings.length)
        return true;
    const std::u16string_view key(reinterpret_cast<const char16_t*>(matchChars.utf16()), size_t(beginnings.length));
    return std::binary_search(beginnings.keys.begin(), beginnings.keys.end(), key,
                              [](std::u16string_view a, std::u16string_view b) { return a < b; });
}

ReferenceIndex::Span ReferenceIndex::lookup(int slot, QStringView matchChars, bool sortByName) const
{
    if (m_table.empty() || matchChars.size() > maxKeyLength)
        return Span();
    const quint32 hash = hashOf(slot, matchChars);
    const size_t bit = filterBit(hash);
    if (!(m_filter[bit / 64] & (quint64(1) << (bit % 64))))
        return Span();
    const size_t mask = m_table.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        const Entry& entry = m_table[at];
        if (entry.slot < 0)
            return Span();
        if (entry.matches(hash, slot, matchChars)) {
            const int order = sortByName ? 1 : 0;
            if (entry.several < 0)
                return Span{&entry.single[order], &entry.single[order] + 1};
            const Candidates& list = m_several[entry.several].ranks[order];
            return Span{list.data(), list.data() + list.size()};
        }
    }
}

ReferenceIndex::Entry& ReferenceIndex::place(int slot, QStringView code)
{
    const quint32 hash = hashOf(slot, code);
    const size_t mask = m_table.size() - 1;
    size_t at = hash & mask;
    for (; m_table[at].slot >= 0; at = (at + 1) & mask) {
        if (m_table[at].matches(hash, slot, code))
            return m_table[at];
    }
    Entry& entry = m_table[at];
    entry.hash = hash;
    entry.slot = slot;
    entry.length = quint8(code.size());
    std::copy(code.utf16(), code.utf16() + code.size(), entry.key);
    return entry;
}

ReferenceIndex ReferenceIndex::build(const ReferenceSet& reference)
{
    ReferenceIndex index;
    const auto& manufacturers = reference.manufacturers();
    const auto& groups = reference.codeGroups();

    // Flat copies, manufacturer by manufacturer; a code group shared by two classes is laid out once.
    std::vector<int> groupStart(groups.size(), -1);
    std::vector<QStringView> memos;
    index.m_manufacturers.reserve(manufacturers.size());
    // Room for every class and code at once: copies of a growing array of tens of thousands of codes cost as much
    // as laying them out.
    size_t classCount = 0;
    for (const ReferenceSet::Manufacturer& maker : manufacturers)
        classCount += maker.classes.size();
    size_t codeCount = 0;
    for (const auto& group : groups)
        codeCount += group.size();
    index.m_classes.reserve(classCount);
    index.m_codes.reserve(codeCount);
    memos.reserve(codeCount);
    for (const ReferenceSet::Manufacturer& maker : manufacturers) {
        index.m_manufacturers.push_back(Manufacturer{int(index.m_classes.size()), int(maker.classes.size())});
        for (const ReferenceSet::Class& cls : maker.classes) {
            const auto& group = groups[cls.codeGroup];
            if (groupStart[cls.codeGroup] < 0) {
                groupStart[cls.codeGroup] = int(index.m_codes.size());
                for (const ReferenceSet::Code& code : group) {
                    Code flat;
                    flat.main = &code.main;
                    memos.push_back(code.memo);
                    flat.length = qint16(std::min<qsizetype>(code.main.size(), maxKeyLength + 1));
                    flat.wildcards = quint8(std::min(wildcardCount(code.main), 3));
                    flat.checkDigit = code.main == checkDigitCode;
                    flat.modelYear = code.main == modelYearCode;
                    if (flat.length <= maxKeyLength)
                        std::copy(code.main.utf16(), code.main.utf16() + flat.length, flat.text);
                    index.m_codes.push_back(flat);
                }
            }
            index.m_classes.push_back(
                Class{cls.mask.value_or(0), !cls.mask.has_value(), groupStart[cls.codeGroup], int(group.size())});
        }
    }
    // The records are compiled beside the rest of the index, which never reads them: compiling them is the larger
    // part of the work, and what follows it left a core idle on a large set. A small one is not worth a thread.
    constexpr size_t compiledBesideFrom = 4096;
    std::future<std::vector<CompiledRecords::Range>> records =
        std::async(memos.size() >= compiledBesideFrom ? std::launch::async : std::launch::deferred,
                   [&index, &memos] { return index.m_records.addAll(memos); });

    const int count = int(manufacturers.size());
    std::vector<int> rank[2]{std::vector<int>(count), std::vector<int>(count)};
    for (int r = 0; r < count; ++r) {
        rank[0][reference.order(false)[r]] = r;
        rank[1][reference.order(true)[r]] = r;
    }

    index.m_beginnings.resize(size_t(count));
    size_t tableSize = 16;
    while (tableSize < 2 * manufacturers.size())
        tableSize *= 2;
    index.m_table.resize(tableSize);
    size_t used = 0;

    for (int m = 0; m < count; ++m) {
        const auto& classes = manufacturers[m].classes;
        if (classes.empty() || !classes.front().mask)
            continue;
        // Every class up to the one that completes positions 1 to 3 must fit, or the walk gives the manufacturer
        // up. The first of them whose codes are all plain fits exactly when MatchChars equals one of them: it is
        // the key (for most, the first class; for a six-character identifier, the class after the check-digit and
        // year classes). A manufacturer without one is walked for every VIN, and the first of those classes whose
        // codes all begin with plain characters is its quick refusal.
        const std::vector<ReferenceSet::Code>* keyCodes = nullptr;
        qint32 keyMask = 0;
        const ReferenceSet::Class* refusal = nullptr;
        qsizetype refusalLength = 0;
        quint32 passed = 0;
        for (const ReferenceSet::Class& cls : classes) {
            if (!cls.mask)
                break;
            const auto& codes = groups[cls.codeGroup];
            const auto special = [](const ReferenceSet::Code& code) {
                return code.main == checkDigitCode || code.main == modelYearCode;
            };
            if (std::all_of(codes.begin(), codes.end(), [&](const ReferenceSet::Code& code) {
                    return !code.main.contains(u'*') && !special(code);
                })) {
                keyCodes = &codes;
                keyMask = *cls.mask;
                break;
            }
            if (!refusal && !codes.empty() && std::none_of(codes.begin(), codes.end(), special)) {
                qsizetype length = maxKeyLength;
                for (const ReferenceSet::Code& code : codes) {
                    const qsizetype star = code.main.indexOf(u'*');
                    length = std::min(length, star < 0 ? code.main.size() : star);
                }
                if (length > 0) {
                    refusal = &cls;
                    refusalLength = length;
                }
            }
            passed |= quint32(*cls.mask) & 7u;
            if (passed == 7u)
                break;
        }
        if (!keyCodes) {
            index.m_always[0].push_back(Candidate{rank[0][m], m});
            index.m_always[1].push_back(Candidate{rank[1][m], m});
            if (refusal) {
                Beginnings& beginnings = index.m_beginnings[size_t(m)];
                beginnings.mask = *refusal->mask;
                beginnings.length = int(refusalLength);
                for (const ReferenceSet::Code& code : groups[refusal->codeGroup])
                    beginnings.keys.emplace_back(reinterpret_cast<const char16_t*>(code.main.utf16()),
                                                 size_t(refusalLength));
                std::sort(beginnings.keys.begin(), beginnings.keys.end());
                beginnings.keys.erase(std::unique(beginnings.keys.begin(), beginnings.keys.end()),
                                      beginnings.keys.end());
            }
            continue;
        }
        const qint32 mask = keyMask;
        auto slotIt = std::find(index.m_firstMasks.begin(), index.m_firstMasks.end(), mask);
        if (slotIt == index.m_firstMasks.end())
            slotIt = index.m_firstMasks.insert(index.m_firstMasks.end(), mask);
        const int slot = int(slotIt - index.m_firstMasks.begin());
        for (const ReferenceSet::Code& code : *keyCodes) {
            // Longer codes can never equal a MatchChars gathered from one-character cells.
            if (code.main.size() > maxKeyLength)
                continue;
            if (2 * (used + 1) > index.m_table.size()) {
                // Grow: re-place every entry in a table twice as long.
                std::vector<Entry> old = std::move(index.m_table);
                index.m_table = std::vector<Entry>(old.size() * 2);
                for (Entry& entry : old) {
                    if (entry.slot < 0)
                        continue;
                    Entry& moved = index.place(entry.slot, QStringView(entry.key, entry.length));
                    moved.single[0] = entry.single[0];
                    moved.single[1] = entry.single[1];
                    moved.several = entry.several;
                }
            }
            Entry& entry = index.place(slot, code.main);
            if (entry.single[0].manufacturer < 0)
                ++used;
            index.add(entry, Candidate{rank[0][m], m}, Candidate{rank[1][m], m});
        }
    }
    // Sixteen bits a code: about one lookup in sixteen of a code not in the table reads the table.
    size_t filterBits = 4096;
    int filterShift = 32 - 12;
    while (filterBits < 16 * used) {
        filterBits *= 2;
        --filterShift;
    }
    index.m_filterShift = filterShift;
    index.m_filter.assign(filterBits / 64, 0);
    for (const Entry& entry : index.m_table) {
        if (entry.slot >= 0) {
            const size_t bit = index.filterBit(entry.hash);
            index.m_filter[bit / 64] |= quint64(1) << (bit % 64);
        }
    }
    const auto byRank = [](const Candidate& a, const Candidate& b) { return a.rank < b.rank; };
    for (Several& several : index.m_several)
        std::sort(several.ranks[1].begin(), several.ranks[1].end(), byRank);
    std::sort(index.m_always[1].begin(), index.m_always[1].end(), byRank);
    index.buildShortlists();
    index.buildClassLookups();

    const std::vector<CompiledRecords::Range> ranges = records.get();
    for (size_t i = 0; i < ranges.size(); ++i)
        index.m_codes[i].record = ranges[i];
    index.m_records.finish();
    return index;
}

quint32 ReferenceIndex::lookupHash(int pass, quint32 shape, const char16_t* text, int length)
{
    // A '*' position hashes as '*' whatever stands there, so a pattern and the MatchChars it fits meet.
    return mixedHash((quint32(pass) * 0x9e3779b9u) ^ (shape * 0x85ebca6bu), text, length, shape);
}

void ReferenceIndex::buildClassLookups()
{
    std::vector<std::pair<std::pair<int, int>, int>> built; // (first code, length) -> lookup, for shared groups
    for (Class& cls : m_classes) {
        if (cls.blank || cls.codeCount < manyCodes)
            continue;
        const int length = std::popcount(quint32(cls.mask) & 0x1FFFFu);
        const std::pair<int, int> key{cls.firstCode, length};
        const auto found = std::find_if(built.begin(), built.end(), [&](const auto& b) { return b.first == key; });
        if (found != built.end()) {
            cls.lookup = found->second;
            continue;
        }
        ClassLookupData data;
        data.answers.length = length;
        size_t size = 16;
        while (size < 2 * size_t(cls.codeCount))
            size *= 2;
        data.places.resize(size);
        const auto add = [&](int pass, quint32 shape, int k, const QString& main) {
            const char16_t* text = reinterpret_cast<const char16_t*>(main.utf16());
            const quint32 hash = lookupHash(pass, shape, text, length);
            for (size_t at = hash & (size - 1);; at = (at + 1) & (size - 1)) {
                ClassLookupData::Place& place = data.places[at];
                if (place.code < 0) {
                    place = ClassLookupData::Place{hash, shape, qint32(k), quint8(pass)};
                    break;
                }
                // Codes come in order: an earlier code with the same key is the one a pass finds first.
                if (place.hash == hash && place.shape == shape && place.pass == pass) {
                    const QString& earlier = *m_codes[size_t(cls.firstCode + place.code)].main;
                    if (QStringView(earlier).left(length) == QStringView(main).left(length))
                        break;
                }
            }
            std::vector<quint32>& shapes = data.shapes[pass];
            if (std::find(shapes.begin(), shapes.end(), shape) == shapes.end())
                shapes.push_back(shape);
        };
        for (int k = 0; k < cls.codeCount; ++k) {
            const Code& code = m_codes[size_t(cls.firstCode + k)];
            const QString& main = *code.main;
            if (code.checkDigit && data.answers.firstCheckDigit == noCode)
                data.answers.firstCheckDigit = k;
            if (code.modelYear && data.answers.firstModelYear == noCode)
                data.answers.firstModelYear = k;
            if (main.size() == length)
                add(0, 0, k, main);
            if ((code.wildcards == 1 || code.wildcards == 2) && main.size() >= length) {
                quint32 shape = 0;
                for (int i = 0; i < length; ++i) {
                    if (main[i] == u'*')
                        shape |= 1u << i;
                }
                add(code.wildcards, shape, k, main);
            }
        }
        cls.lookup = int(m_classLookups.size());
        built.push_back({key, cls.lookup});
        m_classLookups.push_back(std::move(data));
    }
}

int ReferenceIndex::firstFitting(const Class& cls, int pass, QStringView matchChars) const
{
    const ClassLookupData& data = m_classLookups[size_t(cls.lookup)];
    const int length = data.answers.length;
    if (matchChars.size() != length)
        return noCode;
    const char16_t* text = reinterpret_cast<const char16_t*>(matchChars.utf16());
    const size_t mask = data.places.size() - 1;
    int first = noCode;
    for (const quint32 shape : data.shapes[pass]) {
        const quint32 hash = lookupHash(pass, shape, text, length);
        for (size_t at = hash & mask;; at = (at + 1) & mask) {
            const ClassLookupData::Place& place = data.places[at];
            if (place.code < 0)
                break;
            if (place.hash != hash || place.shape != shape || place.pass != pass)
                continue;
            const QString& main = *m_codes[size_t(cls.firstCode + place.code)].main;
            bool same = true;
            for (int i = 0; i < length && same; ++i)
                same = (shape & (1u << i)) || main[i] == matchChars[i];
            if (same) {
                first = std::min(first, int(place.code));
                break;
            }
        }
    }
    return first;
}

bool ReferenceIndex::shortlist(QChar first, QChar second, bool sortByName, Shortlist& list) const
{
    const unsigned a = unsigned(first.unicode()) - lowestFirst;
    const unsigned b = unsigned(second.unicode()) - lowestFirst;
    if (a >= unsigned(beginningWidth) || b >= unsigned(beginningWidth) || m_buckets.empty())
        return false;
    const Bucket& bucket = m_buckets[a * beginningWidth + b];
    const int order = sortByName ? 1 : 0;
    list.slotLists[0] = std::span<const int>(m_bucketSlots.data() + bucket.firstSlot, size_t(bucket.slotCount));
    list.slotLists[1] = m_everywhereSlots;
    const Candidate* always = m_bucketAlways[order].data() + bucket.firstAlways;
    list.always[0] = Span{always, always + bucket.alwaysCount};
    const Candidates& everywhere = m_everywhereAlways[order];
    list.always[1] = Span{everywhere.data(), everywhere.data() + everywhere.size()};
    return true;
}

void ReferenceIndex::buildShortlists()
{
    constexpr int width = beginningWidth;
    // The buckets a beginning reaches: its own, or the whole row of its first character when it does not
    // fix the second (a mask without position 2, or a beginning one character long). A first character outside
    // the buckets' range reaches none: such a VIN never takes the shortlist.
    const auto reach = [](quint32 mask, const char16_t* key, int length, auto&& add) {
        const unsigned a = unsigned(key[0]) - lowestFirst;
        if (a >= unsigned(width))
            return;
        if ((mask & 2u) && length >= 2) {
            const unsigned b = unsigned(key[1]) - lowestFirst;
            if (b < unsigned(width))
                add(int(a * width + b));
            return;
        }
        for (int b = 0; b < width; ++b)
            add(int(a * width) + b);
    };
    m_buckets.assign(size_t(width * width), Bucket());

    // Slots. A code can equal the MatchChars of a VIN with every cell filled only when it is as long as its
    // mask has positions.
    for (size_t s = 0; s < m_firstMasks.size(); ++s) {
        if (!(quint32(m_firstMasks[s]) & 1u))
            m_everywhereSlots.push_back(int(s));
    }
    std::vector<std::vector<int>> slotsOf(m_buckets.size());
    for (const Entry& entry : m_table) {
        if (entry.slot < 0)
            continue;
        const quint32 mask = quint32(m_firstMasks[size_t(entry.slot)]) & 0x1FFFFu;
        if (!(mask & 1u) || entry.length != std::popcount(mask))
            continue;
        reach(mask, entry.key, entry.length, [&](int bucket) { slotsOf[size_t(bucket)].push_back(entry.slot); });
    }
    for (size_t bucket = 0; bucket < slotsOf.size(); ++bucket) {
        std::vector<int>& list = slotsOf[bucket];
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
        m_buckets[bucket].firstSlot = int(m_bucketSlots.size());
        m_buckets[bucket].slotCount = int(list.size());
        m_bucketSlots.insert(m_bucketSlots.end(), list.begin(), list.end());
    }

    // Manufacturers walked whatever the VIN. With every cell filled, MatchChars is as long as the mask has
    // positions, so mayFit() compares it with the beginnings unless they are longer.
    std::vector<std::vector<int>> reached(m_beginnings.size());
    std::vector<bool> everywhere(m_beginnings.size(), false);
    for (const Candidate& candidate : m_always[0]) {
        const Beginnings& beginnings = m_beginnings[size_t(candidate.manufacturer)];
        const quint32 mask = quint32(beginnings.mask) & 0x1FFFFu;
        if (beginnings.length == 0 || !(mask & 1u) || beginnings.length > std::popcount(mask)) {
            everywhere[size_t(candidate.manufacturer)] = true;
            continue;
        }
        std::vector<int>& buckets = reached[size_t(candidate.manufacturer)];
        for (const std::u16string& key : beginnings.keys)
            reach(mask, key.data(), beginnings.length, [&](int bucket) { buckets.push_back(bucket); });
        std::sort(buckets.begin(), buckets.end());
        buckets.erase(std::unique(buckets.begin(), buckets.end()), buckets.end());
    }
    for (int order = 0; order < 2; ++order) {
        std::vector<Candidates> byBucket(m_buckets.size());
        for (const Candidate& candidate : m_always[order]) {
            if (everywhere[size_t(candidate.manufacturer)]) {
                m_everywhereAlways[order].push_back(candidate);
                continue;
            }
            for (int bucket : reached[size_t(candidate.manufacturer)])
                byBucket[size_t(bucket)].push_back(candidate);
        }
        // Both orders list the same manufacturers in each bucket, so one place and count serve both.
        for (size_t bucket = 0; bucket < byBucket.size(); ++bucket) {
            m_buckets[bucket].firstAlways = int(m_bucketAlways[order].size());
            m_buckets[bucket].alwaysCount = int(byBucket[bucket].size());
            m_bucketAlways[order].insert(m_bucketAlways[order].end(), byBucket[bucket].begin(), byBucket[bucket].end());
        }
    }
}

} // namespace karolix
