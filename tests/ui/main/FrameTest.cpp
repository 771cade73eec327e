#include "FrameTest.h"

#include "store/DataModule.h"
#include "store/Journal.h"
#include "support/CaptionFit.h"
#include "support/CurrentDir.h"
#include "support/TempDatabase.h"
#include "ui/main/AboutBox.h"
#include "ui/main/Frame.h"
#include "ui/main/MainWindow.h"
#include "ui/main/VinPanel.h"
#include "ui/result/DescriptionWindow.h"
#include "widgets/DBEdit.h"
#include "widgets/Messages.h"

#include <QApplication>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace karolix::test {

namespace {

std::vector<JournalEntry> journal(const TempDatabase& dir)
{
    return Journal::open(dir.path(), std::nullopt).entries();
}

QString cellsOf(const JournalEntry& e)
{
    QString s;
    for (const QString& c : e.cells)
        s += c.isEmpty() ? QStringLiteral("_") : c;
    return s;
}

} // namespace

void FrameTest::init()
{
    Messages::clearShown();
}

void FrameTest::startUpOrderAndSplash()
{
    TempDatabase dir(TempDatabase::Everything);
    CurrentDir current(dir.path());
    Frame frame;
    frame.start();

    const QStringList order{"TForm1",       "TForm5", "TForm6",         "TForm2",         "TForm4",
                            "TDataModule1", "TForm3", "TQuickReport11", "TQuickReport12", "TAboutBox"};
    QCOMPARE(frame.trace().created, order);
    QCOMPARE(frame.trace().bar, (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80, 100}));
    QCOMPARE(Messages::shown().size(), size_t(0));

    // Every window exists, none is on screen before the loop runs; the splash is gone.
    for (const char* name : {"TForm1", "TForm5", "TForm6", "TForm2", "TForm4", "TForm3", "TAboutBox"}) {
        QWidget* w = frame.window(QString::fromLatin1(name));
        QVERIFY2(w, name);
        QVERIFY2(!w->isVisible(), name);
    }
    QCOMPARE(frame.window(QStringLiteral("TForm2"))->windowTitle(), QStringLiteral("Ввод данных"));
    for (QWidget* w : QApplication::topLevelWidgets())
        QVERIFY(!(qobject_cast<AboutBox*>(w) && w->isVisible()));

    // The data module readied the main window.
    MainWindow* mw = frame.mainWindow();
    QVERIFY(frame.dataModule()->inputTracking());
    QVERIFY(mw->Panel2->isEnabled());
    QVERIFY(mw->Panel2->isVisibleTo(mw));
    QVERIFY(mw->SpeedButton1->isEnabled());
    QVERIFY(mw->SpeedButton2->isEnabled() && !mw->SpeedButton2->isVisibleTo(mw));
    QVERIFY(mw->SpeedButton3->isEnabled() && !mw->SpeedButton3->isVisibleTo(mw));
    QVERIFY(!mw->Label2->isVisibleTo(mw));
    QVERIFY(!mw->Password->isVisibleTo(mw));
    QVERIFY(!mw->Image1->pixmap().isNull());
    QCOMPARE(mw->Image1->pixmap().size(), QSize(600, 110));

    // Nothing chosen yet: designed texts, empty about caption.
    QCOMPARE(int(mw->langCode()), 1);
    QCOMPARE(mw->SpeedButton1->text(), QStringLiteral("Поиск"));
    QCOMPARE(frame.aboutBox()->windowTitle(), QString());
    QCOMPARE(frame.aboutBox()->Label4->text(), QStringLiteral("Версия 1.07.03.05"));
    QVERIFY(frame.aboutBox()->OKButton->isVisibleTo(frame.aboutBox()));
    QVERIFY(!frame.aboutBox()->ProgressBar1->isVisibleTo(frame.aboutBox()));
}

