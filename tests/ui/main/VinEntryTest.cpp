#include "VinEntryTest.h"

#include "RunningFrame.h"
#include "store/DataModule.h"
#include "store/Dataset.h"
#include "store/Journal.h"
#include "ui/main/MainWindow.h"
#include "ui/main/VinPanel.h"
#include "widgets/Beeper.h"
#include "widgets/DBEdit.h"
#include "widgets/Messages.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>

namespace karolix::test {

namespace {
const QString kEmpty = QStringLiteral("_________________");
}

void VinEntryTest::netEffect_data()
{
    QTest::addColumn<QString>("before"); // the cells, '_' empty
    QTest::addColumn<int>("start");      // cell index with the focus
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("focus");
    QTest::addColumn<int>("searches");

    const QString seven5 = QStringLiteral("_____7___________");
    const QString seven16 = QStringLiteral("________________7");
    QTest::newRow("whole VIN, automatic search") << kEmpty << 0 << "xta21099043456789"
                                                 << "XTA21099043456789" << 0 << 1;
    QTest::newRow("Russian layout") << kEmpty << 0 << "чеФ"
                                    << "XTA______________" << 3 << 0;
    QTest::newRow("Ukrainian i on the S key") << kEmpty << 0 << "і"
                                              << "S________________" << 1 << 0;
    QTest::newRow("Cyrillic kept, capitals") << kEmpty << 0 << "жхб5ъ"
                                             << "ЖХБ5Ъ____________" << 5 << 0;
    QTest::newRow("Latin refused, cell holds 7") << seven5 << 5 << "IiOoQq " << seven5 << 5 << 0;
    QTest::newRow("Cyrillic refused, cell holds 7") << seven5 << 5 << "ШщЙ" << seven5 << 5 << 0;
    QTest::newRow("refused in cell 17") << seven16 << 16 << "q" << seven16 << 16 << 0;
    QTest::newRow("refused in cell 1") << QStringLiteral("7________________") << 0 << "o"
                                       << QStringLiteral("7________________") << 0 << 0;
    QTest::newRow("refused, empty cell") << kEmpty << 3 << "i" << kEmpty << 3 << 0;
    QTest::newRow("accepted in cell 17") << kEmpty << 16 << "7" << seven16 << 0 << 1;
    QTest::newRow("backspace in cell 17") << seven16 << 16 << "\b" << kEmpty << 0 << 1;
    QTest::newRow("backspace, empty cell 17") << kEmpty << 16 << "\b" << kEmpty << 0 << 0;
    QTest::newRow("backspace mid-way") << seven5 << 5 << "\b" << kEmpty << 6 << 0;
    QTest::newRow("enter") << seven5 << 5 << "\r" << seven5 << 6 << 0;
    QTest::newRow("escape in cell 17") << seven16 << 16 << "\x1b" << seven16 << 0 << 0;
    QTest::newRow("typed over") << seven5 << 5 << "8"
                                << "_____8___________" << 6 << 0;
    QTest::newRow("refused then accepted") << seven5 << 5 << "o9"
                                           << "_____9___________" << 6 << 0;
}

void VinEntryTest::netEffect()
{
    QFETCH(QString, before);
    QFETCH(int, start);
    QFETCH(QString, keys);
    QFETCH(QString, after);
    QFETCH(int, focus);
    QFETCH(int, searches);

    RunningFrame run;
    run.setCells(before);
    run.window().Panel2->focusCell(start);
    QCOMPARE(run.focusedCell(), start);

    run.type(keys);
    QTest::qWait(120); // the automatic search runs 40 ms after the seventeenth cell

    QCOMPARE(run.cellsShown(), after);
    QCOMPARE(run.cellsStored(), after);
    QCOMPARE(run.focusedCell(), focus);
    QCOMPARE(run.failureMessages(), searches);
    QCOMPARE(Journal::open(run.dir().path(), std::nullopt).entries().size(), size_t(1 + searches));
    if (!run.window().Panel2->keyAccepted()) {
        // A refused key leaves the refused cell's content selected, ready to be typed over.
        auto* cell = run.window().Panel2->DBEdit[size_t(focus)];
        QCOMPARE(cell->selectedText(), cell->text());
    }
}

void VinEntryTest::arrows_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("focus");
    QTest::newRow("right") << 4 << int(Qt::Key_Right) << 5;
    QTest::newRow("right in 17") << 16 << int(Qt::Key_Right) << 0;
    QTest::newRow("left") << 4 << int(Qt::Key_Left) << 3;
    QTest::newRow("left in 1") << 0 << int(Qt::Key_Left) << 16;
    QTest::newRow("up") << 4 << int(Qt::Key_Up) << 4;
    QTest::newRow("down") << 4 << int(Qt::Key_Down) << 4;
    QTest::newRow("home") << 4 << int(Qt::Key_Home) << 4;
    QTest::newRow("end") << 4 << int(Qt::Key_End) << 4;
}

