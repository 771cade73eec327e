// Section 10: the password cells and their bars. What is typed reaches the file only as its hash, is shown only
// masked, is saved by moving away or by the refresh command, and the filter of the first search hides every
// password.
#include "support/TempDatabase.h"

#include "store/DataModule.h"
#include "store/Dataset.h"
#include "store/PasswordHash.h"
#include "store/Sqlite.h"
#include "ui/editors/PasswordsSection.h"
#include "widgets/DBCtrlGrid.h"
#include "widgets/DBNavigator.h"
#include "widgets/Messages.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

namespace karolix {

using test::TempDatabase;

namespace {

void addPasswords(const TempDatabase& dir, const QStringList& stored)
{
    Database db = dir.rawConnection(16);
    for (const QString& p : stored) {
        Statement insert(db, QStringLiteral("INSERT INTO passwords (Password) VALUES (?)"));
        if (p.isEmpty())
            insert.bindNull(1);
        else
            insert.bind(1, p);
        insert.run();
    }
}

QStringList storedPasswords(const TempDatabase& dir)
{
    Database db = dir.rawConnection(16);
    Statement read(db, QStringLiteral("SELECT Password FROM passwords ORDER BY rowid"));
    QStringList all;
    while (read.step())
        all << read.text(0);
    return all;
}

// Every file of the directory, in every encoding a text could be written in, is free of `secret`.
bool nowhereInTheClear(const TempDatabase& dir, const QString& secret)
{
    const QByteArray utf8 = secret.toUtf8();
    const QByteArray utf16(reinterpret_cast<const char*>(secret.utf16()), secret.size() * 2);
    const QMap<QString, QByteArray> files = dir.files();
    for (auto it = files.begin(); it != files.end(); ++it)
        if (it.value().contains(utf8) || it.value().contains(utf16))
            return false;
    return true;
}

struct Editor
{
    TempDatabase dir;
    std::unique_ptr<DataModule> module;
    std::unique_ptr<PasswordsSection> section;

