#include "EngineTestSupport.h"

#include "engine/LangCode.h"

#include <gtest/gtest.h>

namespace karolix {
namespace {

using test::positions;

// Every scenario runs through the plain walk and the shipped engine; they must agree.
Outcome lookUp(const ReferenceSet& reference, const QString& vin, quint16 langCode = LangCode::Russian,
               bool sortByName = false)
{
    const Options options{langCode, sortByName};
    const Outcome plain = identifyPlain(reference, test::cellsOf(vin), options);
    EXPECT_EQ(identify(reference, test::cellsOf(vin), options), plain) << "VIN " << vin.toStdString();
    return plain;
}

// Kod 1 "Bravo": identifier ABC, model at positions 4-5, year at 10. Kod 2 "alpha": identifier ABC, nothing else.
// By Kod, Bravo comes first; by name, ignoring case, alpha does.
class TwoMakers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_reference = test::ReferenceBuilder()
                          .manufacturer(2, "alpha")
                          .manufacturer(1, "Bravo")
                          .cls(1, 7)
                          .cls(1, positions({4, 5}))
                          .cls(1, positions({10}))
                          .cls(2, 7)
                          .code(1, 7, "ABC", "NLand A\nFAlpha works\nC alpha")
                          .code(1, positions({4, 5}), "12", "MModel 12\n112")
                          .code(1, positions({4, 5}), "1*", "MModel 1x")
                          .code(1, positions({10}), "YEAR")
                          .code(2, 7, "ABC", "NLand B")
                          .build();
    }
    ReferenceSet m_reference;
};

TEST_F(TwoMakers, firstInKodOrderAccepts)
{
    const Outcome outcome = lookUp(m_reference, "ABC12000010123456");
    ASSERT_TRUE(outcome.identified);
    EXPECT_EQ(outcome.manufacturer, 0);
    EXPECT_EQ(outcome.result.Nation, "Land A");
    EXPECT_EQ(outcome.result.Factory, "Alpha works");
    EXPECT_EQ(outcome.result.Model, "Model 12");
    EXPECT_EQ(outcome.result.Year, "2001");
    EXPECT_EQ(outcome.result.Number, "123456");
    EXPECT_EQ(outcome.result.P[1], 12);
    EXPECT_EQ(outcome.result.Comment, QStringList{" alpha"});
    EXPECT_EQ(outcome.stop, (WalkPosition{0, 2, 0}));
    EXPECT_FALSE(outcome.journal);
    EXPECT_EQ(outcome.beeps, 0);
}

TEST_F(TwoMakers, sortingByNameIgnoresCaseAndCanChangeTheAnswer)
{
    const Outcome outcome = lookUp(m_reference, "ABC12000010123456", LangCode::Russian, true);
    ASSERT_TRUE(outcome.identified);
    EXPECT_EQ(outcome.manufacturer, 1);
    EXPECT_EQ(outcome.result.Nation, "Land B");
    EXPECT_EQ(outcome.result.Model, "");
    EXPECT_EQ(outcome.stop, (WalkPosition{1, 0, 0}));
}

TEST_F(TwoMakers, failingModelClassAfterIdentifierWritesMismatchLine)
{
    const Outcome outcome = lookUp(m_reference, "ABC99000010123456");
    ASSERT_TRUE(outcome.identified);
    EXPECT_EQ(outcome.manufacturer, 0);
    EXPECT_EQ(outcome.result.Comment,
              (QStringList{" alpha", QStringLiteral("Код 99 в позиции(ях) 4 5  не соответствует.")}));
    EXPECT_EQ(outcome.mismatchLines, 1);
    EXPECT_TRUE(outcome.commentRed);
    EXPECT_EQ(outcome.warningBits, 1);
    EXPECT_TRUE(outcome.journal);
    EXPECT_EQ(outcome.beeps, 1);
    EXPECT_EQ(outcome.result.Year, "2001");
}

TEST_F(TwoMakers, unknownIdentifierFailsOnTheLastManufacturer)
{
    const Outcome outcome = lookUp(m_reference, "ABD12000010123456");
    EXPECT_FALSE(outcome.identified);
    EXPECT_FALSE(outcome.manufacturer.has_value());
    EXPECT_EQ(outcome.result, ResultRecord());
    EXPECT_EQ(outcome.stop, (WalkPosition{1, 0, 0}));
    EXPECT_TRUE(outcome.journal);
    EXPECT_EQ(outcome.beeps, 1);
    EXPECT_EQ(outcome.warningBits, 0);
}

TEST_F(TwoMakers, failureByNameEndsOnTheLastByName)
{
    const Outcome outcome = lookUp(m_reference, "ABD12000010123456", LangCode::Russian, true);
    EXPECT_FALSE(outcome.identified);
    EXPECT_EQ(outcome.stop, (WalkPosition{0, 0, 0}));
}

struct MismatchCase
{
    quint16 langCode;
    const char* line;
};

class MismatchLineTest : public ::testing::TestWithParam<MismatchCase>
{
};

