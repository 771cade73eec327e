#include "RtfReader.h"

#include "RtfCharset.h"
#include "RtfKeywords.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringDecoder>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

namespace karolix {
namespace {

// Groups nested deeper than this still balance their braces, but no longer save and restore formatting:
// no page nests anywhere near this, and a broken one must not cost memory for every brace it opens.
constexpr qsizetype kMaxDepth = 512;
// Parameters are 32-bit in every writer we know of; a longer number is damage and is never folded into an int.
constexpr qint64 kMaxParam = 0x7fffffff;
constexpr qsizetype kMaxWordLength = 32;
// Writers skip one or two fallback bytes per \u; a huge \uc would only eat the text that follows.
constexpr int kMaxUnicodeSkip = 16;

enum class Dest : quint8
{
    Text,
    Skip,
    FontTable,
    ColorTable,
};

struct CharProps
{
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool hidden = false;
    int font = -1; // the document's default font (\deff)
    int halfPoints = kRtfDefaultHalfPoints;
    int color = -1; // no \cf yet: the text keeps the document's colour

    friend bool operator==(const CharProps&, const CharProps&) = default;
};

struct GroupState
{
    CharProps chars;
    Qt::Alignment alignment = Qt::AlignLeft;
    int unicodeSkip = 1;
    Dest dest = Dest::Text;
};

struct Font
{
    QString face;
    int codePage = 0; // 0: the document's code page
};

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

class Parser
{
public:
    Parser(const QByteArray& in, qsizetype start, QTextDocument* doc) : m_in(in), m_pos(start), m_cursor(doc) {}

    // Reads to the end of the bytes and says whether they were damaged.
    bool run();

private:
    struct Word
    {
        QByteArrayView name;
        bool hasParam = false;
        bool valid = true; // false when the number did not fit
        int param = 0;
    };

    void openGroup();
    void closeGroup();
    void backslash();
    void controlWord();
    void hexByte();
    void symbol(char c);
    void textByte(char c);
    void apply(const Word& w);
    void applyInFontTable(RtfWord kind, const Word& w);

    bool takeFallback();
    void pushByte(char c);
    void pushChar(char32_t ch);
    void appendText(const QString& text);
    void flushBytes();
    void flushRun();
    void ensureParagraph();
    void endParagraph();
    void settle();
    void applyBlockFormat();
    void commitFont();

    int fontCodePage() const;
    QStringDecoder& decoderFor(int codePage);
    QTextCharFormat formatOf(const CharProps& props) const;

    const QByteArray& m_in;
    qsizetype m_pos;
    QTextCursor m_cursor;

    GroupState m_state;
    std::vector<GroupState> m_stack;
    qsizetype m_overDepth = 0;
    bool m_atGroupStart = false;
    bool m_ended = false; // the document's own group has closed
    bool m_damaged = false;
    int m_skip = 0; // fallback characters still to pass over after a \u

    int m_codePage = kWesternCodePage;
    int m_defaultFont = 0;
    QHash<int, Font> m_fonts;
    int m_fontNumber = 0;
    bool m_fontPending = false;
    int m_fontCharset = 0;
    int m_fontCodePageWord = 0;
    QString m_fontName;

    QList<std::optional<QColor>> m_colors;
    int m_red = 0;
    int m_green = 0;
    int m_blue = 0;
    bool m_colorSet = false;

