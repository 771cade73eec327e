#pragma once

#include "engine/CodeRecord.h"
#include "engine/ResultRecord.h"

#include <QHash>
#include <QString>

#include <vector>

namespace karolix {

// Code records read once when the reference set is built, kept one after the other in one array, so that a
// lookup walks a few neighbouring cache lines and only copies shared strings. Equal texts are stored once.
// Applying a record has exactly the effect of ApplyCodeRecord on its text.
class CompiledRecords
{
public:
    struct Range
    {
        int first = 0;
        int count = 0;
    };

    Range add(QStringView memo);
    // The records of a whole reference set, in the order given, their ranges in that order. A large set is
    // compiled in two halves side by side: it is most of what a batch waits for before its first lookup.
    std::vector<Range> addAll(const std::vector<QStringView>& memos);
    // With `borrow`, the result's texts point into these records instead of sharing their strings (see
    // Options::borrowTexts).
    void apply(Range range, const SerialProbe& serial, ResultRecord& result, bool borrow = false) const;
    // Drops what is only needed while adding.
    void finish();

private:
    enum class Kind : quint8
    {
        Nation,
        Factory,
        Model,
        Plant,
        Box,
        Year,
        Body,
        Engine,
        Comment,
        SerialRange,
        Picture
    };
    struct Statement
    {
        Kind kind = Kind::Nation;
        quint8 picture = 0;         // picture table of a picture line
        bool hasNumber = false;     // a picture line whose value is a number
        bool demandsSecond = false; // serial range: column 3 is no digit, VIN position 12 must equal it
        qint32 number = 0;          // picture number; for a serial range the folded plant, -1 when never applying
        qint32 low = 0;
        qint32 high = 0;
        qint32 second = -1; // serial range: folded column 3, -1 when the line ends before it
        QString text;       // field value, comment line, or the year text of a serial range
    };
    QString intern(QStringView text);

    std::vector<Statement> m_statements;
    // Keyed by a view of the text it holds, so that looking a text up makes no string.
    QHash<QStringView, QString> m_texts;
};

} // namespace karolix
