#include "cli/IdentifyOutput.h"

#include "engine/EngineTexts.h"
#include "engine/ModelYear.h"
#include "lang/LangTable.h"

#include <QVarLengthArray>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <iterator>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace karolix {

namespace {

// A writer into room already taken (Utf8Buffer::extend) for the most it may write: literals are copies of a size
// known when compiling, and nothing is checked per piece. A batch formats a hundred thousand lines of a few dozen
// pieces each.
class Cursor
{
public:
    explicit Cursor(char* at) : m_at(at) {}
    char* at() const { return m_at; }

    template <size_t N> void literal(const char (&text)[N])
    {
        std::memcpy(m_at, text, N - 1);
        m_at += N - 1;
    }
    void byte(char c) { *m_at++ = c; }
    void bytes(const QByteArray& b)
    {
        if (!b.isEmpty()) {
            std::memcpy(m_at, b.constData(), size_t(b.size()));
            m_at += b.size();
        }
    }
    void boolean(bool value)
    {
        if (value)
            literal("true");
        else
            literal("false");
    }
    void number(qint64 value) { m_at = std::to_chars(m_at, m_at + kMostNumberBytes, value).ptr; }
    template <bool Json> void text(const char16_t* from, const char16_t* end);
    void jsonString(QStringView text)
    {
        byte('"');
        this->text<true>(text.utf16(), text.utf16() + text.size());
        byte('"');
    }
    // A JSON array of the items, each written by `item`.
    template <typename Items, typename Write> void array(const Items& items, Write&& item)
    {
        byte('[');
        bool first = true;
        for (const auto& each : items) {
            if (!first)
                literal(", ");
            first = false;
            item(each);
        }
        byte(']');
    }

    static constexpr qsizetype kMostNumberBytes = 20; // "-9223372036854775808"
    // What one UTF-16 unit may become at most: a control character's JSON escape, "\u001f".
    static constexpr qsizetype kMostBytesPerUnit = 6;
    static qsizetype mostForString(QStringView text) { return 2 + kMostBytesPerUnit * text.size(); }

private:
    template <bool Json> const char16_t* plainRun(const char16_t* at, const char16_t* end);
    void escape(char16_t c);
    void unit(const char16_t*& at, const char16_t* end);

    char* m_at;
};

// What QString::toUtf8 writes for a surrogate without its other half.
constexpr char kUnpaired = '?';

void Cursor::unit(const char16_t*& at, const char16_t* end)
{
    const char32_t c = *at++;
    if (c < 0x800) {
        m_at[0] = char(0xC0 | (c >> 6));
        m_at[1] = char(0x80 | (c & 0x3F));
        m_at += 2;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
        if (c <= 0xDBFF && at != end && *at >= 0xDC00 && *at <= 0xDFFF) {
            const char32_t full = 0x10000 + ((c - 0xD800) << 10) + (char32_t(*at) - 0xDC00);
            ++at;
            m_at[0] = char(0xF0 | (full >> 18));
            m_at[1] = char(0x80 | ((full >> 12) & 0x3F));
            m_at[2] = char(0x80 | ((full >> 6) & 0x3F));
            m_at[3] = char(0x80 | (full & 0x3F));
            m_at += 4;
        } else {
            *m_at++ = kUnpaired;
        }
    } else {
        m_at[0] = char(0xE0 | (c >> 12));
        m_at[1] = char(0x80 | ((c >> 6) & 0x3F));
        m_at[2] = char(0x80 | (c & 0x3F));
        m_at += 3;
    }
}

template <bool Json> constexpr bool isPlain(char16_t c)
{
    return c < 0x80 && (!Json || (c >= 0x20 && c != u'"' && c != u'\\'));
}

// Copies the run of units from `at` that need no escape (for JSON: none of '"', '\\' or a control character) and
// no encoding, and returns where it stopped.
template <bool Json> const char16_t* Cursor::plainRun(const char16_t* at, const char16_t* end)
{
#ifdef __SSE2__
    // Eight units at a time. The room taken holds six bytes for each unit left, so eight bytes may be stored even
    // when fewer of them are plain: the ones after are written over.
    while (end - at >= 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        __m128i plain = _mm_cmpeq_epi16(_mm_and_si128(units, _mm_set1_epi16(short(0xFF80))), _mm_setzero_si128());
        if constexpr (Json) {
            const __m128i special = _mm_or_si128(_mm_cmplt_epi16(units, _mm_set1_epi16(0x20)),
                                                 _mm_or_si128(_mm_cmpeq_epi16(units, _mm_set1_epi16(u'"')),
                                                              _mm_cmpeq_epi16(units, _mm_set1_epi16(u'\\'))));
            plain = _mm_andnot_si128(special, plain);
        }
        const unsigned mask = unsigned(_mm_movemask_epi8(plain));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(m_at), _mm_packus_epi16(units, units));
        if (mask != 0xFFFF) {
            const int run = std::countr_one(mask) / 2;
            m_at += run;
            return at + run;
        }
        m_at += 8;
        at += 8;
    }
#endif
    while (at != end && isPlain<Json>(*at))
        *m_at++ = char(*at++);
    return at;
}