void VinEntryTest::arrows()
{
    QFETCH(int, start);
    QFETCH(int, key);
    QFETCH(int, focus);
    RunningFrame run;
    run.setCells(QStringLiteral("ABCDEFGH123456789"));
    run.window().Panel2->focusCell(start);
    run.key(key);
    QCOMPARE(run.focusedCell(), focus);
    if (focus != start)
        QCOMPARE(run.window().Panel2->DBEdit[size_t(focus)]->selectedText(),
                 run.window().Panel2->DBEdit[size_t(focus)]->text());
    QCOMPARE(run.failureMessages(), 0);
}

void VinEntryTest::clickSelectsWholeCell()
{
    RunningFrame run;
    run.setCells(QStringLiteral("ABCDEFGH123456789"));
    for (int index : {0, 6, 16}) {
        auto* cell = run.window().Panel2->DBEdit[size_t(index)];
        QTest::mouseClick(cell, Qt::LeftButton, {}, cell->rect().center());
        QCOMPARE(run.focusedCell(), index);
        QCOMPARE(cell->selectedText(), cell->text());
    }
    // The next character replaces the content.
    run.window().Panel2->DBEdit[6]->deselect();
    QTest::mouseClick(run.window().Panel2->DBEdit[6], Qt::LeftButton, {},
                      run.window().Panel2->DBEdit[6]->rect().center());
    run.type(QStringLiteral("z"));
    QCOMPARE(run.cellsStored(), QStringLiteral("ABCDEFZH123456789"));
}

void VinEntryTest::pasteIsTypedThroughTheChain_data()
{
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("after"); // the stored cells, '_' empty
    QTest::addColumn<int>("searches");

    QTest::newRow("copied VIN with its line break") << "xta21099043456789\n" << 0 << "XTA21099043456789" << 1;
    QTest::newRow("Russian layout, a refused O dropped") << " чеф2O1 " << 0 << "XTA21____________" << 0;
    QTest::newRow("into the middle") << "99" << 5 << "_____99__________" << 0;
}

void VinEntryTest::pasteIsTypedThroughTheChain()
{
    QFETCH(QString, clipboard);
    QFETCH(int, start);
    QFETCH(QString, after);
    QFETCH(int, searches);

    RunningFrame run;
    run.window().Panel2->focusCell(start);
    QGuiApplication::clipboard()->setText(clipboard);
    QWidget* cell = QApplication::focusWidget();
    QTest::sendKeyEvent(QTest::Press, cell, Qt::Key_V, QString(), Qt::ControlModifier);
    QTest::sendKeyEvent(QTest::Release, QApplication::focusWidget(), Qt::Key_V, QString(), Qt::ControlModifier);
    QTest::qWait(120);
    QCOMPARE(run.cellsStored(), after);
    QCOMPARE(run.failureMessages(), searches);
}

void VinEntryTest::deleteAfterCell17SearchesAgain()
{
    RunningFrame run;
    run.setCells(QStringLiteral("ABCDEFGH12345678_"));
    run.window().Panel2->focusCell(16);
    run.type(QStringLiteral("9"));
    QTRY_COMPARE(run.failureMessages(), 1);

    // Delete produces no character: LastKeyCell is still the seventeenth cell, so emptying a cell searches again.
    run.window().Panel2->focusCell(3);
    run.key(Qt::Key_Delete);
    QTest::qWait(120);
    QCOMPARE(run.cellsStored(), QStringLiteral("ABC_EFGH123456789"));
    QCOMPARE(run.failureMessages(), 2);
}

void VinEntryTest::keysThatTypeNothing_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("after");

    QTest::newRow("Delete empties the selected cell")
        << int(Qt::Key_Delete) << int(Qt::NoModifier) << "AB8DE_GH123456789";
    QTest::newRow("Ctrl+A selects") << int(Qt::Key_A) << int(Qt::ControlModifier) << "AB8DEFGH123456789";
    QTest::newRow("Insert") << int(Qt::Key_Insert) << int(Qt::NoModifier) << "AB8DEFGH123456789";
}

