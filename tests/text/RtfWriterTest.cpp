#include "text/RtfWriter.h"
#include "text/DocumentMarkup.h"
#include "text/RtfReader.h"
#include "text/RtfSnippets.h"

#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

namespace karolix {
namespace {

using test::markup;

QTextCharFormat look(bool bold, bool italic, bool underline, bool strike)
{
    QTextCharFormat format;
    format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(italic);
    format.setFontUnderline(underline);
    format.setFontStrikeOut(strike);
    return format;
}

// A page with a bit of everything the writer is meant to keep.
void fillMixed(QTextDocument& document)
{
    QTextCursor cursor(&document);
    QTextBlockFormat centered;
    centered.setAlignment(Qt::AlignHCenter);
    cursor.setBlockFormat(centered);
    cursor.insertText(QStringLiteral("Двигатель "), look(true, false, false, false));
    QTextCharFormat red = look(true, true, false, false);
    red.setForeground(QColor(200, 0, 0));
    red.setFontFamilies({QStringLiteral("Arial")});
    red.setFontPointSize(14);
    cursor.insertText(QStringLiteral("ВАЗ-2106"), red);
    cursor.insertText(QStringLiteral(" & {braces} \\ back;slash"), QTextCharFormat());

    cursor.insertBlock(QTextBlockFormat());
    cursor.insertText(QStringLiteral("first line"), look(false, false, true, false));
    cursor.insertText(QString(QChar::LineSeparator) + QStringLiteral("second\tline\u00a0with\u00adsoft\u2011hard"),
                      QTextCharFormat());
    cursor.insertText(QStringLiteral(" old "), look(false, false, false, true));
    QTextCharFormat narrow;
    narrow.setFontFamilies({QStringLiteral("Courier New")});
    narrow.setFontPointSize(8.5);
    cursor.insertText(QStringLiteral("Café 😀 €"), narrow);

    cursor.insertBlock(QTextBlockFormat()); // an empty paragraph in the middle

    QTextBlockFormat right;
    right.setAlignment(Qt::AlignRight);
    cursor.insertBlock(right);
    QTextCharFormat blue;
    blue.setForeground(QColor(0, 0, 255));
    blue.setFontFamilies({QStringLiteral("Times;New")});
    blue.setFontPointSize(9);
    cursor.insertText(QStringLiteral("конец"), blue);
}

QString readBack(const QByteArray& rtf)
{
    QTextDocument document;
    document.setDefaultFont(test::baseFont());
    const RtfReadResult result = RtfReader::read(rtf, &document);
    EXPECT_TRUE(result.rich);
    EXPECT_FALSE(result.damaged);
    return markup(document);
}

TEST(RtfWriter, MixedPageReadsBackTheSame)
{
    QTextDocument document;
    document.setDefaultFont(test::baseFont());
    fillMixed(document);
    const QString before = markup(document);
    ASSERT_EQ(before,
              QString::fromUtf8("[center][b]Двигатель [b i #c80000 Arial 14]ВАЗ-2106[] & {braces} \\ back;slash\n"
                                "[u]first line[]<br>second\tline\u00a0with\u00adsoft\u2011hard[s] old [Courier New 8.5]"
                                "Café 😀 €\n"
                                "\n"
                                "[right][#0000ff Times;New 9]конец"));
    EXPECT_EQ(readBack(RtfWriter::write(document)), before);
}

TEST(RtfWriter, WritesSevenBitRtfThatOldReadersFollow)
{
    QTextDocument document;
    document.setDefaultFont(test::baseFont());
    fillMixed(document);
    const QByteArray rtf = RtfWriter::write(document);
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1252\\deff0"));
    EXPECT_TRUE(rtf.endsWith("}"));
    EXPECT_TRUE(std::all_of(rtf.cbegin(), rtf.cend(), [](char c) { return c > 0 && c < 0x7f; }));
    // A font with Russian text is marked Cyrillic, and a reader that knows no \u gets its 1251 byte.
    EXPECT_TRUE(rtf.contains("\\fcharset204"));
    EXPECT_TRUE(rtf.contains("\\u1044\\'c4"));        // Д
    EXPECT_TRUE(rtf.contains("\\u233\\'e9"));         // é in a Western font
    EXPECT_TRUE(rtf.contains("\\u8364\\'80"));        // €
    EXPECT_TRUE(rtf.contains("\\u-10179?\\u-8704?")); // 😀, in two halves, each signed
}

TEST(RtfWriter, EmptyDocumentReadsBackEmpty)
{
    QTextDocument document;
    document.setDefaultFont(test::baseFont());
    QTextDocument back;
    RtfReader::read(RtfWriter::write(document), &back);
    EXPECT_EQ(back.blockCount(), 1);
    EXPECT_TRUE(back.toRawText().isEmpty());
}

// Whatever the reader makes of a page, writing it and reading that again changes nothing.
class RtfWriterRewrite : public ::testing::TestWithParam<test::RtfSnippet>
{
};

TEST_P(RtfWriterRewrite, ReadPageWritesBackTheSame)
{
    const test::RtfSnippet& s = GetParam();
    QTextDocument document;
    document.setDefaultFont(test::baseFont());
    RtfReader::read(s.rtf, &document);
    EXPECT_EQ(readBack(RtfWriter::write(document)), markup(document));
}

INSTANTIATE_TEST_SUITE_P(Pages, RtfWriterRewrite, ::testing::ValuesIn(test::rtfSnippets()),
                         [](const auto& info) { return test::testName(info.param.name); });

} // namespace
} // namespace karolix