void Cursor::escape(char16_t c)
{
    switch (c) {
    case u'"':
        literal("\\\"");
        break;
    case u'\\':
        literal("\\\\");
        break;
    case u'\n':
        literal("\\n");
        break;
    case u'\r':
        literal("\\r");
        break;
    case u'\t':
        literal("\\t");
        break;
    case u'\b':
        literal("\\b");
        break;
    case u'\f':
        literal("\\f");
        break;
    default: {
        static constexpr char hex[] = "0123456789abcdef";
        const char escaped[6] = {'\\', 'u', '0', '0', hex[(c >> 4) & 0xF], hex[c & 0xF]};
        std::memcpy(m_at, escaped, sizeof escaped);
        m_at += sizeof escaped;
    }
    }
}

template <bool Json> void Cursor::text(const char16_t* at, const char16_t* end)
{
    while (at != end) {
        at = plainRun<Json>(at, end);
        // Then unit by unit as long as the text needs encoding: a Cyrillic word is a run of two-byte units, and
        // a blank between two words is not worth going back to the run of eight for.
        while (at != end) {
            const char16_t c = *at;
            if (c < 0x80) {
                if (isPlain<Json>(c)) {
                    if (end - at >= 8 && isPlain<Json>(at[1]))
                        break;
                    *m_at++ = char(c);
                } else if constexpr (Json) {
                    escape(c);
                }
                ++at;
            } else if (c < 0x800) {
                m_at[0] = char(0xC0 | (c >> 6));
                m_at[1] = char(0x80 | (c & 0x3F));
                m_at += 2;
                ++at;
            } else {
                unit(at, end);
            }
        }
    }
}

template <bool Json> void appendEncoded(Utf8Buffer& out, QStringView text)
{
    Cursor to(out.extend(Cursor::mostForString(text)));
    if constexpr (Json)
        to.jsonString(text);
    else
        to.text<false>(text.utf16(), text.utf16() + text.size());
    out.truncate(to.at());
}

} // namespace

void appendUtf8(Utf8Buffer& out, QStringView text)
{
    appendEncoded<false>(out, text);
}

void appendJsonUtf8(Utf8Buffer& out, QStringView text)
{
    appendEncoded<true>(out, text);
}

void appendNumber(Utf8Buffer& out, qint64 value)
{
    Cursor to(out.extend(Cursor::kMostNumberBytes));
    to.number(value);
    out.truncate(to.at());
}

ModelYearNames::ModelYearNames(int currentYear)
{
    for (char16_t c = 0; c < 128; ++c) {
        if (DecodeModelYear(QStringView(&c, 1), m_text[c], currentYear))
            m_years[c] = modelYears(QChar(c), currentYear);
    }
}

bool ModelYearNames::names(const QString& cell, const QString& yearText) const
{
    // yearText is never empty here, so a character that names no year never matches.
    return cell.size() == 1 && cell[0].unicode() < 128 && m_text[cell[0].unicode()] == yearText;
}

