#include "store/TablePassword.h"
#include "store/StoreError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace karolix::test {
namespace {

struct PasswordCase
{
    const char* name;
    std::optional<QByteArray> env;  // KAROLIX_TABLE_PASSWORD, nullopt: unset
    std::optional<QByteArray> conf; // karolix.conf contents, nullopt: no file
    QFileDevice::Permissions permissions;
    std::optional<QString> expected; // when no error
    bool refused;                    // the settings file is refused
};

constexpr auto Private = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

class TablePasswordLoad : public ::testing::TestWithParam<PasswordCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        m_savedHome = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8());
        qunsetenv(TablePassword::EnvironmentVariable);
    }
    void TearDown() override
    {
        qputenv("XDG_CONFIG_HOME", m_savedHome);
        qunsetenv(TablePassword::EnvironmentVariable);
    }

    QTemporaryDir m_home;
    QByteArray m_savedHome;
};

TEST_P(TablePasswordLoad, ReadsEnvironmentThenPrivateSettingsFile)
{
    const PasswordCase& c = GetParam();
    if (c.env)
        qputenv(TablePassword::EnvironmentVariable, *c.env);
    const QString path = TablePassword::configFilePath();
    EXPECT_EQ(path, m_home.path() + "/karolix/karolix.conf");
    if (c.conf) {
        ASSERT_TRUE(QDir().mkpath(m_home.path() + "/karolix"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(*c.conf);
        f.close();
        ASSERT_TRUE(f.setPermissions(c.permissions));
    }
    if (c.refused) {
        try {
            TablePassword::load();
            ADD_FAILURE() << "a settings file others can reach was used";
        } catch (const StoreError& e) {
            EXPECT_EQ(e.kind(), StoreError::Kind::Invalid);
            EXPECT_EQ(e.file(), path);
            EXPECT_TRUE(e.message().contains(path));
            EXPECT_TRUE(e.message().contains("chmod 600 " + path)) << e.message().toStdString();
            EXPECT_FALSE(e.message().contains("SECRET"));
        }
    } else {
        EXPECT_EQ(TablePassword::load(), c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, TablePasswordLoad,
    ::testing::Values(PasswordCase{"NothingSet", std::nullopt, std::nullopt, Private, std::nullopt, false},
                      PasswordCase{"EnvironmentWins", QByteArray("ENVPASS"), QByteArray("table-password = FILEPASS\n"),
                                   Private, QString("ENVPASS"), false},
                      PasswordCase{"EmptyEnvironmentMeansPlain", QByteArray(""),
                                   QByteArray("table-password=FILEPASS\n"), Private, QString(""), false},
                      PasswordCase{"PrivateFile", std::nullopt,
                                   QByteArray("# tables\n[General]\nother = 1\ntable-password = ABC123DEF456GHI\n"),
                                   Private, QString("ABC123DEF456GHI"), false},
                      PasswordCase{"FileWithoutTheKey", std::nullopt, QByteArray("other = 1\n"), Private, std::nullopt,
                                   false},
                      PasswordCase{"ReadableByOthers", std::nullopt, QByteArray("table-password = SECRET\n"),
                                   Private | QFileDevice::ReadOther | QFileDevice::ReadGroup, std::nullopt, true},
                      PasswordCase{"WritableByGroup", std::nullopt, QByteArray("table-password = SECRET\n"),
                                   Private | QFileDevice::WriteGroup, std::nullopt, true}),
    [](const ::testing::TestParamInfo<PasswordCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace karolix::test
