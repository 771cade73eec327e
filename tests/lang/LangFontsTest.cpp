#include "lang/LangFonts.h"
#include "engine/LangCode.h"

#include <gtest/gtest.h>

#include <ostream>

namespace karolix {
namespace {

struct FontCase
{
    quint16 code;
    std::optional<QString> face;
    std::optional<Charset> charset;
};

std::ostream& operator<<(std::ostream& out, const FontCase& c)
{
    return out << "code " << c.code;
}

class LangFontsByCode : public ::testing::TestWithParam<FontCase>
{
};

TEST_P(LangFontsByCode, FaceAndCharset)
{
    const FontCase& c = GetParam();
    EXPECT_EQ(LangFonts::face(c.code), c.face);
    EXPECT_EQ(LangFonts::charset(c.code), c.charset);
}

// English and every non-language code leave fonts as they are: after F7 then F12 the labels stay Arial.
INSTANTIATE_TEST_SUITE_P(
    Languages, LangFontsByCode,
    ::testing::Values(FontCase{LangCode::Spanish, QStringLiteral("Arial"), Charset::Western},
                      FontCase{LangCode::Portuguese, QStringLiteral("Arial"), Charset::Western},
                      FontCase{LangCode::Russian, QStringLiteral("MS Sans Serif"), Charset::Default},
                      FontCase{LangCode::English, std::nullopt, std::nullopt},
                      FontCase{LangCode::None, std::nullopt, std::nullopt}, FontCase{112, std::nullopt, std::nullopt}));

TEST(LangFonts, FaceGroupIsTheEightLabelsWithWesternLetters)
{
    const QList<FontTarget> group = LangFonts::faceGroup();
    ASSERT_EQ(group.size(), 8);
    for (const FontTarget& target : group) {
        EXPECT_EQ(target.window, LangWindow::DescriptionWindow);
    }
    // Label2, Label3 and Label7 keep their face in every language.
    for (const char16_t* kept : {u"Label2", u"Label3", u"Label7"}) {
        EXPECT_FALSE(group.contains(FontTarget{LangWindow::DescriptionWindow, kept}));
    }
    EXPECT_TRUE(group.contains(FontTarget{LangWindow::DescriptionWindow, u"Label11"}));
}

TEST(LangFonts, CharsetGroupSpansWindowAndBothReports)
{
    const QList<FontTarget> group = LangFonts::charsetGroup();
    EXPECT_EQ(group.size(), 25);
    EXPECT_EQ(group.count(FontTarget{LangWindow::DescriptionReport, u"QRDBText27"}), 1);
    EXPECT_EQ(group.count(FontTarget{LangWindow::MarkingReport, u"QRLabel10"}), 1);
    // Buttons whose Spanish and Portuguese texts are plain ASCII keep their character set.
    EXPECT_FALSE(group.contains(FontTarget{LangWindow::DescriptionWindow, u"SpeedButton3"}));
    EXPECT_FALSE(group.contains(FontTarget{LangWindow::DescriptionWindow, u"SpeedButton12"}));
}

} // namespace
} // namespace karolix
