#include "text/RtfReader.h"
#include "text/DocumentMarkup.h"
#include "text/RtfSnippets.h"

#include <QElapsedTimer>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <ostream>

namespace karolix {
namespace {

using test::markup;

struct ReadCase
{
    const char* name;
    QByteArray bytes;
    const char* markup; // UTF-8
    bool damaged = false;
};

std::ostream& operator<<(std::ostream& out, const ReadCase& c)
{
    return out << c.name;
}

template <qsizetype N> QByteArray withNul(const char (&bytes)[N])
{
    return QByteArray(bytes, N - 1);
}

struct Read
{
    RtfReadResult result;
    QString markup;
};

Read readIntoNewDocument(const QByteArray& bytes)
{
    QTextDocument document;
    document.setDefaultFont(test::baseFont());
    Read read;
    read.result = RtfReader::read(bytes, &document);
    read.markup = markup(document);
    return read;
}

// --- Pages as word processors write them -----------------------------------------------------------------

class RtfReaderSnippets : public ::testing::TestWithParam<test::RtfSnippet>
{
};

TEST_P(RtfReaderSnippets, ReadsTextAndLook)
{
    const test::RtfSnippet& s = GetParam();
    const Read read = readIntoNewDocument(s.rtf);
    EXPECT_TRUE(read.result.rich);
    EXPECT_FALSE(read.result.damaged);
    EXPECT_EQ(read.markup, QString::fromUtf8(s.markup));
}

INSTANTIATE_TEST_SUITE_P(Pages, RtfReaderSnippets, ::testing::ValuesIn(test::rtfSnippets()),
                         [](const auto& info) { return test::testName(info.param.name); });

TEST(RtfReader, ReplacesWhatTheDocumentHeld)
{
    QTextDocument document;
    document.setDefaultFont(test::baseFont());
    document.setPlainText(QStringLiteral("old text\nold paragraph"));
    RtfReader::read(R"({\rtf1 new})", &document);
    EXPECT_EQ(markup(document), QStringLiteral("new"));
}

// --- Plain text ------------------------------------------------------------------------------------------

class RtfReaderPlainText : public ::testing::TestWithParam<ReadCase>
{
};

TEST_P(RtfReaderPlainText, ShowsTheTextAsItIs)
{
    const ReadCase& c = GetParam();
    const Read read = readIntoNewDocument(c.bytes);
    EXPECT_FALSE(read.result.rich);
    EXPECT_FALSE(read.result.damaged);
    EXPECT_EQ(read.markup, QString::fromUtf8(c.markup));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, RtfReaderPlainText,
    ::testing::Values(ReadCase{"empty", "", ""},
                      ReadCase{"line ends of every kind", "one\r\ntwo\rthree\nfour", "one\ntwo\nthree\nfour"},
                      ReadCase{"UTF-8 Cyrillic", "Двигатель ВАЗ-2106", "Двигатель ВАЗ-2106"},
                      ReadCase{"Windows-1251 bytes", "\xc4\xe2\xe8\xe3\xe0\xf2\xe5\xeb\xfc", "Двигатель"},
                      ReadCase{"RTF further in", "see {\\rtf1 \\b x}", "see {\\rtf1 \\b x}"},
                      ReadCase{"RTF in capitals is not RTF", "{\\RTF1 x}", "{\\RTF1 x}"},
                      ReadCase{"braces and backslashes", "a {b} \\c\\", "a {b} \\c\\"}),
    [](const auto& info) { return test::testName(info.param.name); });

// --- Broken pages ----------------------------------------------------------------------------------------

QByteArray repeated(const char* piece, int times)
{
    return QByteArray(piece).repeated(times);
}

class RtfReaderBroken : public ::testing::TestWithParam<ReadCase>
{
};

TEST_P(RtfReaderBroken, KeepsWhatItCanReadInBoundedTime)
{
    const ReadCase& c = GetParam();
    QElapsedTimer timer;
    timer.start();
    const Read read = readIntoNewDocument(c.bytes);
    // Linear work on a few hundred kilobytes; a loop or a quadratic walk would take far longer.
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_TRUE(read.result.rich);
    EXPECT_EQ(read.result.damaged, c.damaged);
    EXPECT_EQ(read.markup, QString::fromUtf8(c.markup));
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, RtfReaderBroken,
    ::testing::Values(
        ReadCase{"braces never closed", R"({\rtf1 {\b abc)", "[b]abc", true},
        ReadCase{"stray closing braces", R"({\rtf1 one}} two})", "one two", true},
        ReadCase{"text after the end", R"({\rtf1 one} two)", "one two", true},
        ReadCase{"line end and NUL after the end", withNul("{\\rtf1 one}\r\n\0"), "one", false},
        ReadCase{"huge \\u either way", R"({\rtf1 a\u99999999999?b\u-99999999999?c})", "a?b?c", true},
        ReadCase{"huge \\fs and \\uc", R"({\rtf1\fs99999999999 a\fs999999 b\uc99999999999\u1044?c})", "a[1638]bДc",
                 true},
        ReadCase{"\\u out of Unicode", R"({\rtf1 a\u1114112?b})", "a?b", false},
        ReadCase{"cut-off \\'h at the end", R"({\rtf1 ab\'c)", "ab", true},
        ReadCase{"cut-off \\' at the end", R"({\rtf1 ab\')", "ab", true},
        ReadCase{"\\' without hex digits", R"({\rtf1 a\'zzb})", "azzb", true},
        ReadCase{"lone backslash at the end", R"({\rtf1 ab\)", "ab", true},
        ReadCase{"100,000 nested groups", "{\\rtf1 " + repeated("{\\b ", 100000) + "x" + repeated("}", 100000) + " y}",
                 "[b]x[] y", false},
        ReadCase{"100,000 groups never closed", "{\\rtf1 x" + repeated("{", 100000) + "{\\i deep", "x[i]deep", true},
        ReadCase{"binary data longer than the page", R"({\rtf1 a{\pict\bin999999999 xx}b})", "a", true},
        ReadCase{"words and numbers 10,000 long",
                 "{\\rtf1 a\\" + repeated("x", 10000) + " b\\fs" + repeated("9", 10000) + " c}", "abc", true},
        ReadCase{"control bytes in the text", withNul("{\\rtf1 a\0b\\'07c\\u7?d\\u13?e}"), "abcde", false}),
    [](const auto& info) { return test::testName(info.param.name); });

} // namespace
} // namespace karolix
