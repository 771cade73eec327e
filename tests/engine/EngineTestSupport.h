/*
 * Helpers shared by the engine tests. ReferenceBuilder collects manufacturer, class and code rows
 * and hands them to ReferenceSet::build in insertion order. cellsOf turns a string into the 17 VIN
 * cells, and positions turns 1-based positions into a class mask. The PrintTo overloads and
 * describe give readable gtest messages for QString, ResultRecord, WalkPosition and Outcome.
 */
#pragma once

#include "engine/Cells.h"
#include "engine/Identify.h"
#include "engine/ReferenceSet.h"
#include "engine/ResultRecord.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <ostream>
#include <vector>

// Prints the text in quotes, converted by toStdString, so empty and blank-padded values can be
// told apart in messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace karolix::test {

// Builds a reference set row by row, in insertion order, as the tables would receive them.
class ReferenceBuilder
{
public:
    ReferenceBuilder& manufacturer(qint32 kod, const QString& firma)
    {
        m_manufacturers.emplace_back(kod, firma);
        return *this;
    }
    // A nullopt mask stands for a class row with a blank mask.
    ReferenceBuilder& cls(qint32 kod, std::optional<qint32> mask)
    {
        m_classes.push_back(ReferenceSet::ClassRow{kod, mask});
        return *this;
    }
    ReferenceBuilder& code(qint32 kod, std::optional<qint32> mask, const QString& main, const QString& memo = {})
    {
        m_codes.push_back(ReferenceSet::CodeRow{kod, mask, main, memo});
        return *this;
    }
    // Builds from copies of the rows, so the same builder can be built again or extended.
    ReferenceSet build() const { return ReferenceSet::build(m_manufacturers, m_classes, m_codes); }

private:
    std::vector<std::pair<qint32, QString>> m_manufacturers;
    std::vector<ReferenceSet::ClassRow> m_classes;
    std::vector<ReferenceSet::CodeRow> m_codes;
};

// One cell per character; '_' stands for an empty cell. Missing trailing cells are empty.
inline Cells cellsOf(const QString& vin)
{
    Cells cells;
    // Characters after the 17th are ignored, and any cell not set stays a default-constructed
    // QString.
    for (int i = 0; i < 17 && i < vin.size(); ++i) {
        if (vin[i] != u'_')
            cells[i] = vin[i];
    }
    return cells;
}

// Mask of the given positions (1-based).
inline qint32 positions(std::initializer_list<int> list)
{
    // Position k sets bit k−1, so {1,2,3} gives 7 and {9} gives 256. The shift is done on an
    // unsigned value, so position 32 can set the top bit without signed overflow.
    quint32 mask = 0;
    for (int k : list)
        mask |= 1u << (k - 1);
    return qint32(mask);
}

inline std::string describe(const ResultRecord& r)
{
    QString text = QStringLiteral("{Nation=%1 Factory=%2 Model=%3 Year=%4 Plant=%5 Body=%6 Engine=%7 Box=%8 "
                                  "Number=%9 Check=%10 Comment=[%11] P=")
                       .arg(r.Nation, r.Factory, r.Model, r.Year, r.Plant, r.Body, r.Engine, r.Box, r.Number)
                       .arg(r.Check, r.Comment.join(u'|'));
    for (const auto& p : r.P)
        text += p ? QString::number(*p) + u',' : QStringLiteral("-,");
    return text.toStdString() + "}";
}

} // namespace karolix::test

namespace karolix {
// Declared in namespace karolix so that gtest finds these overloads by argument-dependent lookup
// for the engine's types.
inline void PrintTo(const ResultRecord& r, std::ostream* os)
{
    *os << test::describe(r);
}
inline void PrintTo(const WalkPosition& p, std::ostream* os)
{
    *os << "{manufacturer " << p.manufacturer << ", class " << p.classIndex << ", code " << p.code << "}";
}
inline void PrintTo(const Outcome& o, std::ostream* os)
{
    *os << "{identified=" << o.identified << " manufacturer=" << (o.manufacturer ? *o.manufacturer : -1) << " stop=";
    PrintTo(o.stop, os);
    *os << " checkDigitWanted=" << o.checkDigitWanted << " mismatchLines=" << o.mismatchLines
        << " commentRed=" << o.commentRed << " checkRed=" << o.checkRed << " beeps=" << o.beeps
        << " warningBits=" << o.warningBits << " journal=" << o.journal << " result=" << test::describe(o.result)
        << "}";
}
} // namespace karolix