// Keys that type no character (X11 still gives some of them a control code as text) reach the cell's own editing
// and leave the chain's state and the focus alone.
void VinEntryTest::keysThatTypeNothing()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, after);

    RunningFrame run;
    run.setCells(QStringLiteral("ABCDEFGH123456789"));
    run.window().Panel2->focusCell(2);
    run.type(QStringLiteral("8"));
    run.window().Panel2->focusCell(5);

    run.key(key, Qt::KeyboardModifiers(modifiers));
    QTest::qWait(80);

    QCOMPARE(run.cellsStored(), after);
    QCOMPARE(run.focusedCell(), 5);
    QCOMPARE(run.window().Panel2->lastKeyCell(), 2);
    QVERIFY(run.window().Panel2->keyAccepted());
    QCOMPARE(run.failureMessages(), 0);
}

void VinEntryTest::characterAfterHomeOrEnd_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Home") << int(Qt::Key_Home);
    QTest::newRow("End") << int(Qt::Key_End);
}

// The caret moved off the selection in a full cell: the typed character still takes the cell's place.
void VinEntryTest::characterAfterHomeOrEnd()
{
    QFETCH(int, key);
    RunningFrame run;
    run.setCells(QStringLiteral("ABCDEFGH123456789"));
    run.window().Panel2->focusCell(5);
    run.key(key);
    QCOMPARE(run.window().Panel2->DBEdit[5]->selectedText(), QString());

    run.type(QStringLiteral("z"));

    QCOMPARE(run.cellsStored(), QStringLiteral("ABCDEZGH123456789"));
    QCOMPARE(run.cellsShown(), QStringLiteral("ABCDEZGH123456789"));
    QCOMPARE(run.focusedCell(), 6);
}

namespace {

// Takes the activation from every window when a key reaches the given widget, as a window system does when a
// modal box has closed and the main window is not yet active again. Installed after the main window's filter, so it
// sees each step of the key's way first.
class ActivationThief : public QObject
{
public:
    explicit ActivationThief(QObject* at) : m_at(at) { qApp->installEventFilter(this); }
    ~ActivationThief() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_at && event->type() == QEvent::KeyPress)
            QApplication::setActiveWindow(nullptr);
        return false;
    }

private:
    QObject* m_at;
};

} // namespace

// F1 in a cell searches; the key then travels on up to the window. If the focus is empty on the way (X11 while the
// failure box or the description window closes), the window must not take it for a second key.
void VinEntryTest::f1SearchesOnceWhileTheFocusIsAway()
{
    RunningFrame run;
    run.setCells(QStringLiteral("ZZZ21099043456789"));
    run.window().Panel2->focusCell(5);
    ActivationThief thief(run.window().Panel2);

    run.key(Qt::Key_F1);
    QTest::qWait(50);

    QCOMPARE(run.failureMessages(), 1);
    QCOMPARE(Journal::open(run.dir().path(), std::nullopt).entries().size(), size_t(2)); // the start mark and one
}

void VinEntryTest::storedVinLoadsQuietly()
{
    TempDatabase dir(TempDatabase::Everything);
    {
        CurrentDir current(dir.path());
        Frame frame;
        frame.start();
        frame.dataModule()->table(TableId::Input)->edit();
        frame.dataModule()->table(TableId::Input)->setField(QStringLiteral("C17"), QStringLiteral("9"));
        frame.dataModule()->table(TableId::Input)->post();
    }
    CurrentDir current(dir.path());
    Messages::clearShown();
    Frame frame;
    frame.start();
    QCOMPARE(frame.mainWindow()->Panel2->DBEdit[16]->text(), QStringLiteral("9"));
    QVERIFY(!frame.mainWindow()->Timer3->isActive());
    QTest::qWait(80);
    QCOMPARE(Messages::shown().size(), size_t(0));
    QCOMPARE(frame.mainWindow()->focusWidget(), nullptr);
}

void VinEntryTest::f1WithPanelHiddenDoesNothing()
{
    RunningFrame run(TempDatabase::Header);
    QCOMPARE(Messages::shown().size(), size_t(1)); // the tables could not be opened
    const int beeps = Beeper::count();
    run.key(Qt::Key_F1);
    QTest::qWait(50);
    QCOMPARE(Messages::shown().size(), size_t(1));
    QCOMPARE(Beeper::count(), beeps);
}

void VinEntryTest::f1InCellSearches()
{
    RunningFrame run;
    run.setCells(QStringLiteral("XTA21099043456789"));
    run.window().Panel2->focusCell(5);
    const int beeps = Beeper::count();
    run.key(Qt::Key_F1);
    QCOMPARE(run.failureMessages(), 1);
    QCOMPARE(Beeper::count(), beeps + 1);
    QCOMPARE(run.cellsStored(), QStringLiteral("XTA21099043456789"));
    QCOMPARE(run.focusedCell(), 0);
}

} // namespace karolix::test
