#include "EngineTestSupport.h"

#include "engine/ModelYear.h"

#include <gtest/gtest.h>

namespace karolix {
namespace {

struct YearCase
{
    const char* matchChars;
    const char* year; // nullptr: no year
};

class ModelYearTest : public ::testing::TestWithParam<YearCase>
{
};

TEST_P(ModelYearTest, decodesTheFirstCharacter)
{
    const YearCase& c = GetParam();
    QString modelYearText = QStringLiteral("kept");
    const bool found = DecodeModelYear(QString::fromUtf8(c.matchChars), modelYearText);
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

} // namespace
} // namespace karolix
