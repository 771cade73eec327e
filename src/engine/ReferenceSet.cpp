#include "engine/ReferenceSet.h"

#include "engine/ReferenceIndex.h"

#include <algorithm>
#include <future>

namespace karolix {

ReferenceSet::ReferenceSet() : m_index(std::make_unique<ReferenceIndex>()) {}
ReferenceSet::~ReferenceSet() = default;
ReferenceSet::ReferenceSet(ReferenceSet&&) noexcept = default;
ReferenceSet& ReferenceSet::operator=(ReferenceSet&&) noexcept = default;

ReferenceSet ReferenceSet::build(std::vector<std::pair<qint32, QString>> manufacturers,
                                 const std::vector<ClassRow>& classes, std::vector<CodeRow> codes)
{
    ReferenceSet set;
    std::stable_sort(manufacturers.begin(), manufacturers.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    set.m_manufacturers.reserve(manufacturers.size());
    for (auto& [kod, firma] : manufacturers)
        set.m_manufacturers.push_back(Manufacturer{kod, std::move(firma), {}});

    // The order by name needs only the names: it is worked out beside the classes and codes, which touch no name.
    // Folding and sorting thirteen thousand names is a sixth of what a start on a large set waits for here; for a
    // few hundred, a thread costs more than it saves.
    constexpr size_t orderedBesideFrom = 1024;
    const auto launch = set.m_manufacturers.size() >= orderedBesideFrom ? std::launch::async : std::launch::deferred;
    std::future<std::vector<int>> byName = std::async(launch, [&manufacturers = set.m_manufacturers] {
        std::vector<int> order(manufacturers.size());
        for (int i = 0; i < int(order.size()); ++i)
            order[size_t(i)] = i;
        // Each name folded once, not at every comparison.
        std::vector<QString> folded;
        folded.reserve(manufacturers.size());
        for (const Manufacturer& m : manufacturers)
            folded.push_back(m.firma.toCaseFolded());
        std::stable_sort(order.begin(), order.end(),
                         [&folded](int a, int b) { return folded[size_t(a)] < folded[size_t(b)]; });
        return order;
    });

    // Classes in (Kod, Class, insertion) order. A blank mask sorts before every number, as an ascending key
    // puts empty values first; the walk then meets it as the manufacturer's first class.
    std::vector<const ClassRow*> sortedClasses;
    sortedClasses.reserve(classes.size());
    for (const ClassRow& row : classes)
        sortedClasses.push_back(&row);
    std::stable_sort(sortedClasses.begin(), sortedClasses.end(), [](const ClassRow* a, const ClassRow* b) {
        if (a->kod != b->kod)
            return a->kod < b->kod;
        return a->mask < b->mask; // std::nullopt is less than any value
    });

    // The (Kod, Class) pairs with their code groups, in ascending order as the sorted classes give them.
    using GroupKey = std::pair<qint32, std::optional<qint32>>;
    std::vector<std::pair<GroupKey, int>> groupOf;
    // At most a group a class: growing a vector of vectors moves every one of them.
    groupOf.reserve(sortedClasses.size());
    set.m_codeGroups.reserve(sortedClasses.size());
    // Codes mostly come in (Kod, Class) order, as a set stores them: the group of the code before, or the next one,
    // is then the code's own, and only the rest are searched for. A search for each of sixty thousand codes was a
    // third of this function's time on a large set.
    size_t lastFound = 0;
    auto findGroup = [&groupOf, &lastFound](const GroupKey& key) {
        for (size_t at = lastFound; at < groupOf.size() && at <= lastFound + 1; ++at) {
            if (groupOf[at].first == key) {
                lastFound = at;
                return groupOf[at].second;
            }
        }
        const auto found = std::lower_bound(groupOf.begin(), groupOf.end(), key,
                                            [](const auto& entry, const GroupKey& k) { return entry.first < k; });
        if (found == groupOf.end() || found->first != key)
            return -1;
        lastFound = size_t(found - groupOf.begin());
        return found->second;
    };
    auto manufacturerRange = [&set](qint32 kod) {
        return std::equal_range(set.m_manufacturers.begin(), set.m_manufacturers.end(), kod,
                                [](const auto& a, const auto& b) {
                                    if constexpr (std::is_same_v<std::decay_t<decltype(a)>, qint32>)
                                        return a < b.kod;
                                    else
                                        return a.kod < b;
                                });
    };
    for (const ClassRow* row : sortedClasses) {
        auto [first, last] = manufacturerRange(row->kod);
        if (first == last)
            continue;
        const GroupKey key(row->kod, row->mask);
        if (groupOf.empty() || groupOf.back().first != key) {
            groupOf.emplace_back(key, int(set.m_codeGroups.size()));
            set.m_codeGroups.emplace_back();
        }
        // Manufacturer keys are unique in the table; should two rows share one, both see the same classes.
        for (auto it = first; it != last; ++it)
            it->classes.push_back(Class{row->mask, groupOf.back().second});
    }
    // Each group reserved at its size first: the codes are most of a large set.
    std::vector<int> groupOfCode(codes.size(), -1);
    std::vector<size_t> groupSize(set.m_codeGroups.size());
    for (size_t i = 0; i < codes.size(); ++i) {
        const int group = findGroup(GroupKey(codes[i].kod, codes[i].mask));
        if (group >= 0) {
            groupOfCode[i] = group;
            ++groupSize[size_t(group)];
        }
    }
    for (size_t g = 0; g < groupSize.size(); ++g)
        set.m_codeGroups[g].reserve(groupSize[g]);
    for (size_t i = 0; i < codes.size(); ++i) {
        if (groupOfCode[i] >= 0)
            set.m_codeGroups[size_t(groupOfCode[i])].push_back(
                Code{std::move(codes[i].main), std::move(codes[i].memo)});
    }

    set.m_byKod.resize(set.m_manufacturers.size());
    for (int i = 0; i < int(set.m_byKod.size()); ++i)
        set.m_byKod[i] = i;
    set.m_byName = byName.get();

    set.m_index = std::make_unique<ReferenceIndex>(ReferenceIndex::build(set));
    return set;
}

const std::vector<int>& ReferenceSet::order(bool sortByName) const
{
    return sortByName ? m_byName : m_byKod;
}

} // namespace karolix
