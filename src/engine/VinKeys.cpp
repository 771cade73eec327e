#include "engine/VinKeys.h"

#include <array>
#include <type_traits>

namespace karolix::VinKeys {

namespace {
struct KeyPair
{
    char16_t capital;
    char16_t small;
    char latin;
};

// Russian ЙЦУКЕН keys and the Latin letters on the same keys; the last row is the Ukrainian letter on the Ы key.
constexpr KeyPair kLayout[] = {
    {u'Й', u'й', 'Q'}, {u'Ц', u'ц', 'W'}, {u'У', u'у', 'E'}, {u'К', u'к', 'R'}, {u'Е', u'е', 'T'}, {u'Н', u'н', 'Y'},
    {u'Г', u'г', 'U'}, {u'Ш', u'ш', 'I'}, {u'Щ', u'щ', 'O'}, {u'З', u'з', 'P'}, {u'Ф', u'ф', 'A'}, {u'Ы', u'ы', 'S'},
    {u'В', u'в', 'D'}, {u'А', u'а', 'F'}, {u'П', u'п', 'G'}, {u'Р', u'р', 'H'}, {u'О', u'о', 'J'}, {u'Л', u'л', 'K'},
    {u'Д', u'д', 'L'}, {u'Я', u'я', 'Z'}, {u'Ч', u'ч', 'X'}, {u'С', u'с', 'C'}, {u'М', u'м', 'V'}, {u'И', u'и', 'B'},
    {u'Т', u'т', 'N'}, {u'Ь', u'ь', 'M'}, {u'І', u'і', 'S'},
};
} // namespace

QChar translate(QChar typed)
{
    const char16_t c = typed.unicode();
    if (c < 0x0400) // below the Cyrillic block: nothing to translate
        return typed;
    for (const KeyPair& k : kLayout) {
        if (c == k.capital || c == k.small)
            return QChar(k.latin);
    }
    return typed;
}

bool isRefused(QChar translated)
{
    const char16_t c = translated.toUpper().unicode();
    return c == u' ' || c == u'I' || c == u'O' || c == u'Q';
}

namespace {
// The ASCII characters, in order, as constant text for the cells to point into.
constexpr std::array<char16_t, 128> asciiCharacters = [] {
    std::array<char16_t, 128> all{};
    for (char16_t i = 0; i < 128; ++i)
        all[i] = i;
    return all;
}();

// A cell over constant text, made as QStringLiteral makes its strings: it costs neither an allocation nor a
// reference count, nor a call out of line. Batches of a hundred thousand VINs are read on several threads at once,
// seventeen cells a VIN, and a shared count would be bounced between their cores at every cell.
QString asciiCell(char16_t c)
{
    return QString(QString::DataPointer(nullptr, const_cast<char16_t*>(&asciiCharacters[c]), 1));
}

// What each ASCII character is in a cell: upper-cased, and whether a VIN refuses it (a control character, the
// blank, I, O, Q). A batch reads every character of a hundred thousand lines through this.
struct AsciiKey
{
    char16_t cell;
    bool refused;
};
constexpr std::array<AsciiKey, 128> asciiKeys = [] {
    std::array<AsciiKey, 128> keys{};
    for (char16_t c = 0; c < 128; ++c) {
        const char16_t upper = c >= u'a' && c <= u'z' ? char16_t(c - (u'a' - u'A')) : c;
        const bool control = c < 0x20 || c == 0x7F;
        keys[c] = {upper, control || upper == u' ' || upper == u'I' || upper == u'O' || upper == u'Q'};
    }
    return keys;
}();

// Reads text that is all ASCII, as readVin would; false, having read nothing, for any other text.
template <typename Char> bool readAscii(const Char* const begin, const Char* const end, CellText& out)
{
    std::make_unsigned_t<Char> all = 0;
    for (const Char* c = begin; c != end; ++c)
        all |= std::make_unsigned_t<Char>(*c);
    if (all >= 0x80)
        return false;
    for (const Char* at = begin; at != end; ++at) {
        const AsciiKey key = asciiKeys[size_t(std::make_unsigned_t<Char>(*at))];
        if (key.refused && out.refusedAt == 0) {
            out.refusedAt = out.length + 1;
            out.refusedChar = QChar(char16_t(*at));
        }
        if (out.length < 17)
            out.cells[size_t(out.length)] = asciiCell(key.cell);
        ++out.length;
    }
    return true;
}
} // namespace

CellText readVin(QLatin1StringView text)
{
    CellText out;
    if (readAscii(text.data(), text.data() + text.size(), out))
        return out;
    return readVin(QString(text));
}

CellText readVin(const QString& text)
{
    CellText out;
    const char16_t* const begin = reinterpret_cast<const char16_t*>(text.constData());
    if (readAscii(begin, begin + text.size(), out))
        return out;
    for (const QChar typed : text) {
        const QChar c = translate(typed);
        // A control character (NUL, a tab, an escape) is no key of a VIN either; only text handed in whole, as on
        // a command line or from a file, can carry one.
        if (out.refusedAt == 0 && (isRefused(c) || typed.category() == QChar::Other_Control)) {
            out.refusedAt = out.length + 1;
            out.refusedChar = typed;
        }
        if (out.length < 17) {
            const QChar upper = c.toUpper();
            out.cells[out.length] = upper.unicode() < 128 ? asciiCell(upper.unicode()) : QString(upper);
        }
        ++out.length;
    }
    return out;
}

} // namespace karolix::VinKeys
