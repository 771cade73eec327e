#include "support/TempDatabase.h"

#include "engine/LangCode.h"
#include "store/IniFile.h"

#include <QDir>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace karolix::test {
namespace {

// Karo.ini as the program reads it at the start and writes it back at the end of a run.
struct LangCase
{
    const char* name;
    std::optional<QByteArray> before; // nullopt: no file
    int read;
    int chosen; // the code in force at the end; 0: as read
    QByteArray after;
};

class IniFileLang : public ::testing::TestWithParam<LangCase>
{
};

TEST_P(IniFileLang, ReadsTheCodeAndWritesItBackLeavingTheRestAsItWas)
{
    const LangCase& c = GetParam();
    const TempDatabase dir(TempDatabase::Empty);
    const QString path = dir.file(QStringLiteral("Karo.ini"));
    if (c.before)
        dir.write(QStringLiteral("Karo.ini"), *c.before);

    QString error;
    IniFile atStart(path);
    ASSERT_TRUE(atStart.load(&error)) << error.toStdString();
    const quint16 read =
        IniFile::toLangCode(atStart.value(QStringLiteral("Options"), QStringLiteral("Lang")), LangCode::None);
    EXPECT_EQ(int(read), c.read);

    // The file is read again at the end, so whatever else it holds by then is kept.
    IniFile atEnd(path);
    ASSERT_TRUE(atEnd.load(&error)) << error.toStdString();
    atEnd.setValue(QStringLiteral("Options"), QStringLiteral("Lang"), QString::number(c.chosen ? c.chosen : read));
    ASSERT_TRUE(atEnd.save(&error)) << error.toStdString();
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();

    EXPECT_EQ(dir.read(QStringLiteral("Karo.ini")), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Files, IniFileLang,
    ::testing::Values(
        LangCase{"MissingFile", std::nullopt, 1, 0, "[Options]\r\nLang=1\r\n"},
        LangCase{"EmptyFile", QByteArray(""), 1, 0, "[Options]\r\nLang=1\r\n"},
        LangCase{"MissingKey", QByteArray("[Options]\r\nWidth=5\r\n"), 1, 123, "[Options]\r\nWidth=5\r\nLang=123\r\n"},
        LangCase{"MissingSection", QByteArray("[Window]\nTop=10\n"), 1, 0, "[Window]\nTop=10\n\n[Options]\nLang=1\n"},
        LangCase{"Letters", QByteArray("[Options]\r\nLang=abc\r\n"), 1, 0, "[Options]\r\nLang=1\r\n"},
        LangCase{"DigitsThenLetters", QByteArray("[Options]\r\nLang=12x\r\n"), 1, 0, "[Options]\r\nLang=1\r\n"},
        LangCase{"Code123", QByteArray("[Options]\r\nLang=123\r\n"), 123, 0, "[Options]\r\nLang=123\r\n"},
        LangCase{"Code123ThenF7", QByteArray("[Options]\r\nLang=123\r\n"), 123, 118, "[Options]\r\nLang=118\r\n"},
        LangCase{"Low16Bits", QByteArray("[Options]\r\nLang=65659\r\n"), 123, 0, "[Options]\r\nLang=123\r\n"},
        LangCase{"Negative", QByteArray("[Options]\r\nLang=-1\r\n"), 65535, 0, "[Options]\r\nLang=65535\r\n"},
        LangCase{"OtherSectionsKept",
                 QByteArray("; made by hand\r\n[Before]\r\nLang=7\r\n[options]\r\n lang = 122 \r\nB=2\r\n\r\n"
                            "[After]\r\nLang=8\r\n"),
                 122, 119,
                 "; made by hand\r\n[Before]\r\nLang=7\r\n[options]\r\nLang=119\r\nB=2\r\n\r\n[After]\r\nLang=8\r\n"},
        LangCase{"NoLineEndAtTheEnd", QByteArray("[Options]\nLang=118"), 118, 0, "[Options]\nLang=118"}),
    [](const ::testing::TestParamInfo<LangCase>& info) { return std::string(info.param.name); });

TEST(IniFileSave, AFailedWriteIsReportedNamingTheFile)
{
    // A directory where the file should be: the write fails, is reported naming the file, and nothing else breaks.
    const TempDatabase dir(TempDatabase::Empty);
    IniFile ini(dir.file(QStringLiteral("Karo.ini")));
    ASSERT_TRUE(ini.load(nullptr));
    ini.setValue(QStringLiteral("Options"), QStringLiteral("Lang"), QStringLiteral("1"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Karo.ini")));
    QString error;
    EXPECT_FALSE(ini.save(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("Karo.ini"))) << error.toStdString();
}

} // namespace
} // namespace karolix::test
