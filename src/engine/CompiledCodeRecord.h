#pragma once

#include "engine/CodeRecord.h"
#include "engine/ResultRecord.h"

#include <QString>

#include <optional>
#include <vector>

namespace karolix {

// A code record read once when the reference set is built, so that a lookup only copies shared strings.
// Applying it has exactly the effect of ApplyCodeRecord on the record's text.
class CompiledCodeRecord
{
public:
    static CompiledCodeRecord compile(QStringView memo);

    void apply(const SerialProbe& serial, ResultRecord& result) const;

private:
    enum class Kind : quint8 { Field, Comment, SerialRange, Picture };
    struct Statement
    {
        Kind kind = Kind::Field;
        QString ResultRecord::*field = nullptr;
        QString text;  // field value, comment line, or the year text of a serial-range line
        int picture = 0;
        std::optional<qint32> number;
        // serial-range line
        int plant = -1;  // folded column 2; -1: the line is too short to ever apply
        qint32 low = 0;
        qint32 high = 0;
        bool demandsSecond = false;  // column 3 is no digit: VIN position 12 must equal it
        int second = -1;             // folded column 3, -1 when the line ends before it
    };
    std::vector<Statement> m_statements;
};

} // namespace karolix
