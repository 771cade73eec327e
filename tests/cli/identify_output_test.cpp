#include "cli/IdentifyOutput.h"

#include "store/JsonText.h"

#include <gtest/gtest.h>

namespace karolix {
namespace {

QByteArray json(QStringView text)
{
    Utf8Buffer out;
    appendJsonUtf8(out, text);
    return QByteArray(out.constData(), out.size());
}

QByteArray utf8(QStringView text)
{
    Utf8Buffer out;
    appendUtf8(out, text);
    return QByteArray(out.constData(), out.size());
}

// The output is written eight characters at a time where it can be: every character that needs an escape or more
// than one byte must be caught wherever it stands in such a block, and the plain ones around it kept.
TEST(IdentifyOutputText, EncodesEveryCharacterAtEveryPlaceAsTheDumpsDo)
{
    const char16_t specials[] = {u'"', u'\\', u'\n', u'\r',  u'\t',  u'\b',  u'\f',  0x01,   0x1F,   0x7F,   u'/',
                                 u'é', u'Ж',  u'€',  0xFFFD, 0xD83D, 0xDE00, 0x0800, 0x07FF, 0x0080, 0xFFFF, u' '};
    for (const char16_t special : specials) {
        for (int length = 1; length <= 33; ++length) {
            for (int at = 0; at < length; ++at) {
                QString text(length, QLatin1Char('a' + (at % 26)));
                text[at] = QChar(special);
                EXPECT_EQ(json(text), jsonString(text).toUtf8())
                    << "U+" << std::hex << int(special) << std::dec << " at " << at << " of " << length;
                EXPECT_EQ(utf8(text), text.toUtf8())
                    << "U+" << std::hex << int(special) << std::dec << " at " << at << " of " << length;
            }
        }
    }
    // A character beyond the BMP whole, split by a block's end, and in halves the wrong way round.
    for (const QString& text : {QStringLiteral("abcdefg😀hij"), QStringLiteral("abcdefgh😀"),
                                QString(QChar(0xDE00)) + QChar(0xD83D) + QStringLiteral("xxxxxxxxx"), QString()}) {
        EXPECT_EQ(json(text), jsonString(text).toUtf8());
        EXPECT_EQ(utf8(text), text.toUtf8());
    }
}

// Texts that switch between runs of kinds at every length: Cyrillic words with blanks between them, a plain run
// long enough for a block or not, escapes, and characters of three and four bytes.
TEST(IdentifyOutputText, EncodesRunsOfEveryKindAsTheDumpsDo)
{
    const QString pieces[] = {QStringLiteral("a"),
                              QStringLiteral("abcdefgh"),
                              QStringLiteral(" "),
                              QStringLiteral("Ж"),
                              QStringLiteral("Соответствует"),
                              QStringLiteral("\""),
                              QStringLiteral("\n"),
                              QStringLiteral("€"),
                              QStringLiteral("😀"),
                              QStringLiteral("é1")};
    constexpr int kinds = int(std::size(pieces));
    quint32 state = 12345;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return int((state >> 16) % kinds);
    };
    for (int round = 0; round < 3000; ++round) {
        QString text;
        const int count = round % 12;
        for (int i = 0; i < count; ++i)
            text += pieces[next()];
        EXPECT_EQ(json(text), jsonString(text).toUtf8()) << text.toStdString();
        EXPECT_EQ(utf8(text), text.toUtf8()) << text.toStdString();
    }
}

TEST(IdentifyOutputText, AppendsAfterWhatTheBufferHolds)
{
    Utf8Buffer out;
    appendUtf8(out, u"Лада ");
    appendNumber(out, -2147483648LL);
    appendJsonUtf8(out, u" \"2107\"");
    EXPECT_EQ(QByteArray(out.constData(), out.size()), QByteArray("Лада -2147483648\" \\\"2107\\\"\""));
}

} // namespace
} // namespace karolix