    std::map<int, QStringDecoder> m_decoders;
    QByteArray m_bytes;
    QString m_run;
    CharProps m_runProps;
    bool m_parPending = false;
    bool m_blockSettled = false;
};

bool Parser::run()
{
    while (m_pos < m_in.size()) {
        const char c = m_in.at(m_pos);
        if (c == '{') {
            ++m_pos;
            openGroup();
        } else if (c == '}') {
            ++m_pos;
            closeGroup();
        } else if (c == '\\') {
            backslash();
        } else {
            ++m_pos;
            textByte(c);
        }
    }
    if (!m_stack.empty() || m_overDepth > 0)
        m_damaged = true;
    if (m_state.dest == Dest::FontTable)
        commitFont();
    settle();
    return m_damaged;
}

void Parser::openGroup()
{
    flushBytes();
    m_skip = 0;
    m_atGroupStart = true;
    if (m_ended)
        m_damaged = true;
    if (m_overDepth > 0 || qsizetype(m_stack.size()) >= kMaxDepth) {
        ++m_overDepth;
        return;
    }
    m_stack.push_back(m_state);
}

void Parser::closeGroup()
{
    flushBytes();
    m_skip = 0;
    m_atGroupStart = false;
    if (m_overDepth > 0) {
        --m_overDepth;
        return;
    }
    if (m_stack.empty()) {
        m_damaged = true;
        return;
    }
    if (m_state.dest == Dest::FontTable)
        commitFont(); // an entry that lost its ';'
    if (m_stack.size() == 1) {
        // The paragraph properties in force at the end of the document belong to its last paragraph.
        settle();
        m_ended = true;
    }
    m_state = m_stack.back();
    m_stack.pop_back();
}

void Parser::backslash()
{
    ++m_pos;
    if (m_pos >= m_in.size()) {
        m_damaged = true;
        return;
    }
    const char c = m_in.at(m_pos);
    if (isLetter(c)) {
        controlWord();
    } else if (c == '\'') {
        ++m_pos;
        hexByte();
    } else {
        ++m_pos;
        symbol(c);
    }
}

void Parser::controlWord()
{
    const qsizetype start = m_pos;
    while (m_pos < m_in.size() && isLetter(m_in.at(m_pos)))
        ++m_pos;
    Word w;
    w.name = QByteArrayView(m_in.constData() + start, m_pos - start);
    bool negative = false;
    if (m_pos + 1 < m_in.size() && m_in.at(m_pos) == '-' && isDigit(m_in.at(m_pos + 1))) {
        negative = true;
        ++m_pos;
    }
    qint64 value = 0;
    while (m_pos < m_in.size() && isDigit(m_in.at(m_pos))) {
        w.hasParam = true;
        if (value <= kMaxParam) // stops growing once too big, so it never overflows however many digits follow
            value = value * 10 + (m_in.at(m_pos) - '0');
        ++m_pos;
    }
    if (value > kMaxParam) {
        w.valid = false;
        m_damaged = true;
    } else {
        w.param = int(negative ? -value : value);
    }
    if (m_pos < m_in.size() && m_in.at(m_pos) == ' ')
        ++m_pos;

    flushBytes();
    m_atGroupStart = false;
    if (takeFallback()) {
        if (w.name == "bin")
            apply(w); // its data must still be passed over
        return;
    }
    if (w.name.size() <= kMaxWordLength)
        apply(w);
}

void Parser::hexByte()
{
    m_atGroupStart = false;
    const qsizetype left = m_in.size() - m_pos;
    const int high = left > 0 ? hexValue(m_in.at(m_pos)) : -1;
    const int low = left > 1 ? hexValue(m_in.at(m_pos + 1)) : -1;
    if (high < 0 || low < 0) {
        // A cut-off escape: drop it, and read whatever follows as ordinary text.
        m_damaged = true;
        if (high >= 0)
            ++m_pos;
        return;
    }
    m_pos += 2;
    if (takeFallback())
        return;
    pushByte(char(high * 16 + low));
}

void Parser::symbol(char c)
{
    const bool groupStart = m_atGroupStart;
    m_atGroupStart = false;
    if (c == '\\' || c == '{' || c == '}') {
        // Kept with the bytes around it: in a double-byte code page an escaped brace can be a trailing byte.
        if (!takeFallback())
            pushByte(c);
        return;
    }
    flushBytes();
    if (takeFallback())
        return;
    switch (c) {
    case '*':
        // Only at the start of a group does it mark the group as one we may pass over.
        if (groupStart)
            m_state.dest = Dest::Skip;
        break;
    case '~':
        pushChar(U'\u00a0');
        break;
    case '-':
        pushChar(U'\u00ad');
        break;
    case '_':
        pushChar(U'\u2011');
        break;
    case '\r':
    case '\n':
        if (m_state.dest == Dest::Text)
            endParagraph();
        break;
    default:
        break;
    }
}

void Parser::textByte(char c)
{
    if (c == '\r' || c == '\n')
        return;
    m_atGroupStart = false;
    if (takeFallback())
        return;
    if (m_ended && c != ' ' && c != '\t' && c != '\0')
        m_damaged = true;
    switch (m_state.dest) {
    case Dest::FontTable:
        if (c == ';') {
            flushBytes();
            commitFont();
        } else {
            pushByte(c);
        }
        break;
    case Dest::ColorTable:
        if (c == ';') {
            m_colors.append(m_colorSet ? std::optional<QColor>(QColor(m_red, m_green, m_blue)) : std::nullopt);
            m_red = m_green = m_blue = 0;
            m_colorSet = false;
        }
        break;
    case Dest::Text:
        pushByte(c);
        break;
    case Dest::Skip:
        break;
    }
}

bool Parser::takeFallback()
{
    if (m_skip <= 0)
        return false;
    --m_skip;
    return true;
}

void Parser::apply(const Word& w)
{
    const RtfKeyword* keyword = RtfKeywords::find(w.name);
    if (!keyword)
        return;
    const RtfWord kind = keyword->word;

    if (kind == RtfWord::Bin) {
        // Raw bytes, which may hold anything, braces included.
        if (!w.hasParam)
            return;
        const qsizetype left = m_in.size() - m_pos;
        if (!w.valid || w.param > left) {
            m_damaged = true;
            m_pos = m_in.size();
        } else if (w.param > 0) {
            m_pos += w.param;
        }
        return;
    }
    if (!w.valid || m_state.dest == Dest::Skip)
        return;
    if (kind == RtfWord::SkipDest) {
        m_state.dest = Dest::Skip;
        return;
    }
    if (m_state.dest == Dest::FontTable) {
        applyInFontTable(kind, w);
        return;
    }
    if (m_state.dest == Dest::ColorTable) {
        const int level = std::clamp(w.param, 0, 255);
        if (kind == RtfWord::Red)
            m_red = level;
        else if (kind == RtfWord::Green)
            m_green = level;
        else if (kind == RtfWord::Blue)
            m_blue = level;
        else
            return;
        m_colorSet = true;
        return;
    }

    const bool on = !w.hasParam || w.param != 0;
    CharProps& chars = m_state.chars;
    switch (kind) {
    case RtfWord::FontTable:
        m_state.dest = Dest::FontTable;
        break;
    case RtfWord::ColorTable:
        m_state.dest = Dest::ColorTable;
        m_colors.clear();
        break;
    case RtfWord::Ansi:
        m_codePage = kWesternCodePage;
        break;
    case RtfWord::Mac:
        m_codePage = 10000;
        break;
    case RtfWord::Pc:
        m_codePage = 437;
        break;
    case RtfWord::Pca:
        m_codePage = 850;
        break;
    case RtfWord::AnsiCpg:
        if (w.param > 0)
            m_codePage = w.param;
        break;
    case RtfWord::DefaultFont:
        m_defaultFont = w.param;
        break;
    case RtfWord::Plain:
        chars = CharProps{};
        break;
    case RtfWord::Bold:
        chars.bold = on;
        break;
    case RtfWord::Italic:
        chars.italic = on;
        break;
    case RtfWord::Underline:
        chars.underline = on;
        break;
    case RtfWord::UnderlineNone:
        chars.underline = false;
        break;
    case RtfWord::Strike:
        chars.strike = on;
        break;
    case RtfWord::Hidden:
        chars.hidden = on;
        break;
    case RtfWord::FontNumber:
        chars.font = w.param;
        break;
    case RtfWord::FontSize:
        if (w.param > 0)
            chars.halfPoints = std::min(w.param, kRtfMaxHalfPoints);
        break;
    case RtfWord::Color:
        chars.color = w.param;
        break;
    case RtfWord::Pard:
        m_state.alignment = Qt::AlignLeft;
        break;
    case RtfWord::Par:
        endParagraph();
        break;
    case RtfWord::Char:
        pushChar(keyword->ch);
        break;
    case RtfWord::AlignLeft:
        m_state.alignment = Qt::AlignLeft;
        break;
    case RtfWord::AlignRight:
        m_state.alignment = Qt::AlignRight;
        break;
    case RtfWord::AlignCenter:
        m_state.alignment = Qt::AlignHCenter;
        break;
    case RtfWord::AlignJustify:
        m_state.alignment = Qt::AlignJustify;
        break;
    case RtfWord::Unicode:
        // Signed 16-bit in the file, so the upper half of the BMP arrives negative.
        if (w.param >= -32768 && w.param <= 0x10ffff) {
            pushChar(char32_t(w.param < 0 ? w.param + 65536 : w.param));
            m_skip = m_state.unicodeSkip;
        }
        break;
    case RtfWord::UnicodeSkip:
        if (w.param >= 0)
            m_state.unicodeSkip = std::min(w.param, kMaxUnicodeSkip);
        break;
    default:
        break;
    }
}

void Parser::applyInFontTable(RtfWord kind, const Word& w)
{
    switch (kind) {
    case RtfWord::FontNumber:
        if (m_fontPending || !m_fontName.isEmpty())
            commitFont();
        m_fontNumber = w.param;
        m_fontPending = true;
        break;
    case RtfWord::FontCharset:
        m_fontCharset = w.param;
        break;
    case RtfWord::FontCodePage:
        m_fontCodePageWord = std::max(w.param, 0);
        break;
    case RtfWord::Unicode:
        if (w.param >= -32768 && w.param <= 0x10ffff) {
            pushChar(char32_t(w.param < 0 ? w.param + 65536 : w.param));
            m_skip = m_state.unicodeSkip;
        }
        break;
    default:
        break;
    }
}

void Parser::commitFont()
{
    if (!m_fontPending && m_fontName.isEmpty())
        return;
    Font font;
    font.face = m_fontName.trimmed();
    font.codePage = m_fontCodePageWord > 0 ? m_fontCodePageWord : RtfCharset::codePageOf(m_fontCharset);
    m_fonts.insert(m_fontNumber, font);
    m_fontPending = false;
    m_fontName.clear();
    m_fontCharset = 0;
    m_fontCodePageWord = 0;
}

void Parser::pushByte(char c)
{
    if (m_state.dest == Dest::Text && m_state.chars.hidden)
        return;
    if (m_state.dest == Dest::Text || m_state.dest == Dest::FontTable)
        m_bytes.append(c);
}

void Parser::pushChar(char32_t ch)
{
    flushBytes();
    const QString text = QString::fromUcs4(&ch, 1);
    if (m_state.dest == Dest::Text && !m_state.chars.hidden)
        appendText(text);
    else if (m_state.dest == Dest::FontTable)
        m_fontName += text;
}

void Parser::flushBytes()
{
    if (m_bytes.isEmpty())
        return;
    if (m_state.dest == Dest::FontTable) {
        const int codePage = m_fontCodePageWord > 0 ? m_fontCodePageWord : RtfCharset::codePageOf(m_fontCharset);
        m_fontName += decoderFor(codePage > 0 ? codePage : m_codePage).decode(m_bytes);
    } else if (m_state.dest == Dest::Text) {
        appendText(decoderFor(fontCodePage()).decode(m_bytes));
    }
    m_bytes.clear();
}

int Parser::fontCodePage() const
{
    const int number = m_state.chars.font < 0 ? m_defaultFont : m_state.chars.font;
    const auto font = m_fonts.constFind(number);
    if (font != m_fonts.cend() && font->codePage > 0)
        return font->codePage;
    return m_codePage;
}

QStringDecoder& Parser::decoderFor(int codePage)
{
    auto found = m_decoders.find(codePage);
    if (found == m_decoders.end())
        found = m_decoders.emplace(codePage, RtfCharset::decoder(codePage)).first;
    return found->second;
}

void Parser::appendText(const QString& text)
{
    ensureParagraph();
    if (!m_run.isEmpty() && !(m_runProps == m_state.chars))
        flushRun();
    if (m_run.isEmpty())
        m_runProps = m_state.chars;
    for (const QChar ch : text) {
        // Control characters would split blocks or draw boxes; a tab is the one that means something.
        if (ch.unicode() < 0x20 && ch != u'\t')
            continue;
        m_run.append(ch);
    }
    m_blockSettled = false;
}

void Parser::flushRun()
{
    if (m_run.isEmpty())
        return;
    // The document treats its frame markers and paragraph separators as structure, and a lone surrogate
    // is no character at all.
    for (qsizetype i = 0; i < m_run.size(); ++i) {
        const QChar ch = m_run.at(i);
        if (ch == QChar::ParagraphSeparator) {
            m_run[i] = QChar::LineSeparator;
        } else if (ch.unicode() == 0xfdd0 || ch.unicode() == 0xfdd1 || ch == QChar::ObjectReplacementCharacter) {
            m_run[i] = QChar::ReplacementCharacter;
        } else if (ch.isHighSurrogate() && i + 1 < m_run.size() && m_run.at(i + 1).isLowSurrogate()) {
            ++i;
        } else if (ch.isSurrogate()) {
            m_run[i] = QChar::ReplacementCharacter;
        }
    }
    m_cursor.insertText(m_run, formatOf(m_runProps));
    m_run.clear();
}

void Parser::ensureParagraph()
{
    if (!m_parPending)
        return;
    m_cursor.insertBlock(QTextBlockFormat(), formatOf(m_state.chars));
    m_parPending = false;
    m_blockSettled = false;
}

void Parser::endParagraph()
{
    flushBytes();
    ensureParagraph();
    flushRun();
    applyBlockFormat();
    // The block is opened only when something follows, so the \par that closes the last paragraph does not
    // leave an empty one behind, as the word processors that wrote these pages also read them.
    m_parPending = true;
}

void Parser::settle()
{
    flushBytes();
    flushRun();
    if (!m_parPending && !m_blockSettled) {
        applyBlockFormat();
        m_blockSettled = true;
    }
}

void Parser::applyBlockFormat()
{
    QTextBlockFormat format;
    if (m_state.alignment != Qt::AlignLeft)
        format.setAlignment(m_state.alignment);
    m_cursor.setBlockFormat(format);
}

QTextCharFormat Parser::formatOf(const CharProps& props) const
{
    QTextCharFormat format;
    if (props.bold)
        format.setFontWeight(QFont::Bold);
    if (props.italic)
        format.setFontItalic(true);
    if (props.underline)
        format.setFontUnderline(true);
    if (props.strike)
        format.setFontStrikeOut(true);
    format.setFontPointSize(props.halfPoints / 2.0);
    const auto font = m_fonts.constFind(props.font < 0 ? m_defaultFont : props.font);
    if (font != m_fonts.cend() && !font->face.isEmpty())
        format.setFontFamilies({font->face});
    if (props.color >= 0 && props.color < m_colors.size() && m_colors.at(props.color))
        format.setForeground(*m_colors.at(props.color));
    return format;
}

qsizetype rtfStart(const QByteArray& bytes)
{
    qsizetype at = bytes.startsWith("\xef\xbb\xbf") ? 3 : 0;
    while (at < bytes.size()
           && (bytes.at(at) == ' ' || bytes.at(at) == '\t' || bytes.at(at) == '\r' || bytes.at(at) == '\n'))
        ++at;
    return QByteArrayView(bytes).sliced(at).startsWith("{\\rtf") ? at : -1;
}

void readPlain(const QByteArray& bytes, QTextDocument* into)
{
    QStringDecoder utf8(QStringConverter::Utf8);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = RtfCharset::decoder(1251).decode(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    text.removeIf([](QChar ch) { return ch.unicode() < 0x20 && ch != u'\n' && ch != u'\t'; });
    into->setPlainText(text);
}

} // namespace

RtfReadResult RtfReader::read(const QByteArray& bytes, QTextDocument* into)
{
    RtfReadResult result;
    const bool undo = into->isUndoRedoEnabled();
    into->setUndoRedoEnabled(false);
    into->clear();
    const qsizetype start = rtfStart(bytes);
    if (start < 0) {
        readPlain(bytes, into);
    } else {
        result.rich = true;
        QTextCursor batch(into);
        batch.beginEditBlock();
        result.damaged = Parser(bytes, start, into).run();
        batch.endEditBlock();
    }
    into->setUndoRedoEnabled(undo);
    return result;
}

} // namespace karolix
