#include "EngineTestSupport.h"

#include "engine/ModelYear.h"

#include <gtest/gtest.h>

namespace karolix {
namespace {

struct YearCase
{
    const char* matchChars;
    const char* year;       // nullptr: no year
    int currentYear = 2009; // the table's own time: every character has its one year
};

class ModelYearTest : public ::testing::TestWithParam<YearCase>
{
};

TEST_P(ModelYearTest, decodesTheFirstCharacter)
{
    const YearCase& c = GetParam();
    QString modelYearText = QStringLiteral("kept");
    const bool found = DecodeModelYear(QString::fromUtf8(c.matchChars), modelYearText, c.currentYear);
    if (c.year) {
        EXPECT_TRUE(found);
        EXPECT_EQ(modelYearText, QString::fromUtf8(c.year));
    } else {
        EXPECT_FALSE(found);
        EXPECT_EQ(modelYearText, QStringLiteral("kept"));
    }
}

INSTANTIATE_TEST_SUITE_P(Letters, ModelYearTest,
                         ::testing::Values(YearCase{"A", "2010"}, YearCase{"B", "1981"}, YearCase{"H", "1987"},
                                           YearCase{"J", "1988"}, YearCase{"P", "1993"}, YearCase{"R", "1994"},
                                           YearCase{"V", "1997"}, YearCase{"Y", "2000"}, YearCase{"1", "2001"},
                                           YearCase{"9", "2009"}, YearCase{"TX", "1996"}, YearCase{"0", nullptr},
                                           YearCase{"I", nullptr}, YearCase{"O", nullptr}, YearCase{"Q", nullptr},
                                           YearCase{"U", nullptr}, YearCase{"Z", nullptr}, YearCase{"a", nullptr},
                                           YearCase{"t", nullptr}, YearCase{"", nullptr}, YearCase{"XA", "1999"},
                                           YearCase{"ZA", nullptr}));

// The characters come round every 30 years: every year of the cycle up to next year, newest first.
INSTANTIATE_TEST_SUITE_P(Cycles, ModelYearTest,
                         ::testing::Values(YearCase{"F", "2015 / 1985", 2026}, YearCase{"T", "2026 / 1996", 2026},
                                           YearCase{"V", "2027 / 1997", 2026}, YearCase{"W", "1998", 2026},
                                           YearCase{"A", "2010", 2026}, YearCase{"5", "2005", 2026},
                                           YearCase{"B", "2011 / 1981", 2026}, YearCase{"Y", "2000", 2026},
                                           // The turn of a year: next year's models appear.
                                           YearCase{"W", "2028 / 1998", 2027}, YearCase{"B", "1981", 2009},
                                           YearCase{"B", "2011 / 1981", 2010},
                                           YearCase{"B", "2041 / 2011 / 1981", 2040},
                                           // A clock before the table's year still gives the table's year.
                                           YearCase{"A", "2010", 1990}, YearCase{"0", nullptr, 2026}));

// A batch reads many VINs against one calendar year, and the texts of several years are made once for it: asked
// again, and against other years in turn, each answer is still that year's.
TEST(ModelYears, severalYearsReadAgainAndAgainstOtherCalendarYears)
{
    const std::pair<int, const char*> turns[] = {{2010, "2011 / 1981"},        {2010, "2011 / 1981"},
                                                 {2040, "2041 / 2011 / 1981"}, {2009, "1981"},
                                                 {2026, "2011 / 1981"},        {2040, "2041 / 2011 / 1981"}};
    for (const auto& [currentYear, expected] : turns) {
        QString text;
        ASSERT_TRUE(DecodeModelYear(u"B", text, currentYear));
        EXPECT_EQ(text, QString::fromLatin1(expected)) << currentYear;
        text += QStringLiteral(" changed by the caller");
        QString again;
        ASSERT_TRUE(DecodeModelYear(u"BX", again, currentYear));
        EXPECT_EQ(again, QString::fromLatin1(expected)) << currentYear;
    }
}

TEST(ModelYears, asNumbers)
{
    EXPECT_EQ(modelYears(u'F', 2026), QList<int>({2015, 1985}));
    EXPECT_EQ(modelYears(u'W', 2026), QList<int>({1998}));
    EXPECT_EQ(modelYears(u'A', 1990), QList<int>({2010}));
    EXPECT_TRUE(modelYears(u'0', 2026).isEmpty());
}

} // namespace
} // namespace karolix
