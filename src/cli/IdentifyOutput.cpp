#include "cli/IdentifyOutput.h"

#include "engine/EngineTexts.h"
#include "engine/ModelYear.h"
#include "lang/LangTable.h"

#include <QVarLengthArray>

#include <charconv>
#include <cstring>

namespace karolix {

namespace {

template <size_t N> void appendLiteral(Utf8Buffer& out, const char (&text)[N])
{
    out.append(text, qsizetype(N - 1));
}

void appendBool(Utf8Buffer& out, bool value)
{
    if (value)
        appendLiteral(out, "true");
    else
        appendLiteral(out, "false");
}

// What QString::toUtf8 writes for a surrogate without its other half.
constexpr char kUnpaired = '?';

void appendUnit(Utf8Buffer& out, const char16_t* at, const char16_t* end, const char16_t*& next)
{
    const char32_t c = *at;
    next = at + 1;
    char bytes[4];
    qsizetype n = 0;
    if (c < 0x800) {
        bytes[0] = char(0xC0 | (c >> 6));
        bytes[1] = char(0x80 | (c & 0x3F));
        n = 2;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
        if (c <= 0xDBFF && next != end && *next >= 0xDC00 && *next <= 0xDFFF) {
            const char32_t full = 0x10000 + ((c - 0xD800) << 10) + (char32_t(*next) - 0xDC00);
            ++next;
            bytes[0] = char(0xF0 | (full >> 18));
            bytes[1] = char(0x80 | ((full >> 12) & 0x3F));
            bytes[2] = char(0x80 | ((full >> 6) & 0x3F));
            bytes[3] = char(0x80 | (full & 0x3F));
            n = 4;
        } else {
            bytes[0] = kUnpaired;
            n = 1;
        }
    } else {
        bytes[0] = char(0xE0 | (c >> 12));
        bytes[1] = char(0x80 | ((c >> 6) & 0x3F));
        bytes[2] = char(0x80 | (c & 0x3F));
        n = 3;
    }
    out.append(bytes, n);
}

// Appends the run of ASCII characters from `at` that need no escape (for JSON: none of '"', '\\' or a control
// character) in one go, and returns where it stopped.
template <bool Json> const char16_t* appendPlainRun(Utf8Buffer& out, const char16_t* at, const char16_t* end)
{
    const char16_t* stop = at;
    while (stop != end && *stop < 0x80 && (!Json || (*stop >= 0x20 && *stop != u'"' && *stop != u'\\')))
        ++stop;
    if (stop != at) {
        char* to = out.extend(stop - at);
        for (const char16_t* c = at; c != stop; ++c)
            *to++ = char(*c);
    }
    return stop;
}

void appendEscape(Utf8Buffer& out, char16_t c)
{
    switch (c) {
    case u'"':
        appendLiteral(out, "\\\"");
        break;
    case u'\\':
        appendLiteral(out, "\\\\");
        break;
    case u'\n':
        appendLiteral(out, "\\n");
        break;
    case u'\r':
        appendLiteral(out, "\\r");
        break;
    case u'\t':
        appendLiteral(out, "\\t");
        break;
    case u'\b':
        appendLiteral(out, "\\b");
        break;
    case u'\f':
        appendLiteral(out, "\\f");
        break;
    default: {
        static constexpr char hex[] = "0123456789abcdef";
        const char escaped[6] = {'\\', 'u', '0', '0', hex[(c >> 4) & 0xF], hex[c & 0xF]};
        out.append(escaped, 6);
    }
    }
}

template <bool Json> void appendEncoded(Utf8Buffer& out, QStringView text)
{
    const char16_t* at = text.utf16();
    const char16_t* const end = at + text.size();
    while (at != end) {
        at = appendPlainRun<Json>(out, at, end);
        if (at == end)
            break;
        if (*at < 0x80) {
            if constexpr (Json)
                appendEscape(out, *at);
            ++at;
        } else {
            appendUnit(out, at, end, at);
        }
    }
}

} // namespace

void appendUtf8(Utf8Buffer& out, QStringView text)
{
    appendEncoded<false>(out, text);
}

void appendJsonUtf8(Utf8Buffer& out, QStringView text)
{
    out.append('"');
    appendEncoded<true>(out, text);
    out.append('"');
}

void appendNumber(Utf8Buffer& out, qint64 value)
{
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, qsizetype(written.ptr - digits));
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
            appendLiteral(bytes, "{\"kod\": ");
            appendNumber(bytes, m.kod);
            appendLiteral(bytes, ", \"firma\": ");
            appendJsonUtf8(bytes, m.firma);
            bytes.append('}');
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
// one half each.
template <bool Json> void appendVin(Utf8Buffer& out, const Cells& cells)
{
    QVarLengthArray<char16_t, 34> vin;
    for (const QString& cell : cells)
        vin.append(reinterpret_cast<const char16_t*>(cell.constData()), cell.size());
    appendEncoded<Json>(out, QStringView(vin.constData(), vin.size()));
}

std::array<const QString*, 10> fieldsOf(const ResultRecord& r)
{
    return {&r.Nation, &r.Factory, &r.Model, &r.Year, &r.Plant, &r.Body, &r.Engine, &r.Box, &r.Number, &r.Check};
}

} // namespace

