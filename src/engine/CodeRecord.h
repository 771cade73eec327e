#pragma once

#include "engine/ResultRecord.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace karolix {

// The line language of code records, read straight from the text of Memo.

// What the walk needs to know about SerialChars for the serial-range lines, taken once per VIN.
struct SerialProbe
{
    int plant = -1;    // character 1 (VIN position 11 with all cells filled); -1 when SerialChars is empty
    int second = -1;   // character 2; -1 when absent
    qint32 number = 0; // characters 2..7 as a six-character number

    static SerialProbe of(QStringView serialChars);
};

// Calls `line` for every non-empty line of a code record, in order. A '\r' before the '\n' belongs to the line
// break (records typed on Windows), not to the value.
template <typename LineFn> void forEachRecordLine(QStringView memo, LineFn&& line)
{
    qsizetype start = 0;
    while (start <= memo.size()) {
        qsizetype end = memo.indexOf(u'\n', start);
        if (end < 0)
            end = memo.size();
        QStringView text = memo.sliced(start, end - start);
        start = end + 1;
        if (text.endsWith(u'\r'))
            text.chop(1);
        if (!text.isEmpty())
            line(text);
    }
}

// Latin a..z become capitals; every other character, Cyrillic look-alikes included, stays as it is.
QChar foldLatin(QChar c);
inline bool isAsciiDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// Six characters from `from` (0-based) as digits of falling weight; a non-digit or a missing character counts 0.
qint32 sixCharacterNumber(QStringView text, qsizetype from);

// A picture line's value as a picture number: a decimal 32-bit integer with an optional sign, blanks around it
// allowed. Anything else (empty, letters, out of range) is no number, and the picture field is left empty.
std::optional<qint32> pictureNumber(QStringView value);

// Whether a K line (the whole line, tag included) applies to the VIN whose serial characters are given.
bool serialRangeApplies(QStringView line, QStringView serialChars);

// The year text a K line writes when it applies: columns 17 to the end, empty for a shorter line.
QString serialRangeYear(QStringView line);

// Applies every line of a code record to the result record. Lines end at '\n'; a '\r' before it belongs to the
// line break (records typed on Windows), not to the value.
void ApplyCodeRecord(QStringView memo, QStringView serialChars, ResultRecord& result);

} // namespace karolix