const QList<int>& ModelYearNames::decoded(const Cells& cells, const QString& yearText) const
{
    // The engine names the years of the character at the position of the model-year class, in most sets the
    // tenth; a Year text taken from a code record that happens to read the same names the same years.
    if (yearText.isEmpty())
        return m_none;
    if (names(cells[9], yearText))
        return m_years[cells[9][0].unicode()];
    for (const QString& cell : cells) {
        if (names(cell, yearText))
            return m_years[cell[0].unicode()];
    }
    return m_none;
}

IdentifyOutput::IdentifyOutput(const ReferenceSet& reference, bool json, quint16 langCode, int currentYear)
    : m_json(json), m_years(currentYear)
{
    const auto& manufacturers = reference.manufacturers();
    m_manufacturers.reserve(manufacturers.size());
    for (const auto& m : manufacturers) {
        Utf8Buffer bytes;
        if (json) {
            Cursor to(bytes.extend(64 + Cursor::mostForString(m.firma)));
            to.literal("{\"kod\": ");
            to.number(m.kod);
            to.literal(", \"firma\": ");
            to.jsonString(m.firma);
            to.byte('}');
            bytes.truncate(to.at());
        } else {
            appendUtf8(bytes, m.firma);
        }
        m_manufacturers.emplace_back(bytes.constData(), bytes.size());
    }
    if (json)
        return;
    m_failed = ": " + failedLookupMessage(langCode).toUtf8() + '\n';
    auto label = [langCode](const char16_t* control) {
        const QString text =
            LangTable::text(LangWindow::DescriptionWindow, QStringView(control), langCode).value_or(QString());
        return "  " + text.trimmed().toUtf8() + ": ";
    };
    const char16_t* const controls[] = {u"Label1", u"Label2", u"Label3", u"Label4",  u"Label5",
                                        u"Label6", u"Label7", u"Label9", u"Label10", u"Label11"};
    for (size_t i = 0; i < m_fieldLabels.size(); ++i)
        m_fieldLabels[i] = label(controls[i]);
    m_commentLabel = label(u"Label8");
}

void IdentifyOutput::append(Utf8Buffer& out, const Cells& cells, const Outcome& outcome) const
{
    if (m_json)
        appendJson(out, cells, outcome);
    else
        appendText(out, cells, outcome);
}

namespace {

// The cells joined before they are encoded: a character beyond the BMP typed into the cells stands in two of them,
// one half each. Written through `write`, which takes the units and their count.
template <typename Write> void withJoinedVin(const Cells& cells, Write&& write)
{
    char16_t joined[2 * 17];
    qsizetype size = 0;
    for (const QString& cell : cells) {
        if (size + cell.size() > qsizetype(std::size(joined))) {
            QVarLengthArray<char16_t, 64> longer;
            for (const QString& c : cells)
                longer.append(reinterpret_cast<const char16_t*>(c.constData()), c.size());
            write(longer.constData(), longer.size());
            return;
        }
        // Mostly one unit a cell: a loop, not a call per cell.
        const char16_t* units = reinterpret_cast<const char16_t*>(cell.constData());
        for (qsizetype i = 0; i < cell.size(); ++i)
            joined[size++] = units[i];
    }
    write(joined, size);
}

std::array<const QString*, 10> fieldsOf(const ResultRecord& r)
{
    return {&r.Nation, &r.Factory, &r.Model, &r.Year, &r.Plant, &r.Body, &r.Engine, &r.Box, &r.Number, &r.Check};
}

} // namespace

