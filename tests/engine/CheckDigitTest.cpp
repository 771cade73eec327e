/*
 * Checks VerifyCheckDigit and checkCharacterValue. Each parameter row turns a VIN string into
 * cells with test::cellsOf, passes a language code and compares both the pass flag and the verdict
 * text. The cases show that letters count the same in either case, while the ninth cell is
 * compared exactly: 'X' passes but 'x' fails. An empty cell counts 0 and still produces a verdict.
 */
#include "EngineTestSupport.h"

#include "engine/CheckDigit.h"
#include "engine/LangCode.h"

#include <gtest/gtest.h>

namespace karolix {
namespace {

struct CheckCase
{
    // Strings shorter than 17 characters also leave their trailing cells empty.
    const char* vin; // '_' is an empty cell
    // Chooses the wording of the verdict. In these rows, None gives the same text as Russian.
    quint16 langCode;
    bool right;
    // Exact expected text. The Russian failure text repeats the ninth cell, so an empty ninth cell
    // leaves two adjacent blanks.
    const char* text;
};

class CheckDigitTest : public ::testing::TestWithParam<CheckCase>
{
};

TEST_P(CheckDigitTest, writesTheVerdict)
{
    const CheckCase& c = GetParam();
    // The cells are built fresh for each row, so one row's empty cells cannot carry over into the
    // next.
    const CheckVerdict verdict = VerifyCheckDigit(test::cellsOf(QString::fromUtf8(c.vin)), c.langCode);
    EXPECT_EQ(verdict.right, c.right);
    EXPECT_EQ(verdict.text, QString::fromUtf8(c.text));
}

INSTANTIATE_TEST_SUITE_P(
    Verdicts, CheckDigitTest,
    ::testing::Values(CheckCase{"11111111111111111", LangCode::Russian, true, "Соответствует"},
                      CheckCase{"11111111111111111", LangCode::None, true, "Соответствует"},
                      CheckCase{"11111111111111111", LangCode::English, true, "Ok"},
                      CheckCase{"11111111111111111", LangCode::Spanish, true, "Ok"},
                      CheckCase{"11111111111111111", LangCode::Portuguese, true, "Ok"},
                      CheckCase{"11111111211111111", LangCode::Russian, false, "Знак 2 не соответствует"},
                      CheckCase{"11111111211111111", LangCode::English, false, "Attention, problem"},
                      CheckCase{"11111111211111111", LangCode::Spanish, false, "Atención, problemas"},
                      CheckCase{"11111111211111111", LangCode::Portuguese, false, "Atenção, problemas"},
                      CheckCase{"91111111X11111111", LangCode::Russian, true, "Соответствует"},
                      CheckCase{"91111111x11111111", LangCode::Russian, false, "Знак x не соответствует"},
                      CheckCase{"91111111011111111", LangCode::Russian, false, "Знак 0 не соответствует"},
                      // Published examples of the North American computation.
                      CheckCase{"1M8GDM9AXKP042788", LangCode::English, true, "Ok"},
                      CheckCase{"1HGCM82633A004352", LangCode::English, true, "Ok"},
                      CheckCase{"1hgcm82633a004352", LangCode::English, true, "Ok"},
                      CheckCase{"1HGCM82643A004352", LangCode::Russian, false, "Знак 4 не соответствует"},
                      // Cells without a value count 0 and a verdict is still written.
                      CheckCase{"________0________", LangCode::Russian, true, "Соответствует"},
                      CheckCase{"11111111_11111111", LangCode::Russian, false, "Знак  не соответствует"},
                      CheckCase{"I1111111111111111", LangCode::English, false, "Attention, problem"},
                      CheckCase{"-_______0________", LangCode::English, true, "Ok"}));

TEST(CheckDigitValues, smallLettersCountAsCapitalsAndOthersZero)
{
    // Small and capital forms of every Latin letter must score the same. This is why the
    // lower-case VIN row passes like its capital twin.
    for (char16_t c = u'A'; c <= u'Z'; ++c)
        EXPECT_EQ(checkCharacterValue(QChar(c)), checkCharacterValue(QChar(char16_t(c - u'A' + u'a'))));
    EXPECT_EQ(checkCharacterValue(u'P'), 7);
    EXPECT_EQ(checkCharacterValue(u'R'), 9);
    EXPECT_EQ(checkCharacterValue(u'Z'), 9);
    // I, O, Q and any non-Latin letter score 0, the same as an empty cell.
    EXPECT_EQ(checkCharacterValue(u'I'), 0);
    EXPECT_EQ(checkCharacterValue(u'O'), 0);
    EXPECT_EQ(checkCharacterValue(u'Q'), 0);
    EXPECT_EQ(checkCharacterValue(QChar(u'Ж')), 0);
}

} // namespace
} // namespace karolix
