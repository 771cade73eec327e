#include "engine/CompiledRecords.h"

#include <algorithm>
#include <future>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace karolix {

namespace {

// Line breaks in a text, eight units at a time: a large set's records are millions of characters, all counted
// before any is compiled.
size_t lineBreaks(QStringView text)
{
    const char16_t* at = text.utf16();
    const char16_t* const end = at + text.size();
    size_t count = 0;
#ifdef __SSE2__
    const __m128i newline = _mm_set1_epi16(short(u'\n'));
    while (end - at >= 8) {
        // Eight counts side by side (a match compares as -1), added up before any of them can overflow.
        __m128i counts = _mm_setzero_si128();
        for (int round = 0; round < 0x7FFF && end - at >= 8; ++round, at += 8) {
            const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
            counts = _mm_sub_epi16(counts, _mm_cmpeq_epi16(units, newline));
        }
        alignas(16) quint16 each[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(each), counts);
        for (quint16 c : each)
            count += c;
    }
#endif
    return count + size_t(std::count(at, end, u'\n'));
}

} // namespace

QString CompiledRecords::intern(QStringView text)
{
    auto found = m_texts.constFind(text);
    if (found == m_texts.constEnd()) {
        // The key views the stored string, whose characters stay where they are while the table holds it.
        const QString stored = text.toString();
        found = m_texts.insert(QStringView(stored), stored);
    }
    return found.value();
}

void CompiledRecords::finish()
{
    m_texts.clear();
    // addAll reserves by line breaks, a close bound: only a set compiled record by record wastes much.
    if (m_statements.capacity() > m_statements.size() + m_statements.size() / 4)
        m_statements.shrink_to_fit();
}

std::vector<CompiledRecords::Range> CompiledRecords::addAll(const std::vector<QStringView>& memos)
{
    // Below this, a thread costs more than it saves.
    constexpr size_t parallelFrom = 4096;
    // The halves are split by characters, not by records: the records of some makers run to many more lines than
    // others', and a set ordered by maker gave one half two and a half times the work of the other.
    size_t half = memos.size();
    if (memos.size() >= parallelFrom) {
        qsizetype characters = 0;
        for (QStringView memo : memos)
            characters += memo.size();
        qsizetype first = 0;
        for (half = 0; half < memos.size() && 2 * first < characters; ++half)
            first += memos[half].size();
    }
    // A bound on each half's statements: one a line, and a record's last line counts only when it is not blank.
    auto lines = [&memos](size_t from, size_t to) {
        size_t count = 0;
        for (size_t i = from; i < to; ++i)
            count += lineBreaks(memos[i]) + (!memos[i].isEmpty() && memos[i].back() != u'\n' ? 1 : 0);
        return count;
    };
    const size_t firstLines = lines(0, half);
    const size_t secondLines = lines(half, memos.size());
    m_statements.reserve(m_statements.size() + firstLines + secondLines);

    std::vector<Range> ranges(memos.size());
    CompiledRecords second;
    auto compile = [&memos, &ranges](CompiledRecords& into, size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
            ranges[i] = into.add(memos[i]);
    };
    std::future<void> secondDone;
    if (half < memos.size()) {
        second.m_statements.reserve(secondLines);
        secondDone = std::async(std::launch::async, [&] { compile(second, half, memos.size()); });
    }
    compile(*this, 0, half);
    if (secondDone.valid()) {
        secondDone.get();
        const int offset = int(m_statements.size());
        m_statements.insert(m_statements.end(), std::make_move_iterator(second.m_statements.begin()),
                            std::make_move_iterator(second.m_statements.end()));
        for (size_t i = half; i < memos.size(); ++i)
            ranges[i].first += offset;
    }
    return ranges;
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

void CompiledRecords::apply(Range range, const SerialProbe& serial, ResultRecord& result, bool borrow) const
{
    auto text = [borrow](const Statement* statement) {
        return borrow ? QString::fromRawData(statement->text.constData(), statement->text.size()) : statement->text;
    };
    const Statement* statement = m_statements.data() + range.first;
    for (const Statement* end = statement + range.count; statement != end; ++statement) {
        switch (statement->kind) {
        case Kind::Nation:
            result.Nation = text(statement);
            break;
        case Kind::Factory:
            result.Factory = text(statement);
            break;
        case Kind::Model:
            result.Model = text(statement);
            break;
        case Kind::Plant:
            result.Plant = text(statement);
            break;
        case Kind::Box:
            result.Box = text(statement);
            break;
        case Kind::Year:
            result.Year = text(statement);
            break;
        case Kind::Body:
            result.Body = text(statement);
            break;
        case Kind::Engine:
            result.Engine = text(statement);
            break;
        case Kind::Comment:
            if (borrow && result.Comment.isEmpty()) {
                // A list viewing this one line, as a borrowed text views its characters: none is allocated, and
                // it is copied on write like any list when a line is added.
                QString* line = const_cast<QString*>(&statement->text);
                result.Comment = QStringList(QArrayDataPointer<QString>(nullptr, line, 1));
            } else {
                result.Comment.append(text(statement));
            }
            break;
        case Kind::SerialRange:
            if (statement->number < 0 || serial.plant < 0 || statement->number != serial.plant)
                break;
            if (serial.number < statement->low || serial.number > statement->high)
                break;
            if (statement->demandsSecond && statement->second != serial.second)
                break;
            result.Year = text(statement);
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
