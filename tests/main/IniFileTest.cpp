#include "IniFileTest.h"

#include "support/CurrentDir.h"
#include "support/TempDatabase.h"
#include "store/IniFile.h"
#include "main/MainWindow.h"
#include "widgets/Messages.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace karolix::test {

void IniFileTest::readAndWriteBack_data()
{
    QTest::addColumn<QByteArray>("before"); // null: no file
    QTest::addColumn<int>("read");
    QTest::addColumn<int>("chosen"); // the code in force at exit; 0: as read
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("missing file") << QByteArray() << 1 << 0 << QByteArray("[Options]\r\nLang=1\r\n");
    QTest::newRow("empty file") << QByteArray("") << 1 << 0 << QByteArray("[Options]\r\nLang=1\r\n");
    QTest::newRow("missing key") << QByteArray("[Options]\r\nWidth=5\r\n") << 1 << 123
                                 << QByteArray("[Options]\r\nWidth=5\r\nLang=123\r\n");
    QTest::newRow("missing section") << QByteArray("[Window]\nTop=10\n") << 1 << 0
                                     << QByteArray("[Window]\nTop=10\n\n[Options]\nLang=1\n");
    QTest::newRow("letters") << QByteArray("[Options]\r\nLang=abc\r\n") << 1 << 0
                             << QByteArray("[Options]\r\nLang=1\r\n");
    QTest::newRow("digits then letters") << QByteArray("[Options]\r\nLang=12x\r\n") << 1 << 0
                                         << QByteArray("[Options]\r\nLang=1\r\n");
    QTest::newRow("123") << QByteArray("[Options]\r\nLang=123\r\n") << 123 << 0
                         << QByteArray("[Options]\r\nLang=123\r\n");
    QTest::newRow("123 then F7") << QByteArray("[Options]\r\nLang=123\r\n") << 123 << 118
                                 << QByteArray("[Options]\r\nLang=118\r\n");
    QTest::newRow("low 16 bits") << QByteArray("[Options]\r\nLang=65659\r\n") << 123 << 0
                                 << QByteArray("[Options]\r\nLang=123\r\n");
    QTest::newRow("negative") << QByteArray("[Options]\r\nLang=-1\r\n") << 65535 << 0
                              << QByteArray("[Options]\r\nLang=65535\r\n");
    QTest::newRow("other sections kept")
        << QByteArray("; made by hand\r\n[Before]\r\nLang=7\r\n[options]\r\n lang = 122 \r\nB=2\r\n\r\n[After]\r\n"
                      "Lang=8\r\n")
        << 122 << 119
        << QByteArray("; made by hand\r\n[Before]\r\nLang=7\r\n[options]\r\nLang=119\r\nB=2\r\n\r\n[After]\r\n"
                      "Lang=8\r\n");
    QTest::newRow("no line end at the end")
        << QByteArray("[Options]\nLang=118") << 118 << 0 << QByteArray("[Options]\nLang=118");
}

void IniFileTest::readAndWriteBack()
{
    QFETCH(QByteArray, before);
    QFETCH(int, read);
    QFETCH(int, chosen);
    QFETCH(QByteArray, after);

    TempDatabase dir(TempDatabase::Header);
    if (!before.isNull())
        dir.write(QStringLiteral("Karo.ini"), before);
    CurrentDir current(dir.path());
    Messages::clearShown();

    MainWindow window;
    QCOMPARE(int(window.langCode()), read);
    if (chosen)
        window.setLangCode(quint16(chosen));
    window.FormDestroy();

    QCOMPARE(dir.read(QStringLiteral("Karo.ini")), after);
    QCOMPARE(Messages::shown().size(), size_t(0));
}

void IniFileTest::failedWriteKeepsOldFile()
{
    // A directory where the file should be: the write fails, is reported naming the file, and nothing else breaks.
    TempDatabase dir(TempDatabase::Empty);
    IniFile ini(dir.file(QStringLiteral("Karo.ini")));
    QVERIFY(ini.load(nullptr));
    ini.setValue(QStringLiteral("Options"), QStringLiteral("Lang"), QStringLiteral("1"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Karo.ini")));
    QString error;
    QVERIFY(!ini.save(&error));
    QVERIFY2(error.contains(QStringLiteral("Karo.ini")), qPrintable(error));
}

} // namespace karolix::test
