/*
 * Turns a code record's text into a list of statements once, so that applying it per VIN needs no
 * parsing. compile splits lines and tags them as forEachRecordLine and ApplyCodeRecord do. It
 * resolves each field line to a member pointer and pre-parses serial-range bounds and picture
 * numbers. apply then runs the statements in record order against a SerialProbe, which must be
 * taken from the same SerialChars that ApplyCodeRecord would receive.
 */
#include "engine/CompiledCodeRecord.h"

namespace karolix {

CompiledCodeRecord CompiledCodeRecord::compile(QStringView memo)
{
    CompiledCodeRecord record;
    qsizetype start = 0;
    // The condition allows start to equal the size, so text after the last '\n' still forms a
    // line.
    while (start <= memo.size()) {
        qsizetype end = memo.indexOf(u'\n', start);
        if (end < 0)
            end = memo.size();
        QStringView line = memo.sliced(start, end - start);
        start = end + 1;
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;

        const QStringView value = line.sliced(1);
        const QChar first = line[0];
        Statement statement;
        // Every tag starts from the value without its tag; the K and picture cases below replace
        // or clear it.
        statement.text = value.toString();
        switch (foldLatin(first).unicode()) {
        case u'N': statement.field = &ResultRecord::Nation; break;
        case u'F': statement.field = &ResultRecord::Factory; break;
        case u'M': statement.field = &ResultRecord::Model; break;
        case u'P': statement.field = &ResultRecord::Plant; break;
        case u'T': statement.field = &ResultRecord::Box; break;
        case u'Y': statement.field = &ResultRecord::Year; break;
        case u'B': statement.field = &ResultRecord::Body; break;
        case u'E': statement.field = &ResultRecord::Engine; break;
        case u'C': statement.kind = Kind::Comment; break;
        case u'K':
            statement.kind = Kind::SerialRange;
            statement.text = serialRangeYear(line);
            if (line.size() >= 2)
                statement.plant = foldLatin(line[1]).unicode();
            statement.low = sixCharacterNumber(line, 2);
            statement.high = sixCharacterNumber(line, 9);
            statement.demandsSecond = !(line.size() > 2 && isAsciiDigit(line[2]));
            statement.second = line.size() > 2 ? foldLatin(line[2]).unicode() : -1;
            break;
        default:
            // Unknown tags produce no statement, matching ApplyCodeRecord, which ignores them.
            if (!isAsciiDigit(first))
                continue;
            statement.kind = Kind::Picture;
            statement.picture = first.unicode() - u'0';
            statement.number = pictureNumber(value);
            statement.text.clear();
            break;
        }
        record.m_statements.push_back(std::move(statement));
    }
    return record;
}

void CompiledCodeRecord::apply(const SerialProbe& serial, ResultRecord& result) const
{
    for (const Statement& statement : m_statements) {
        switch (statement.kind) {
        case Kind::Field:
            // The member pointer chosen at compile time selects the field, so one case serves all
            // eight field tags.
            result.*statement.field = statement.text;
            break;
        case Kind::Comment:
            result.Comment.append(statement.text);
            break;
        case Kind::SerialRange:
            // serial.plant is -1 when SerialChars is empty, so no range applies to such a VIN.
            if (statement.plant < 0 || serial.plant < 0 || statement.plant != serial.plant)
                break;
            if (serial.number < statement.low || serial.number > statement.high)
                break;
            if (statement.demandsSecond && statement.second != serial.second)
                break;
            result.Year = statement.text;
            break;
        case Kind::Picture:
            // A value that was not a number is stored as an empty optional and clears the entry,
            // as in ApplyCodeRecord.
            result.P[statement.picture] = statement.number;
            break;
        }
    }
}

} // namespace karolix