void FrameTest::startWithoutTables()
{
    TempDatabase dir(TempDatabase::Header);
    CurrentDir current(dir.path());
    {
        Frame frame;
        frame.start();

        QCOMPARE(Messages::shown().size(), size_t(1));
        QCOMPARE(Messages::shown()[0].kind, Messages::Kind::Error);
        QVERIFY2(Messages::shown()[0].text.contains(QStringLiteral("kar_firm.db")),
                 qPrintable(Messages::shown()[0].text));
        // Start-up went on to the end.
        QCOMPARE(frame.trace().created.size(), 10);
        QCOMPARE(frame.trace().bar.back(), 100);

        MainWindow* mw = frame.mainWindow();
        QVERIFY(!mw->Panel2->isEnabled());
        QVERIFY(!mw->Panel2->isVisibleTo(mw));
        QVERIFY(!mw->SpeedButton1->isEnabled());
        // ... and it looks disabled: its caption is not drawn in the enabled blue.
        QVERIFY(mw->SpeedButton1->palette().color(QPalette::Disabled, QPalette::ButtonText)
                != mw->SpeedButton1->palette().color(QPalette::Active, QPalette::ButtonText));
        QVERIFY(!frame.dataModule()->inputTracking());

        // The program can still be closed: the loop ends on close and the run is shut down.
        QTimer::singleShot(0, mw, [mw] { mw->close(); });
        QCOMPARE(frame.run(), 0);
    }
    // No end mark can be written: a second error. The settings are written all the same.
    QCOMPARE(Messages::shown().size(), size_t(2));
    QCOMPARE(dir.read(QStringLiteral("Karo.ini")), QByteArray("[Options]\r\nLang=1\r\n"));
}

void FrameTest::startAndEndMarks()
{
    TempDatabase dir(TempDatabase::Everything);
    CurrentDir current(dir.path());
    const QDate today = QDate::currentDate();
    {
        Frame frame;
        frame.start();
        const auto during = journal(dir);
        QCOMPARE(during.size(), size_t(1));
        QCOMPARE(cellsOf(during[0]), QStringLiteral("BEGIN____________"));
        // A character typed just before the end: stored, and the closing tables raise nothing.
        frame.mainWindow()->Panel2->DBEdit[16]->setText(QStringLiteral("9"));
    }
    const auto after = journal(dir);
    QCOMPARE(after.size(), size_t(2));
    QCOMPARE(cellsOf(after[1]), QStringLiteral("END______________"));
    for (const JournalEntry& e : after) {
        QCOMPARE(e.password, QString());
        QVERIFY(e.date == today.toString(Qt::ISODate) || e.date == QDate::currentDate().toString(Qt::ISODate));
    }
    QCOMPARE(Messages::shown().size(), size_t(0));

    Frame again;
    again.start();
    QCOMPARE(again.mainWindow()->Panel2->DBEdit[16]->text(), QStringLiteral("9"));
}

void FrameTest::missingHeaderKeepsLanguage()
{
    TempDatabase dir(TempDatabase::Tables);
    dir.write(QStringLiteral("Karo.ini"), "[Options]\r\nLang=123\r\n");
    CurrentDir current(dir.path());
    {
        Frame frame;
        frame.start();
        QCOMPARE(Messages::shown().size(), size_t(1));
        QVERIFY2(Messages::shown()[0].text.contains(QStringLiteral("header.jpg")),
                 qPrintable(Messages::shown()[0].text));
        // The stored language was read and applied during start-up all the same.
        QCOMPARE(int(frame.mainWindow()->langCode()), 123);
        QCOMPARE(frame.mainWindow()->SpeedButton1->text(), QStringLiteral("Search"));
        QVERIFY(frame.mainWindow()->Panel2->isEnabled());
    }
    QCOMPARE(dir.read(QStringLiteral("Karo.ini")), QByteArray("[Options]\r\nLang=123\r\n"));
}

void FrameTest::applyLanguage_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("langCode");
    QTest::addColumn<QString>("label2");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("aboutCaption");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("description");

    const QString ru = QStringLiteral("Версия 1.07.03.05");
    const QString en = QStringLiteral("Version 1.07.03.05");
    QTest::newRow("F7") << QList<int>{118} << 118 << "Password"
                        << "Busca"
                        << "About Karolix" << en << "Karolix";
    QTest::newRow("F8") << QList<int>{119} << 119 << "Password"
                        << "Busca"
                        << "About Karolix" << en << "Karolix";
    QTest::newRow("F12") << QList<int>{123} << 123 << "Password"
                         << "Search"
                         << "About Karolix" << en << "Karolix";
    QTest::newRow("F7 then F11") << QList<int>{118, 122} << 122 << "Пароль"
                                 << "Поиск"
                                 << "О программе" << ru << "Karolix";
    QTest::newRow("F12 then F1 and V") << QList<int>{123, 112, 86} << 123 << "Password"
                                       << "Search"
                                       << "About Karolix" << en << "Karolix";
    QTest::newRow("no language key") << QList<int>{112, 86, 0, 1} << 1 << "Введите пароль"
                                     << "Поиск"
                                     << "" << ru << "Описание автомобиля";
}