TEST_P(MismatchLineTest, namesCharactersAndPositionsInRussianOnly)
{
    const ReferenceSet reference = test::ReferenceBuilder()
                                       .manufacturer(1, "Maker")
                                       .cls(1, 7)
                                       .cls(1, positions({4, 5, 6}))
                                       .code(1, 7, "WMI")
                                       .code(1, positions({4, 5, 6}), "ABC")
                                       .build();
    const Outcome outcome = lookUp(reference, "WMIXYZ", GetParam().langCode);
    ASSERT_TRUE(outcome.identified);
    EXPECT_EQ(outcome.result.Comment, QStringList{QString::fromUtf8(GetParam().line)});
}

INSTANTIATE_TEST_SUITE_P(
    Languages, MismatchLineTest,
    ::testing::Values(MismatchCase{LangCode::Russian, "Код XYZ в позиции(ях) 4 5 6  не соответствует."},
                      MismatchCase{LangCode::None, "Код XYZ в позиции(ях) 4 5 6  не соответствует."},
                      MismatchCase{LangCode::English, "Attention, problem."},
                      MismatchCase{LangCode::Spanish, "Atención, problemas."},
                      MismatchCase{LangCode::Portuguese, "Atenção, problemas."}));

// One manufacturer, classes given as (mask, codes); the VIN decides.
struct WalkCase
{
    const char* name;
    std::vector<std::pair<std::optional<qint32>, QStringList>> classes;
    QString vin;
    bool identified;
    QStringList comment;
    WalkPosition stop;
};

void PrintTo(const WalkCase& c, std::ostream* os)
{
    *os << c.name;
}

class IdentifierFlagsTest : public ::testing::TestWithParam<WalkCase>
{
};

TEST_P(IdentifierFlagsTest, decideWhetherAFailingClassRejectsOrReports)
{
    const WalkCase& c = GetParam();
    test::ReferenceBuilder builder;
    builder.manufacturer(1, "Maker");
    for (const auto& [mask, codes] : c.classes) {
        builder.cls(1, mask);
        for (const QString& code : codes)
            builder.code(1, mask, code);
    }
    const Outcome outcome = lookUp(builder.build(), c.vin);
    EXPECT_EQ(outcome.identified, c.identified);
    EXPECT_EQ(outcome.result.Comment, c.comment);
    EXPECT_EQ(outcome.mismatchLines, c.comment.size());
    EXPECT_EQ(outcome.stop, c.stop);
}

const QString mismatch45 = QStringLiteral("Код 99 в позиции(ях) 4 5  не соответствует.");

INSTANTIATE_TEST_SUITE_P(
    Flags, IdentifierFlagsTest,
    ::testing::Values(
        WalkCase{
            "identifier_then_failure_reports", {{7, {"ABC"}}, {24, {"12"}}}, "ABC99", true, {mismatch45}, {0, 1, 0}},
        WalkCase{"identifier_itself_fails", {{7, {"ABC"}}, {24, {"12"}}}, "ABD12", false, {}, {0, 0, 0}},
        WalkCase{"identifier_split_in_three",
                 {{1, {"A"}}, {2, {"B"}}, {4, {"C"}}, {24, {"12"}}},
                 "ABC99",
                 true,
                 {mismatch45},
                 {0, 3, 0}},
        WalkCase{"position_3_missing_rejects", {{3, {"AB"}}, {24, {"12"}}}, "ABC99", false, {}, {0, 1, 0}},
        WalkCase{"position_3_missing_but_all_fit", {{3, {"AB"}}, {24, {"12"}}}, "ABC12", true, {}, {0, 1, 0}},
        WalkCase{
            "class_mixing_1_and_4_fails_before_1_passed", {{6, {"BC"}}, {9, {"A1"}}}, "ABC2", false, {}, {0, 1, 0}},
        WalkCase{"class_mixing_1_and_4_fits", {{6, {"BC"}}, {9, {"A1"}}}, "ABC1", true, {}, {0, 1, 0}},
        WalkCase{"three_failures_three_lines_in_class_order",
                 {{7, {"ABC"}}, {24, {"12", "34"}}, {64, {"Z"}}, {positions({14, 15, 16, 17}), {"0000"}}},
                 "ABC99_7______1234",
                 true,
                 {mismatch45, QStringLiteral("Код 7 в позиции(ях) 7  не соответствует."),
                  QStringLiteral("Код 1234 в позиции(ях) 14  не соответствует.")},
                 {0, 3, 0}},
        WalkCase{"empty_cell_shortens_matchchars",
                 {{7, {"ABC"}}, {positions({4, 5, 6}), {"13", "1*"}}},
                 "ABC1_3",
                 true,
                 {},
                 {0, 1, 0}},
        WalkCase{"class_without_codes_fails_and_reports",
                 {{7, {"ABC"}}, {24, {}}},
                 "ABC12",
                 true,
                 {QStringLiteral("Код 12 в позиции(ях) 4 5  не соответствует.")},
                 {0, 1, -1}},
        WalkCase{"class_without_codes_first_rejects", {{7, {}}, {24, {"12"}}}, "ABC12", false, {}, {0, 0, -1}},
        WalkCase{"blank_mask_first_rejects", {{std::nullopt, {"ABC"}}, {7, {"ABC"}}}, "ABC12", false, {}, {0, 0, 0}},
        WalkCase{"mask_zero_is_a_class_without_positions", {{0, {""}}, {7, {"ABC"}}}, "ABC12", true, {}, {0, 1, 0}},
        WalkCase{"mask_zero_failing_first_rejects", {{0, {"X"}}, {7, {"ABC"}}}, "ABC12", false, {}, {0, 0, 0}},
        WalkCase{"no_classes", {}, "ABC12", false, {}, {0, -1, -1}},
        WalkCase{"failing_codes_leave_cursor_on_last", {{7, {"XXX", "YYY", "Z*Z"}}}, "ABC", false, {}, {0, 0, 2}},
        WalkCase{"high_bits_gathered_not_listed",
                 {{7, {"ABC"}}, {positions({13, 15, 17}), {"XXX"}}},
                 "ABC_________ABCDE",
                 true,
                 {QStringLiteral("Код ACE в позиции(ях) 13  не соответствует.")},
                 {0, 1, 0}}),
    [](const ::testing::TestParamInfo<WalkCase>& info) { return std::string(info.param.name); });