    explicit Editor(const QStringList& stored = {})
    {
        addPasswords(dir, stored);
        module = dir.startModule();
        section = std::make_unique<PasswordsSection>(*module);
        section->show();
    }
    Dataset* passwords() const { return module->table(TableId::Passwords); }
    DBCtrlGrid* grid() const { return section->DBCtrlGrid1; }
    QLineEdit* edit() const { return section->DBCtrlGrid1->editBox(); }
    // Key by key, as a keyboard types it; any letter, not only those QTest spells.
    void type(const QString& text) const
    {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(edit(), &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(edit(), &release);
        }
    }
};

} // namespace

class PasswordsSectionTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Messages::setBoxesShown(false); }
    void init() { Messages::clearShown(); }

    void layout()
    {
        Editor e;
        PasswordsSection& s = *e.section;
        QCOMPARE(s.size(), QSize(510, 144));
        QCOMPARE(s.Label10->text(), QStringLiteral("10. Пароли"));
        QCOMPARE(s.Label10->width(), 97);
        QVERIFY(s.Label10->alignment() & Qt::AlignHCenter);
        QCOMPARE(s.DBCtrlGrid1->size(), QSize(408, 138));
        QCOMPARE(e.edit()->objectName(), QStringLiteral("DBEdit11"));
        QCOMPARE(e.edit()->size(), QSize(98, 21));
        QCOMPARE(DBCtrlGrid::cellRect(5), QRect(98, 23, 98, 23));

        using B = DBNavigator::Button;
        const struct
        {
            DBNavigator* bar;
            QList<B> shown;
            QStringList hints;
        } bars[] = {
            {s.DBNavigator11,
             {B::First, B::Prior, B::Insert},
             {QStringLiteral("Первая запись"), QStringLiteral("Предыдущая запись"), QStringLiteral("Новая запись")}},
            {s.DBNavigator12,
             {B::Next, B::Last, B::Delete},
             {QStringLiteral("Следующая запись"), QStringLiteral("Последняя запись"),
              QStringLiteral("Удалить запись")}},
            {s.DBNavigator13, {B::Refresh}, {QStringLiteral("Запомнить изменения")}},
        };
        for (const auto& bar : bars) {
            QCOMPARE(bar.bar->size(), QSize(78, 22));
            QStringList hints;
            for (int b = 0; b < DBNavigator::ButtonCount; ++b) {
                const bool shown = bar.bar->button(B(b))->isVisibleTo(bar.bar);
                QCOMPARE(shown, bar.shown.contains(B(b)));
                if (shown)
                    hints << bar.bar->button(B(b))->toolTip();
            }
            QCOMPARE(hints, bar.hints);
        }
    }

    // Typed text is saved as its hash by each of the ways a record is left, and by nothing else in the clear.
    void typedPasswordIsStoredAsItsHash_data()
    {
        QTest::addColumn<int>("saveBy");
        QTest::newRow("refresh") << 0;
        QTest::newRow("next record") << 1;
        QTest::newRow("click on another cell") << 2;
    }

    void typedPasswordIsStoredAsItsHash()
    {
        QFETCH(int, saveBy);
        const QString secret = QStringLiteral("Tiger-Пароль-7");
        Editor e({PasswordHash::hash(QStringLiteral("old")), PasswordHash::hash(QStringLiteral("other"))});
        e.grid()->editBox()->setFocus();
        e.edit()->selectAll();
        e.type(secret);
        QCOMPARE(e.passwords()->state(), Dataset::State::Edit);
        // Not even the edit buffer holds what was typed.
        QVERIFY(e.passwords()->value(QStringLiteral("Password")).toString() != secret);
        switch (saveBy) {
        case 0:
            e.section->DBNavigator13->run(DBNavigator::Button::Refresh);
            break;
        case 1:
            e.section->DBNavigator12->run(DBNavigator::Button::Next);
            break;
        default:
            QTest::mouseClick(e.grid(), Qt::LeftButton, {}, DBCtrlGrid::cellRect(1).center());
            break;
        }
        QCOMPARE(e.passwords()->state(), Dataset::State::Browse);
        const QStringList stored = storedPasswords(e.dir);
        QCOMPARE(stored.size(), 2);
        QVERIFY(PasswordHash::isHash(stored[0]));
        QVERIFY(PasswordHash::matches(secret, stored[0]));
        QVERIFY(PasswordHash::matches(QStringLiteral("other"), stored[1]));
        QVERIFY(nowhereInTheClear(e.dir, secret));
        QCOMPARE(errorsShown(), 0);
    }

    void cellsShowOnlyMasks()
    {
        Editor e({PasswordHash::hash(QStringLiteral("first")), QString(), PasswordHash::hash(QStringLiteral("3"))});
        const QString fixed(DBCtrlGrid::StoredMaskLength, QLatin1Char('*'));
        QCOMPARE(e.grid()->cellRecordCount(), 3);
        // A stored hash shows as the fixed row, an empty password as nothing, a cell past the end as nothing.
        QCOMPARE(e.grid()->cellText(0), fixed);
        QCOMPARE(e.grid()->cellText(1), QString());
        QCOMPARE(e.grid()->cellText(2), fixed);
        QCOMPARE(e.grid()->cellText(3), QString());
        QCOMPARE(e.edit()->echoMode(), QLineEdit::Password);
        QCOMPARE(e.edit()->displayText(), fixed);
        QVERIFY(!PasswordHash::isHash(e.edit()->text()));

        // Typing replaces the stored password, wherever the caret stands; the cell shows one "*" a character.
        e.edit()->setFocus();
        e.edit()->deselect();
        e.edit()->setCursorPosition(3);
        e.type(QStringLiteral("ab"));
        QCOMPARE(e.edit()->text(), QStringLiteral("ab"));
        QCOMPARE(e.edit()->displayText(), QStringLiteral("**"));
        QCOMPARE(e.grid()->cellText(0), QStringLiteral("**"));
        e.section->DBNavigator13->run(DBNavigator::Button::Refresh);
        QVERIFY(PasswordHash::matches(QStringLiteral("ab"), storedPasswords(e.dir)[0]));
        QCOMPARE(e.grid()->cellText(0), fixed);
    }

    void deletingTheMaskEmptiesThePassword()
    {
        Editor e({PasswordHash::hash(QStringLiteral("gone"))});
        e.edit()->setFocus();
        e.edit()->end(false);
        QTest::keyClick(e.edit(), Qt::Key_Backspace);
        QCOMPARE(e.edit()->text(), QString());
        e.section->DBNavigator13->run(DBNavigator::Button::Refresh);
        QCOMPARE(storedPasswords(e.dir), QStringList({QString()}));
    }

    void cancelDropsWhatWasTyped()
    {
        const QString kept = PasswordHash::hash(QStringLiteral("kept"));
        Editor e({kept});
        e.edit()->selectAll();
        e.type(QStringLiteral("dropped"));
        e.passwords()->cancel();
        QCOMPARE(e.grid()->cellText(0), QString(DBCtrlGrid::StoredMaskLength, QLatin1Char('*')));
        e.section->DBNavigator13->run(DBNavigator::Button::Refresh);
        QCOMPARE(storedPasswords(e.dir), QStringList({kept}));
    }

    void insertThenTypeAddsARecord()
    {
        Editor e;
        // An empty list still offers its first cell.
        QVERIFY(e.edit()->isVisible());
        e.section->DBNavigator11->run(DBNavigator::Button::Insert);
        QCOMPARE(e.passwords()->state(), Dataset::State::Insert);
        QCOMPARE(e.grid()->currentRecord(), 0);
        e.type(QStringLiteral("new1"));
        e.section->DBNavigator13->run(DBNavigator::Button::Refresh);
        const QStringList stored = storedPasswords(e.dir);
        QCOMPARE(stored.size(), 1);
        QVERIFY(PasswordHash::matches(QStringLiteral("new1"), stored[0]));

        // Typing into the empty list's cell starts a record too.
        Editor empty;
        empty.type(QStringLiteral("x9"));
        QCOMPARE(empty.passwords()->state(), Dataset::State::Insert);
        empty.section->DBNavigator13->run(DBNavigator::Button::Refresh);
        QVERIFY(PasswordHash::matches(QStringLiteral("x9"), storedPasswords(empty.dir).value(0)));
    }

    void refusedSaveStaysInEditing()
    {
        Editor e({PasswordHash::hash(QStringLiteral("a")), PasswordHash::hash(QStringLiteral("b"))});
        e.dir.restartRefusing(e.module, 16, QStringLiteral("UPDATE"), QStringLiteral("1"));
        e.section = std::make_unique<PasswordsSection>(*e.module);
        e.section->show();
        e.edit()->selectAll();
        // Not a string the base64 of the stored salts and hashes could hold by chance.
        const QString typed = QStringLiteral("zz!#");
        e.type(typed);
        e.section->DBNavigator12->run(DBNavigator::Button::Next);
        QCOMPARE(errorsShown(), 1);
        QCOMPARE(e.passwords()->state(), Dataset::State::Edit);
        QCOMPARE(e.passwords()->recNo(), 0);
        QVERIFY(nowhereInTheClear(e.dir, typed));
        QVERIFY(PasswordHash::matches(QStringLiteral("a"), storedPasswords(e.dir)[0]));
    }

    void currentRecordIsKeptInView()
    {
        QStringList many;
        for (int i = 0; i < 30; ++i)
            many << PasswordHash::hash(QString::number(i));
        Editor e(many);
        QCOMPARE(e.grid()->topRecord(), 0);
        e.section->DBNavigator12->run(DBNavigator::Button::Last);
        // 30 records make 8 rows of 4; the last six rows are in view, the last record in the third column.
        QCOMPARE(e.grid()->topRecord(), 8);
        QCOMPARE(e.edit()->geometry().topLeft(), DBCtrlGrid::cellRect(29 - 8).topLeft() + QPoint(0, 1));
        QCOMPARE(e.grid()->cellText(22), QString());
        e.section->DBNavigator11->run(DBNavigator::Button::First);
        QCOMPARE(e.grid()->topRecord(), 0);
        QCOMPARE(e.edit()->pos(), DBCtrlGrid::cellRect(0).topLeft() + QPoint(0, 1));
        // A key press below the view scrolls it by a row.
        e.passwords()->moveTo(23);
        QTest::keyClick(e.edit(), Qt::Key_Down);
        QCOMPARE(e.passwords()->recNo(), 27);
        QCOMPARE(e.grid()->topRecord(), 4);
    }

    // After the first search the passwords filter admits nothing while OperatorPassword stays empty: not the
    // hashes, and not a record whose password is empty either.
    void filterOnListsNoRecord()
    {
        Editor e({PasswordHash::hash(QStringLiteral("p")), QString(), PasswordHash::hash(QString())});
        QCOMPARE(e.grid()->cellRecordCount(), 3);
        e.module->setPasswordsFiltered(true);
        QCOMPARE(e.grid()->cellRecordCount(), 0);
        for (int cell = 0; cell < DBCtrlGrid::ColCount * DBCtrlGrid::RowCount; ++cell)
            QCOMPARE(e.grid()->cellText(cell), QString());
        QVERIFY(!e.section->DBNavigator12->button(DBNavigator::Button::Delete)->isEnabled());
    }

private:
    static int errorsShown()
    {
        int n = 0;
        for (const Messages::Shown& shown : Messages::shown())
            n += shown.kind == Messages::Kind::Error;
        return n;
    }
};

} // namespace karolix

QTEST_MAIN(karolix::PasswordsSectionTest)
#include "PasswordsSectionTest.moc"