void FrameTest::applyLanguage()
{
    QFETCH(QList<int>, keys);
    QFETCH(int, langCode);
    QFETCH(QString, label2);
    QFETCH(QString, search);
    QFETCH(QString, aboutCaption);
    QFETCH(QString, version);
    QFETCH(QString, description);

    TempDatabase dir(TempDatabase::Everything);
    CurrentDir current(dir.path());
    {
        Frame frame;
        frame.start();
        for (int k : keys)
            frame.ApplyLanguage(quint16(k));

        MainWindow* mw = frame.mainWindow();
        QCOMPARE(int(mw->langCode()), langCode);
        QCOMPARE(mw->Label2->text(), label2);
        QCOMPARE(mw->SpeedButton1->text(), search);
        QCOMPARE(frame.aboutBox()->windowTitle(), aboutCaption);
        QCOMPARE(frame.aboutBox()->Label4->text(), version);
        QCOMPARE(frame.descriptionWindow()->windowTitle(), description);
        for (const QWidget* window : {static_cast<QWidget*>(mw), static_cast<QWidget*>(frame.aboutBox())}) {
            const QStringList cut = captionsThatDoNotFit(window);
            QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
        }
    }
    // The language in force at the end is the one the next run starts in.
    QCOMPARE(dir.read(QStringLiteral("Karo.ini")), "[Options]\r\nLang=" + QByteArray::number(langCode) + "\r\n");
}

void FrameTest::titleBarButtons_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("offered");
    QTest::addColumn<int>("withheld");
    const int minimise = Qt::WindowMinimizeButtonHint;
    const int maximise = Qt::WindowMaximizeButtonHint;
    const int menu = Qt::WindowSystemMenuHint;
    const int close = Qt::WindowCloseButtonHint;
    // Qt adds the system menu to any window with a close box: the menu is where a window system offers closing.
    QTest::newRow("main window") << "TForm1" << (menu | minimise | close) << maximise;
    QTest::newRow("description window") << "TForm3" << close << (minimise | maximise);
    QTest::newRow("about box") << "TAboutBox" << close << (minimise | maximise);
}

void FrameTest::titleBarButtons()
{
    QFETCH(QString, window);
    QFETCH(int, offered);
    QFETCH(int, withheld);
    TempDatabase dir(TempDatabase::Everything);
    CurrentDir current(dir.path());
    Frame frame;
    frame.start();
    const QWidget* w = window == QLatin1String("TForm1")   ? static_cast<QWidget*>(frame.mainWindow())
                       : window == QLatin1String("TForm3") ? static_cast<QWidget*>(frame.descriptionWindow())
                                                           : static_cast<QWidget*>(frame.aboutBox());
    QCOMPARE(w->objectName(), window);
    const int flags = int(w->windowFlags());
    QCOMPARE(flags & offered, offered);
    QCOMPARE(flags & withheld, 0);
}