void IdentifyOutput::appendJson(Utf8Buffer& out, const Cells& cells, const Outcome& outcome) const
{
    const ResultRecord& r = outcome.result;
    const auto fields = fieldsOf(r);
    const QList<int>& years = m_years.decoded(cells, r.Year);
    const QByteArray* manufacturer = outcome.manufacturer ? &m_manufacturers[size_t(*outcome.manufacturer)] : nullptr;

    // Room for the most this line can take; what is not written is given back at the end.
    constexpr qsizetype fixedBytes = 640; // keys, punctuation, true/false/null: under 450
    qsizetype most = fixedBytes + (manufacturer ? manufacturer->size() : 0)
                     + qsizetype(years.size()) * (Cursor::kMostNumberBytes + 2) + 10 * Cursor::kMostNumberBytes;
    for (const QString& cell : cells)
        most += Cursor::kMostBytesPerUnit * cell.size();
    for (const QString* field : fields)
        most += Cursor::mostForString(*field);
    for (const QString& comment : r.Comment)
        most += Cursor::mostForString(comment) + 2;
    char* const room = out.extend(most);
    Cursor to(room);

    to.literal("{\"vin\": \"");
    withJoinedVin(cells, [&to](const char16_t* units, qsizetype size) { to.text<true>(units, units + size); });
    to.literal("\", \"identified\": ");
    to.boolean(outcome.identified);
    to.literal(", \"manufacturer\": ");
    if (manufacturer)
        to.bytes(*manufacturer);
    else
        to.literal("null");
    to.literal(", \"result\": {\"Nation\": ");
    to.jsonString(r.Nation);
    to.literal(", \"Factory\": ");
    to.jsonString(r.Factory);
    to.literal(", \"Model\": ");
    to.jsonString(r.Model);
    to.literal(", \"Year\": ");
    to.jsonString(r.Year);
    to.literal(", \"Plant\": ");
    to.jsonString(r.Plant);
    to.literal(", \"Body\": ");
    to.jsonString(r.Body);
    to.literal(", \"Engine\": ");
    to.jsonString(r.Engine);
    to.literal(", \"Box\": ");
    to.jsonString(r.Box);
    to.literal(", \"Number\": ");
    to.jsonString(r.Number);
    to.literal(", \"Check\": ");
    to.jsonString(r.Check);
    to.literal(", \"Comment\": ");
    to.array(r.Comment, [&to](const QString& comment) { to.jsonString(comment); });
    if (std::none_of(r.P.begin(), r.P.end(), [](const std::optional<qint32>& p) { return p.has_value(); })) {
        // Most lookups name no picture.
        to.literal(", \"P0\": null, \"P1\": null, \"P2\": null, \"P3\": null, \"P4\": null, \"P5\": null, "
                   "\"P6\": null, \"P7\": null, \"P8\": null, \"P9\": null}");
    } else {
        for (int p = 0; p < 10; ++p) {
            to.literal(", \"P");
            to.byte(char('0' + p));
            to.literal("\": ");
            if (r.P[size_t(p)])
                to.number(*r.P[size_t(p)]);
            else
                to.literal("null");
        }
        to.byte('}');
    }
    if (!years.isEmpty()) {
        to.literal(", \"modelYears\": ");
        to.array(years, [&to](int year) { to.number(year); });
    }
    to.literal(", \"warnings\": {\"mismatch\": ");
    to.boolean(outcome.commentRed);
    to.literal(", \"checkDigit\": ");
    to.boolean(outcome.checkRed);
    to.literal("}, \"journaled\": ");
    to.boolean(outcome.journal);
    to.literal("}\n");
    Q_ASSERT(to.at() <= room + most);
    out.truncate(to.at());
}

void IdentifyOutput::appendText(Utf8Buffer& out, const Cells& cells, const Outcome& outcome) const
{
    withJoinedVin(cells, [&out](const char16_t* units, qsizetype size) { appendUtf8(out, QStringView(units, size)); });
    if (!outcome.identified) {
        out.append(m_failed);
        return;
    }
    out.append(": ", 2);
    out.append(m_manufacturers[size_t(*outcome.manufacturer)]);
    out.append('\n');
    const auto fields = fieldsOf(outcome.result);
    for (size_t i = 0; i < fields.size(); ++i) {
        if (fields[i]->isEmpty())
            continue;
        out.append(m_fieldLabels[i]);
        appendUtf8(out, *fields[i]);
        out.append('\n');
    }
    for (const QString& comment : outcome.result.Comment) {
        out.append(m_commentLabel);
        appendUtf8(out, comment);
        out.append('\n');
    }
}

} // namespace karolix
