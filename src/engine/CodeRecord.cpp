/*
 * Reads a code record's tagged lines straight from its text and writes their values into a
 * ResultRecord. ApplyCodeRecord sends each non-empty line to a field by its case-folded first
 * character. K lines are serial ranges and set Year only when SerialChars falls inside them. The
 * number helpers here are also used by the compiled forms of a record.
 */
#include "engine/CodeRecord.h"

#include <algorithm>

namespace karolix {

QChar foldLatin(QChar c)
{
    if (c >= u'a' && c <= u'z')
        return QChar(char16_t(c.unicode() - u'a' + u'A'));
    return c;
}

qint32 sixCharacterNumber(QStringView text, qsizetype from)
{
    qint32 number = 0;
    const qsizetype end = std::min(text.size(), from + 6);
    for (qsizetype i = from; i < end; ++i) {
        // Example: text "A12B" from 1 reads '1', '2' and 'B' as 120, and the three missing
        // characters then raise it to 120000.
        number = number * 10 + (isAsciiDigit(text[i]) ? text[i].unicode() - u'0' : 0);
    }
    // Characters beyond the text count as zeros.
    for (qsizetype i = std::max(end, from); i < from + 6; ++i)
        number *= 10;
    return number;
}

SerialProbe SerialProbe::of(QStringView serialChars)
{
    SerialProbe probe;
    if (!serialChars.isEmpty())
        probe.plant = serialChars[0].unicode();
    if (serialChars.size() > 1)
        probe.second = serialChars[1].unicode();
    // Index 1 skips the plant character, so the number comes from characters 2 to 7.
    probe.number = sixCharacterNumber(serialChars, 1);
    return probe;
}

std::optional<qint32> pictureNumber(QStringView value)
{
    const QStringView text = value.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    // A blank value or a lone sign is no number.
    if (i == text.size())
        return std::nullopt;
    // The sum is kept in 64 bits, and reading stops once it passes 2147483648, so it cannot
    // overflow. That magnitude is kept only for a negative value.
    qint64 number = 0;
    for (; i < text.size(); ++i) {
        if (!isAsciiDigit(text[i]))
            return std::nullopt;
        number = number * 10 + (text[i].unicode() - u'0');
        if (number > qint64(2147483648))
            return std::nullopt;
    }
    if (negative)
        number = -number;
    if (number > 2147483647 || number < -2147483648LL)
        return std::nullopt;
    return qint32(number);
}

// Columns of a K line: 2 is the plant, 3 to 8 the low bound, 10 to 15 the high bound, 17 onward
// the year. Example: with SerialChars "A000250", the line "KA000100 000500 …" folds to plant 'A',
// and 250 lies within 100..500. Column 3 is a digit, so the line applies.
bool serialRangeApplies(QStringView line, QStringView serialChars)
{
    if (line.size() < 2 || serialChars.isEmpty())
        return false;
    // Only the line's character is folded; SerialChars is compared exactly as typed.
    if (foldLatin(line[1]) != serialChars[0])
        return false;
    const qint32 serial = sixCharacterNumber(serialChars, 1);
    const qint32 low = sixCharacterNumber(line, 2);
    const qint32 high = sixCharacterNumber(line, 9);
    if (serial < low || serial > high)
        return false;
    // A low bound that starts with a letter also names the character expected at VIN position 12.
    if (line.size() > 2 && isAsciiDigit(line[2]))
        return true;
    // A letter in column 3 counted as 0 in the low bound; here it must also equal the second
    // serial character.
    const int demanded = line.size() > 2 ? foldLatin(line[2]).unicode() : -1;
    const int found = serialChars.size() > 1 ? serialChars[1].unicode() : -1;
    return demanded == found;
}

QString serialRangeYear(QStringView line)
{
    return line.size() > 16 ? line.mid(16).toString() : QString();
}

void ApplyCodeRecord(QStringView memo, QStringView serialChars, ResultRecord& result)
{
    // Lines are applied in order, so a later line for the same field overwrites an earlier one.
    // Comment lines accumulate. Lines whose first character is neither a known tag nor a digit
    // change nothing.
    forEachRecordLine(memo, [&](QStringView line) {
        // forEachRecordLine passes no empty line, so dropping the tag character is always
        // possible.
        const QStringView value = line.sliced(1);
        const QChar first = line[0];
        switch (foldLatin(first).unicode()) {
        case u'N':
            result.Nation = value.toString();
            break;
        case u'F':
            result.Factory = value.toString();
            break;
        case u'M':
            result.Model = value.toString();
            break;
        case u'P':
            result.Plant = value.toString();
            break;
        case u'T':
            result.Box = value.toString();
            break;
        case u'Y':
            result.Year = value.toString();
            break;
        case u'B':
            result.Body = value.toString();
            break;
        case u'E':
            result.Engine = value.toString();
            break;
        case u'C':
            result.Comment.append(value.toString());
            break;
        case u'K':
            if (serialRangeApplies(line, serialChars))
                result.Year = serialRangeYear(line);
            break;
        default:
            if (isAsciiDigit(first))
                result.P[first.unicode() - u'0'] = pictureNumber(value);
            break;
        }
    });
}

} // namespace karolix
