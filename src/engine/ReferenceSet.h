#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace karolix {

class ReferenceIndex;

// A read-only snapshot of the three reference tables (manufacturers, classes, codes) in table order.
// Built by the store from the tables, or directly by tests and benchmarks.
class ReferenceSet
{
public:
    struct Code
    {
        QString main; // field Main
        QString memo; // field Memo, lines separated by '\n'
    };
    struct Class
    {
        std::optional<qint32> mask; // field Class; empty for a blank mask
        int codeGroup = -1;         // index into codeGroups(): the codes of this class's (Kod, Class) pair
    };
    struct Manufacturer
    {
        qint32 kod = 0;
        QString firma;
        std::vector<Class> classes; // ordered by Class, then insertion
    };

    // Rows as the tables hold them. Classes are ordered here by (Kod, Class, insertion), a blank Class before every
    // number as an ascending key has it; codes keep insertion order within their (Kod, Class) pair, a blank Class
    // making a pair of its own; rows whose Kod names no manufacturer are invisible to the walk.
    struct ClassRow
    {
        qint32 kod = 0;
        std::optional<qint32> mask;
    };
    struct CodeRow
    {
        qint32 kod = 0;
        std::optional<qint32> mask;
        QString main;
        QString memo;
    };

    ReferenceSet();
    ~ReferenceSet();
    ReferenceSet(ReferenceSet&&) noexcept;
    ReferenceSet& operator=(ReferenceSet&&) noexcept;
    ReferenceSet(const ReferenceSet&) = delete;
    ReferenceSet& operator=(const ReferenceSet&) = delete;

    // manufacturers: (Kod, Firma) in any order (sorted here by Kod); classes and codes in insertion order. The rows
    // are taken: a caller done with them moves them in, and a large set's texts are then not copied one by one.
    static ReferenceSet build(std::vector<std::pair<qint32, QString>> manufacturers,
                              const std::vector<ClassRow>& classes, std::vector<CodeRow> codes);

    const std::vector<Manufacturer>& manufacturers() const { return m_manufacturers; }
    const std::vector<std::vector<Code>>& codeGroups() const { return m_codeGroups; }

    // Manufacturer indexes in the order the walk visits them: by Kod, or by Firma ignoring case (ties by Kod).
    const std::vector<int>& order(bool sortByName) const;

    // The engine's lookup structure, built with the set. It points into the set's code groups, which stay where
    // they are when the set is moved.
    const ReferenceIndex& index() const { return *m_index; }

private:
    std::vector<Manufacturer> m_manufacturers;
    std::vector<std::vector<Code>> m_codeGroups;
    std::vector<int> m_byKod;
    std::vector<int> m_byName;
    std::unique_ptr<ReferenceIndex> m_index;
};

} // namespace karolix
