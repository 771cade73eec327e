#include "engine/CompiledRecords.h"

namespace karolix {

QString CompiledRecords::intern(QStringView text)
{
    const QString key = text.toString();
    auto found = m_texts.constFind(key);
    if (found == m_texts.constEnd())
        found = m_texts.insert(key, key);
    return found.value();
}

void CompiledRecords::finish()
{
    m_texts.clear();
    m_statements.shrink_to_fit();
}

CompiledRecords::Range CompiledRecords::add(QStringView memo)
{
    Range range{int(m_statements.size()), 0};
    forEachRecordLine(memo, [&](QStringView line) {
        const QStringView value = line.sliced(1);
        const QChar first = line[0];
        Statement statement;
        switch (foldLatin(first).unicode()) {
        case u'N':
            statement.kind = Kind::Nation;
            break;
        case u'F':
            statement.kind = Kind::Factory;
            break;
        case u'M':
            statement.kind = Kind::Model;
            break;
        case u'P':
            statement.kind = Kind::Plant;
            break;
        case u'T':
            statement.kind = Kind::Box;
            break;
        case u'Y':
            statement.kind = Kind::Year;
            break;
        case u'B':
            statement.kind = Kind::Body;
            break;
        case u'E':
            statement.kind = Kind::Engine;
            break;
        case u'C':
            statement.kind = Kind::Comment;
            break;
        case u'K':
            statement.kind = Kind::SerialRange;
            statement.number = line.size() >= 2 ? foldLatin(line[1]).unicode() : -1;
            statement.low = sixCharacterNumber(line, 2);
            statement.high = sixCharacterNumber(line, 9);
            statement.demandsSecond = !(line.size() > 2 && isAsciiDigit(line[2]));
            statement.second = line.size() > 2 ? foldLatin(line[2]).unicode() : -1;
            statement.text = intern(serialRangeYear(line));
            break;
        default:
            if (!isAsciiDigit(first))
                return;
            statement.kind = Kind::Picture;
            statement.picture = quint8(first.unicode() - u'0');
            if (const auto number = pictureNumber(value)) {
                statement.hasNumber = true;
                statement.number = *number;
            }
            break;
        }
        if (statement.kind != Kind::SerialRange && statement.kind != Kind::Picture)
            statement.text = intern(value);
        m_statements.push_back(std::move(statement));
        ++range.count;
    });
    return range;
}

void CompiledRecords::apply(Range range, const SerialProbe& serial, ResultRecord& result) const
{
    const Statement* statement = m_statements.data() + range.first;
    for (const Statement* end = statement + range.count; statement != end; ++statement) {
        switch (statement->kind) {
        case Kind::Nation:
            result.Nation = statement->text;
            break;
        case Kind::Factory:
            result.Factory = statement->text;
            break;
        case Kind::Model:
            result.Model = statement->text;
            break;
        case Kind::Plant:
            result.Plant = statement->text;
            break;
        case Kind::Box:
            result.Box = statement->text;
            break;
        case Kind::Year:
            result.Year = statement->text;
            break;
        case Kind::Body:
            result.Body = statement->text;
            break;
        case Kind::Engine:
            result.Engine = statement->text;
            break;
        case Kind::Comment:
            result.Comment.append(statement->text);
            break;
        case Kind::SerialRange:
            if (statement->number < 0 || serial.plant < 0 || statement->number != serial.plant)
                break;
            if (serial.number < statement->low || serial.number > statement->high)
                break;
            if (statement->demandsSecond && statement->second != serial.second)
                break;
            result.Year = statement->text;
            break;
        case Kind::Picture:
            if (statement->hasNumber)
                result.P[statement->picture] = statement->number;
            else
                result.P[statement->picture].reset();
            break;
        }
    }
}

} // namespace karolix
