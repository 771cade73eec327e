#include "EngineTestSupport.h"

#include "engine/EngineTexts.h"
#include "engine/LangCode.h"
#include "engine/SerialNumber.h"

#include <gtest/gtest.h>

namespace karolix {
namespace {

using test::positions;

// --- The serial number -------------------------------------------------------------------------------------------

struct SerialCase
{
    const char* vin;
    const char* year;
    const char* number;
};

class SerialNumberTest : public ::testing::TestWithParam<SerialCase>
{
};

// One manufacturer knows every identifier below; position 10 gives a year when it can, otherwise a pattern
// lets the class fit without one.
TEST_P(SerialNumberTest, isLeftEmptyForListedIdentifiersWithoutYear)
{
    test::ReferenceBuilder builder;
    builder.manufacturer(1, "Maker").cls(1, 7).cls(1, positions({10}));
    for (const char* wmi : {"WF0", "SFA", "TW2", "UN1", "VS6", "XLC", "YCM", "XTA", "WF1"})
        builder.code(1, 7, wmi);
    builder.code(1, positions({10}), "YEAR").code(1, positions({10}), "*");
    const ReferenceSet reference = builder.build();

    const SerialCase& c = GetParam();
    for (auto lookup : {identify, identifyPlain}) {
        const Outcome outcome = lookup(reference, test::cellsOf(QString::fromUtf8(c.vin)), Options{});
        ASSERT_TRUE(outcome.identified) << c.vin;
        EXPECT_EQ(outcome.result.Year, QString::fromUtf8(c.year));
        EXPECT_EQ(outcome.result.Number, QString::fromUtf8(c.number));
        EXPECT_FALSE(outcome.journal);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Identifiers, SerialNumberTest,
    ::testing::Values(SerialCase{"WF0XXXXXX0A123456", "", ""}, SerialCase{"WF0XXXXXXWA123456", "1998", "123456"},
                      SerialCase{"SFAXXXXXX0A123456", "", ""}, SerialCase{"TW2XXXXXX0A123456", "", ""},
                      SerialCase{"UN1XXXXXX0A123456", "", ""}, SerialCase{"VS6XXXXXX0A123456", "", ""},
                      SerialCase{"XLCXXXXXX0A123456", "", ""}, SerialCase{"YCMXXXXXX0A123456", "", ""},
                      SerialCase{"YCMXXXXXX1A123456", "2001", "123456"}, SerialCase{"XTAXXXXXX0A123456", "", "123456"},
                      SerialCase{"WF1XXXXXX0A123456", "", "123456"}, SerialCase{"XTA21099043456789", "2004", "456789"},
                      SerialCase{"XTAXXXXXX0A12_456", "", "12456"}, SerialCase{"XTAXXXXXX0A", "", ""}));

TEST(SerialNumberList, comparesExactly)
{
    EXPECT_TRUE(isYearlessSerialIdentifier(u"WF0"));
    EXPECT_FALSE(isYearlessSerialIdentifier(u"wf0"));
    EXPECT_FALSE(isYearlessSerialIdentifier(u"WFO"));
    EXPECT_FALSE(isYearlessSerialIdentifier(u"WF"));
    EXPECT_FALSE(isYearlessSerialIdentifier(u""));
}

// --- Warnings, beeps and the journal -----------------------------------------------------------------------------

struct WarningCase
{
    const char* name;
    const char* vin;
    quint16 langCode;
    bool identified;
    int warningBits;
    int beeps;
    bool journal;
    const char* check;
};

void PrintTo(const WarningCase& c, std::ostream* os)
{
    *os << c.name;
}

class WarningsTest : public ::testing::TestWithParam<WarningCase>
{
};

// "111" asks for the check digit and checks positions 4-5; "333" does neither.
TEST_P(WarningsTest, decideBeepsAndJournal)
{
    const ReferenceSet reference = test::ReferenceBuilder()
                                       .manufacturer(1, "Checked")
                                       .manufacturer(2, "Unchecked")
                                       .cls(1, 7)
                                       .cls(1, positions({4, 5}))
                                       .cls(1, positions({9}))
                                       .cls(2, 7)
                                       .code(1, 7, "111")
                                       .code(1, positions({4, 5}), "11")
                                       .code(1, positions({9}), "ZHECK")
                                       .code(2, 7, "333")
                                       .build();
    const WarningCase& c = GetParam();
    for (auto lookup : {identify, identifyPlain}) {
        const Outcome outcome = lookup(reference, test::cellsOf(QString::fromUtf8(c.vin)), Options{c.langCode, false});
        EXPECT_EQ(outcome.identified, c.identified);
        EXPECT_EQ(outcome.warningBits, c.warningBits);
        EXPECT_EQ(outcome.commentRed, (c.warningBits & 1) != 0);
        EXPECT_EQ(outcome.checkRed, (c.warningBits & 2) != 0);
        EXPECT_EQ(outcome.beeps, c.beeps);
        EXPECT_EQ(outcome.journal, c.journal);
        EXPECT_EQ(outcome.result.Check, QString::fromUtf8(c.check));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lookups, WarningsTest,
    ::testing::Values(
        WarningCase{"clean", "11111111111111111", LangCode::Russian, true, 0, 0, false, "Соответствует"},
        WarningCase{"clean_english", "11111111111111111", LangCode::English, true, 0, 0, false, "Ok"},
        WarningCase{"wrong_check_digit", "11111111211111111", LangCode::Russian, true, 2, 1, true,
                    "Знак 2 не соответствует"},
        WarningCase{"wrong_check_digit_english", "11111111211111111", LangCode::English, true, 2, 1, true,
                    "Attention, problem"},
        WarningCase{"mismatch_only", "11122111X11111111", LangCode::Russian, true, 1, 1, true, "Соответствует"},
        WarningCase{"mismatch_and_wrong_check", "11122111211111111", LangCode::Russian, true, 3, 2, true,
                    "Знак 2 не соответствует"},
        WarningCase{"no_check_asked", "33311111211111111", LangCode::Russian, true, 0, 0, false, ""},
        WarningCase{"not_identified", "22211111111111111", LangCode::Russian, false, 0, 1, true, ""},
        WarningCase{"not_identified_english", "22211111111111111", LangCode::English, false, 0, 1, true, ""}),
    [](const ::testing::TestParamInfo<WarningCase>& info) { return std::string(info.param.name); });

TEST(FailedLookupMessage, isRussianOnlyAfterF11)
{
    EXPECT_EQ(failedLookupMessage(LangCode::Russian), QStringLiteral("Автомобиль не идентифицируется"));
    for (quint16 code : {LangCode::None, LangCode::Spanish, LangCode::Portuguese, LangCode::English})
        EXPECT_EQ(failedLookupMessage(code), QStringLiteral("Manufacturer Undefined"));
}

TEST(ClassPositionList, listsPositionsOneToFourteenEachWithABlank)
{
    EXPECT_EQ(ClassPositionList(positions({4, 5, 6})), "4 5 6 ");
    EXPECT_EQ(ClassPositionList(positions({1, 14, 15, 16, 17})), "1 14 ");
    EXPECT_EQ(ClassPositionList(0), "");
    EXPECT_EQ(ClassPositionList(-1), "1 2 3 4 5 6 7 8 9 10 11 12 13 14 ");
}

} // namespace
} // namespace karolix
