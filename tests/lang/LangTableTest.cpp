#include "lang/LangTable.h"
#include "engine/LangCode.h"

#include <gtest/gtest.h>

#include <QString>

#include <ostream>

namespace karolix {
namespace {

struct TextCase
{
    LangWindow window;
    const char16_t* control;
    quint16 code;
    const char* expected;
};

std::ostream& operator<<(std::ostream& out, const TextCase& c)
{
    return out << LangTable::windowName(c.window).toStdString() << "."
               << QStringView(c.control).toString().toStdString() << "@" << c.code;
}

class LangTableText : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(LangTableText, GivesTheListedText)
{
    const TextCase& c = GetParam();
    const std::optional<QString> text = LangTable::text(c.window, c.control, c.code);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->toStdString(), c.expected);
}

using W = LangWindow;

// Spot checks across every window and language, chosen where the languages differ most: accented letters,
// texts that one language shares and another does not, and the designed texts that stand before a choice.
INSTANTIATE_TEST_SUITE_P(
    Languages, LangTableText,
    ::testing::Values(
        TextCase{W::MainWindow, u"Label2", LangCode::None, "Введите пароль"},
        TextCase{W::MainWindow, u"Label2", LangCode::Russian, "Пароль"},
        TextCase{W::MainWindow, u"SpeedButton1", LangCode::Spanish, "Busca"},
        TextCase{W::MainWindow, u"SpeedButton1", LangCode::English, "Search"},
        TextCase{W::AboutBox, u"Caption", LangCode::None, ""},
        TextCase{W::AboutBox, u"Caption", LangCode::Russian, "О программе"},
        TextCase{W::AboutBox, u"Label4", LangCode::Portuguese, "Version 1.07.03.05"},
        TextCase{W::DescriptionWindow, u"Caption", LangCode::None, "Описание автомобиля"},
        TextCase{W::DescriptionWindow, u"Caption", LangCode::Russian, "Karolix"},
        TextCase{W::DescriptionWindow, u"Caption", LangCode::English, "Karolix"},
        TextCase{W::DescriptionWindow, u"Label1", LangCode::Spanish, "País de fabricación"},
        TextCase{W::DescriptionWindow, u"Label1", LangCode::Portuguese, "País de fabricação"},
        TextCase{W::DescriptionWindow, u"Label6", LangCode::Portuguese, "Tipo de carroçaria"},
        TextCase{W::DescriptionWindow, u"Label10", LangCode::English, "Sequential number"},
        TextCase{W::DescriptionWindow, u"SpeedButton4", LangCode::Spanish, "Caracteristicas tecnicas"},
        TextCase{W::DescriptionWindow, u"SpeedButton4", LangCode::Portuguese, "Características técnicas"},
        TextCase{W::DescriptionWindow, u"SpeedButton10", LangCode::Portuguese, "Número de motor-exemplo da marcação"},
        TextCase{W::DescriptionWindow, u"CheckBox1", LangCode::English, "On all screen"},
        TextCase{W::DescriptionWindow, u"CheckBox1", LangCode::None, "На весь экран"},
        TextCase{W::DescriptionReport, u"ReportTitle", LangCode::Russian, "Печать сведений об автомобиле"},
        TextCase{W::DescriptionReport, u"ReportTitle", LangCode::Spanish, "Print"},
        TextCase{W::DescriptionReport, u"QRLabel5", LangCode::Spanish, "Modelo"},
        TextCase{W::DescriptionReport, u"QRLabel7", LangCode::English, "Assemble plant"},
        TextCase{W::MarkingReport, u"QRLabel5", LangCode::English, "VIN plate"},
        TextCase{W::MarkingReport, u"QRLabel7", LangCode::Portuguese, "Número de motor - exemplo da marcação"},
        TextCase{W::MarkingReport, u"QRLabel10", LangCode::Spanish, "Numero de motor - localización"},
        TextCase{W::Product, u"ProductTitle", LangCode::Russian, "Karolix (Версия 1.07.03.05)"},
        TextCase{W::Product, u"ProductTitle", LangCode::English, "Karolix (Version 1.07.03.05)"}));

// Spaces at the ends are part of the captions; a trimmed copy would shift the button texts.
INSTANTIATE_TEST_SUITE_P(
    EdgeSpaces, LangTableText,
    ::testing::Values(
        TextCase{W::DescriptionWindow, u"SpeedButton5", LangCode::Russian, "Расположение VIN "},
        TextCase{W::DescriptionWindow, u"SpeedButton5", LangCode::English, "VIN stamp location"},
        TextCase{W::DescriptionWindow, u"SpeedButton9", LangCode::None, "Номер двигателя - расположение "},
        TextCase{W::DescriptionWindow, u"SpeedButton11", LangCode::Spanish, " Información complementaria "},
        TextCase{W::DescriptionWindow, u"SpeedButton12", LangCode::English, " Engine "},
        TextCase{W::DescriptionWindow, u"SpeedButton12", LangCode::Portuguese, " Motores "},
        TextCase{W::DescriptionReport, u"QRLabel2", LangCode::English, " - description of car"},
        TextCase{W::MarkingReport, u"QRLabel2", LangCode::None, " - маркировочные обозначения автомобиля"}));

TEST(LangTable, UnknownCodesGiveNothing)
{
    // Every key reaches the table, so anything but the four language codes and "none chosen" must miss.
    for (const quint16 code : {quint16(0), quint16(27), quint16(112), quint16(120), quint16(121), quint16(124),
                               quint16('V'), quint16(0xFFFF)}) {
        for (const W window :
             {W::MainWindow, W::AboutBox, W::DescriptionWindow, W::DescriptionReport, W::MarkingReport, W::Product}) {
            for (const QString& control : LangTable::controls(window)) {
                EXPECT_FALSE(LangTable::text(window, control, code).has_value())
                    << control.toStdString() << " @" << code;
            }
            EXPECT_FALSE(LangTable::subtitlePrinted(window, code).has_value());
        }
    }
}

TEST(LangTable, UnknownControlsGiveNothing)
{
    EXPECT_FALSE(LangTable::text(W::DescriptionWindow, u"Label12", LangCode::English).has_value());
    EXPECT_FALSE(LangTable::text(W::DescriptionWindow, u"label1", LangCode::English).has_value());
    // The report headings "KAROLIX" are never translated.
    EXPECT_FALSE(LangTable::text(W::DescriptionReport, u"QRLabel3", LangCode::English).has_value());
    // Controls are looked up in their own window only.
    EXPECT_FALSE(LangTable::text(W::MainWindow, u"CheckBox1", LangCode::English).has_value());
}

TEST(LangTable, EveryControlHasEveryLanguage)
{
    for (const W window :
         {W::MainWindow, W::AboutBox, W::DescriptionWindow, W::DescriptionReport, W::MarkingReport, W::Product}) {
        const QStringList controls = LangTable::controls(window);
        EXPECT_FALSE(controls.isEmpty());
        for (const QString& control : controls) {
            for (const quint16 code :
                 {LangCode::None, LangCode::Spanish, LangCode::Portuguese, LangCode::Russian, LangCode::English}) {
                EXPECT_TRUE(LangTable::text(window, control, code).has_value())
                    << control.toStdString() << " @" << code;
            }
        }
    }
}

TEST(LangTable, DescriptionWindowCoversAllItsTexts)
{
    QStringList expected{QStringLiteral("Caption"), QStringLiteral("CheckBox1")};
    for (int i = 1; i <= 11; ++i) {
        expected << QStringLiteral("Label%1").arg(i);
    }
    for (int i = 1; i <= 12; ++i) {
        expected << QStringLiteral("SpeedButton%1").arg(i);
    }
    QStringList actual = LangTable::controls(W::DescriptionWindow);
    actual.sort();
    expected.sort();
    EXPECT_EQ(actual, expected);
}

struct SubtitleCase
{
    quint16 code;
    bool printed;
};

class LangTableSubtitle : public ::testing::TestWithParam<SubtitleCase>
{
};

TEST_P(LangTableSubtitle, PrintedOnlyWhereTheTextFitsTheLanguage)
{
    const SubtitleCase& c = GetParam();
    EXPECT_EQ(LangTable::subtitlePrinted(W::DescriptionReport, c.code), c.printed);
    EXPECT_EQ(LangTable::subtitlePrinted(W::MarkingReport, c.code), c.printed);
    EXPECT_FALSE(LangTable::subtitlePrinted(W::DescriptionWindow, c.code).has_value());
}

INSTANTIATE_TEST_SUITE_P(Languages, LangTableSubtitle,
                         ::testing::Values(SubtitleCase{LangCode::None, true}, SubtitleCase{LangCode::Russian, true},
                                           SubtitleCase{LangCode::Spanish, false},
                                           SubtitleCase{LangCode::Portuguese, false},
                                           SubtitleCase{LangCode::English, true}));

} // namespace
} // namespace karolix