TEST(SharedCodeGroup, twoClassesWithOneMaskShareTheirCodes)
{
    const ReferenceSet reference = test::ReferenceBuilder()
                                       .manufacturer(1, "Maker")
                                       .cls(1, 7)
                                       .cls(1, 24)
                                       .cls(1, 24)
                                       .code(1, 7, "ABC")
                                       .code(1, 24, "12", "CModel line")
                                       .build();
    const Outcome outcome = lookUp(reference, "ABC12");
    ASSERT_TRUE(outcome.identified);
    // The same code applied twice appends its comment twice.
    EXPECT_EQ(outcome.result.Comment, (QStringList{"Model line", "Model line"}));
    EXPECT_EQ(outcome.stop, (WalkPosition{0, 2, 0}));
}

TEST(EmptyReference, failsWithoutCursors)
{
    const ReferenceSet reference;
    const Outcome outcome = lookUp(reference, "ABC12");
    EXPECT_FALSE(outcome.identified);
    EXPECT_EQ(outcome.stop, WalkPosition());
    EXPECT_TRUE(outcome.journal);
    EXPECT_EQ(outcome.beeps, 1);
}

TEST(ManyManufacturers, laterManufacturerStartsFromAnEmptiedRecord)
{
    // Kod 1 writes Nation and Comment, then its identifier class (after a mask-0 class) fails.
    const ReferenceSet reference = test::ReferenceBuilder()
                                       .manufacturer(1, "First")
                                       .manufacturer(2, "Second")
                                       .cls(1, 0)
                                       .cls(1, 7)
                                       .cls(2, 7)
                                       .code(1, 0, "", "NLeft over\nCleft over\n15")
                                       .code(1, 7, "XYZ")
                                       .code(2, 7, "ABC", "FSecond works")
                                       .build();
    const Outcome outcome = lookUp(reference, "ABC12");
    ASSERT_TRUE(outcome.identified);
    EXPECT_EQ(outcome.manufacturer, 1);
    ResultRecord expected;
    expected.Factory = "Second works";
    EXPECT_EQ(outcome.result, expected);
}

TEST(LongCells, takeThePlainWalkAndStillAgree)
{
    const ReferenceSet reference =
        test::ReferenceBuilder().manufacturer(1, "Maker").cls(1, 7).code(1, 7, "AXYBC").build();
    Cells cells = test::cellsOf("ABC");
    cells[1] = "XYB";
    const Outcome plain = identifyPlain(reference, cells, Options{});
    EXPECT_TRUE(plain.identified);
    EXPECT_EQ(identify(reference, cells, Options{}), plain);
}

TEST(LongCells, gatherBeyondTheUsualLength)
{
    // Seventeen cells of three characters: MatchChars of 51 characters, of which the mismatch line names all.
    Cells cells;
    for (QString& cell : cells)
        cell = QStringLiteral("ABC");
    const QString all = QStringLiteral("ABC").repeated(17);
    const ReferenceSet reference = test::ReferenceBuilder()
                                       .manufacturer(1, "Maker")
                                       .cls(1, 7)
                                       .cls(1, 0x1FFFF)
                                       .code(1, 7, "ABCABCABC")
                                       .code(1, 0x1FFFF, all.left(50) + "X")
                                       .build();
    const Outcome plain = identifyPlain(reference, cells, Options{});
    ASSERT_TRUE(plain.identified);
    EXPECT_EQ(plain.result.Comment,
              QStringList{QStringLiteral("Код ") + all
                          + QStringLiteral(" в позиции(ях) 1 2 3 4 5 6 7 8 9 10 11 12 13 14  не соответствует.")});
    EXPECT_EQ(plain.result.Number, QStringLiteral("ABC").repeated(6));
    EXPECT_EQ(identify(reference, cells, Options{}), plain);
}

} // namespace
} // namespace karolix