void IdentifyOutput::appendJson(Utf8Buffer& out, const Cells& cells, const Outcome& outcome) const
{
    const ResultRecord& r = outcome.result;
    appendLiteral(out, "{\"vin\": \"");
    appendVin<true>(out, cells);
    appendLiteral(out, "\", \"identified\": ");
    appendBool(out, outcome.identified);
    appendLiteral(out, ", \"manufacturer\": ");
    if (outcome.manufacturer)
        out.append(m_manufacturers[size_t(*outcome.manufacturer)]);
    else
        appendLiteral(out, "null");
    static constexpr const char* keys[] = {
        ", \"result\": {\"Nation\": ",
        ", \"Factory\": ",
        ", \"Model\": ",
        ", \"Year\": ",
        ", \"Plant\": ",
        ", \"Body\": ",
        ", \"Engine\": ",
        ", \"Box\": ",
        ", \"Number\": ",
        ", \"Check\": ",
    };
    const auto fields = fieldsOf(r);
    for (size_t i = 0; i < fields.size(); ++i) {
        out.append(keys[i], qsizetype(std::strlen(keys[i])));
        appendJsonUtf8(out, *fields[i]);
    }
    appendLiteral(out, ", \"Comment\": [");
    for (qsizetype i = 0; i < r.Comment.size(); ++i) {
        if (i)
            appendLiteral(out, ", ");
        appendJsonUtf8(out, r.Comment[i]);
    }
    out.append(']');
    for (int p = 0; p < 10; ++p) {
        const char key[] = {',', ' ', '"', 'P', char('0' + p), '"', ':', ' '};
        out.append(key, qsizetype(sizeof key));
        if (r.P[size_t(p)])
            appendNumber(out, *r.P[size_t(p)]);
        else
            appendLiteral(out, "null");
    }
    out.append('}');
    const QList<int>& years = m_years.decoded(cells, r.Year);
    if (!years.isEmpty()) {
        appendLiteral(out, ", \"modelYears\": [");
        for (qsizetype i = 0; i < years.size(); ++i) {
            if (i)
                appendLiteral(out, ", ");
            appendNumber(out, years[i]);
        }
        out.append(']');
    }
    appendLiteral(out, ", \"warnings\": {\"mismatch\": ");
    appendBool(out, outcome.commentRed);
    appendLiteral(out, ", \"checkDigit\": ");
    appendBool(out, outcome.checkRed);
    appendLiteral(out, "}, \"journaled\": ");
    appendBool(out, outcome.journal);
    appendLiteral(out, "}\n");
}

void IdentifyOutput::appendText(Utf8Buffer& out, const Cells& cells, const Outcome& outcome) const
{
    appendVin<false>(out, cells);
    if (!outcome.identified) {
        out.append(m_failed);
        return;
    }
    appendLiteral(out, ": ");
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
