#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace karolix {
namespace {

TEST(ReferenceSetBuild, keepsTableOrder)
{
    const ReferenceSet reference = test::ReferenceBuilder()
                                       .manufacturer(5, "echo")
                                       .manufacturer(2, "Delta")
                                       .manufacturer(9, "charlie")
                                       .cls(5, 24)
                                       .cls(5, 7)
                                       .cls(5, std::nullopt)
                                       .cls(5, 24)
                                       .cls(5, -8)
                                       .cls(7, 7) // no such manufacturer: never seen
                                       .code(5, 24, "12")
                                       .code(5, 7, "ABC")
                                       .code(5, 24, "34")
                                       .code(5, 512, "YEAR") // no class with this mask
                                       .code(7, 7, "XYZ")
                                       .build();
    const auto& makers = reference.manufacturers();
    ASSERT_EQ(makers.size(), 3u);
    EXPECT_EQ(makers[0].kod, 2);
    EXPECT_EQ(makers[1].kod, 5);
    EXPECT_EQ(makers[2].kod, 9);
    EXPECT_EQ(reference.order(false), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(reference.order(true), (std::vector<int>{2, 0, 1}));

    const auto& classes = makers[1].classes;
    ASSERT_EQ(classes.size(), 5u);
    EXPECT_EQ(classes[0].mask, std::nullopt); // blank first, then ascending, ties in insertion order
    EXPECT_EQ(classes[1].mask, -8);
    EXPECT_EQ(classes[2].mask, 7);
    EXPECT_EQ(classes[3].mask, 24);
    EXPECT_EQ(classes[4].mask, 24);
    EXPECT_EQ(classes[3].codeGroup, classes[4].codeGroup);
    const auto& shared = reference.codeGroups()[classes[3].codeGroup];
    ASSERT_EQ(shared.size(), 2u);
    EXPECT_EQ(shared[0].main, "12");
    EXPECT_EQ(shared[1].main, "34");
    EXPECT_TRUE(reference.codeGroups()[classes[0].codeGroup].empty());
    EXPECT_TRUE(makers[0].classes.empty());
}

// The walk by name follows Qt's case-insensitive comparison, whatever script the names are in; letters beyond the
// BMP with a case (Deseret) included.
TEST(ReferenceSetBuild, nameOrderIsTheCaseInsensitiveOrderInEveryScript)
{
    const char* const names[] = {"Škoda",   "skoda",  "ŠKODA",  "Ваз",     "ВАЗ",         "ваз-2107",    "Ёлка",
                                 "ЁЛКА",    "елка",   "Straße", "STRASSE", "ızmir",       "Izmir",       "İzmir",
                                 "Ωmega",   "ωmega",  "ΣΊΓΜΑ",  "σίγμα",   "\U00010400x", "\U00010428x", "",
                                 "  space", "9lives", "_under", "Zed",     "zed",         "émile",       "Emile",
                                 "EMILE",   "日産",   "ﬁat",    "FIAT"};
    test::ReferenceBuilder builder;
    int kod = 100;
    for (const char* name : names)
        builder.manufacturer(kod--, QString::fromUtf8(name));
    const ReferenceSet reference = builder.build();
    std::vector<int> expected = reference.order(false);
    std::stable_sort(expected.begin(), expected.end(), [&reference](int a, int b) {
        return reference.manufacturers()[size_t(a)].firma.compare(reference.manufacturers()[size_t(b)].firma,
                                                                  Qt::CaseInsensitive)
               < 0;
    });
    EXPECT_EQ(reference.order(true), expected);
}

TEST(ReferenceSetBuild, nameOrderTiesByKod)
{
    const ReferenceSet reference = test::ReferenceBuilder()
                                       .manufacturer(3, "same")
                                       .manufacturer(1, "SAME")
                                       .manufacturer(2, "Same")
                                       .manufacturer(4, "")
                                       .build();
    EXPECT_EQ(reference.order(true), (std::vector<int>{3, 0, 1, 2}));
}

TEST(ReferenceSetBuild, movedSetStillAnswers)
{
    ReferenceSet built = test::ReferenceBuilder().manufacturer(1, "Maker").cls(1, 7).code(1, 7, "ABC").build();
    ReferenceSet moved = std::move(built);
    EXPECT_TRUE(identify(moved, test::cellsOf("ABC"), Options{}).identified);
}

} // namespace
} // namespace karolix