void FrameTest::layout_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QRect>("box"); // in the client area of the window (the VIN cells: of Panel2)

    const QString main = QStringLiteral("TForm1");
    const QString about = QStringLiteral("TAboutBox");
    QTest::newRow("TForm1") << main << "" << QRect(0, 0, 604, 379);
    QTest::newRow("Panel1") << main << "Panel1" << QRect(0, 0, 604, 379);
    QTest::newRow("Image1") << main << "Image1" << QRect(2, 2, 600, 110);
    QTest::newRow("Panel2") << main << "Panel2" << QRect(7, 155, 594, 89);
    QTest::newRow("SpeedButton1") << main << "SpeedButton1" << QRect(416, 269, 180, 80);
    QTest::newRow("SpeedButton2") << main << "SpeedButton2" << QRect(196, 269, 214, 80);
    QTest::newRow("SpeedButton3") << main << "SpeedButton3" << QRect(9, 269, 180, 80);
    QTest::newRow("Password") << main << "Password" << QRect(207, 188, 193, 21);
    QTest::newRow("Label1") << main << "Label1" << QRect(6, 120, 592, 16);
    QTest::newRow("Shape1") << main << "Shape1" << QRect(0, 2, 591, 83);
    QTest::newRow("Shape2") << main << "Shape2" << QRect(5, 7, 581, 73);
    QTest::newRow("StaticText1") << main << "StaticText1" << QRect(7, 8, 34, 34);
    QTest::newRow("StaticText17") << main << "StaticText17" << QRect(7 + 34 * 16, 8, 34, 34);
    QTest::newRow("DBEdit1") << main << "DBEdit1" << QRect(6, 43, 35, 37);
    QTest::newRow("DBEdit17") << main << "DBEdit17" << QRect(6 + 34 * 16, 43, 35, 37);
    QTest::newRow("TAboutBox") << about << "" << QRect(0, 0, 312, 226);
    QTest::newRow("ProgramIcon") << about << "ProgramIcon" << QRect(4, 4, 308, 222);
    QTest::newRow("ProductName") << about << "ProductName" << QRect(16, 7, 96, 22);
    QTest::newRow("Label4") << about << "Label4" << QRect(4, 26, 119, 33);
    QTest::newRow("OKButton") << about << "OKButton" << QRect(188, 184, 75, 25);
    QTest::newRow("ProgressBar1") << about << "ProgressBar1" << QRect(27, 189, 263, 16);
}

void FrameTest::layout()
{
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(QRect, box);
    TempDatabase dir(TempDatabase::Everything);
    CurrentDir current(dir.path());
    Frame frame;
    frame.start();
    QWidget* w = frame.window(window);
    QVERIFY(w);
    if (control.isEmpty()) {
        QCOMPARE(w->size(), box.size());
        QCOMPARE(w->minimumSize(), w->maximumSize()); // not resizable
        return;
    }
    auto* c = w->findChild<QWidget*>(control);
    QVERIFY(c);
    QCOMPARE(c->geometry(), box);
}

void FrameTest::focusBackAfterAboutBox()
{
    TempDatabase dir(TempDatabase::Everything);
    CurrentDir current(dir.path());
    Frame frame;
    frame.start();
    MainWindow* mw = frame.mainWindow();
    mw->show();
    mw->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(mw));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(mw->Panel2->DBEdit[0]));

    mw->Panel2->DBEdit[4]->setFocus();
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(mw->Panel2->DBEdit[4]));

    bool wasModal = false;
    QTimer::singleShot(50, [&] {
        AboutBox* box = frame.aboutBox();
        wasModal = box->isVisible() && QApplication::activeModalWidget() == box;
        QTest::mouseClick(box->OKButton, Qt::LeftButton);
    });
    QTest::mouseClick(mw->Image1, Qt::LeftButton, {}, QPoint(300, 50));
    QVERIFY(wasModal);
    QVERIFY(!frame.aboutBox()->isVisible());
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(mw->Panel2->DBEdit[0]));
    mw->hide();
}

void FrameTest::encryptedTablesAskOnce_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("opened");
    QTest::newRow("right password") << false << "K4R0L1XTABLES15" << true;
    QTest::newRow("wrong password") << false << "WRONGPASSWORD99" << false;
    QTest::newRow("cancelled") << true << "" << false;
}

void FrameTest::encryptedTablesAskOnce()
{
    QFETCH(bool, cancel);
    QFETCH(QString, answer);
    QFETCH(bool, opened);

    TempDatabase dir(TempDatabase::Everything, QStringLiteral("K4R0L1XTABLES15"));
    CurrentDir current(dir.path());
    Messages::setNextPassword(cancel ? std::nullopt : std::optional<QString>(answer));
    Frame frame;
    frame.start();

    std::vector<Messages::Kind> kinds;
    for (const auto& m : Messages::shown()) {
        kinds.push_back(m.kind);
        QVERIFY2(answer.isEmpty() || !m.text.contains(answer), "the password is never shown");
    }
    if (opened)
        QCOMPARE(kinds, std::vector<Messages::Kind>{Messages::Kind::Password});
    else
        QCOMPARE(kinds, (std::vector<Messages::Kind>{Messages::Kind::Password, Messages::Kind::Error}));
    QCOMPARE(frame.mainWindow()->Panel2->isEnabled(), opened);
    QCOMPARE(frame.dataModule()->inputTracking(), opened);
    QCOMPARE(frame.trace().created.count(QStringLiteral("TDataModule1")), 1);
}

} // namespace karolix::test
