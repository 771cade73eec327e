#include "support/TempDatabase.h"

#include "store/Dataset.h"
#include "store/StoreError.h"
#include "widgets/DBEdit.h"
#include "widgets/DBMemo.h"
#include "widgets/Messages.h"

#include <QSignalSpy>
#include <QTest>

namespace karolix {

using test::TempDatabase;

// Data-aware controls over real table files: what they show, what typing stores, and what they refuse.
class DBEditTest : public QObject
{
    Q_OBJECT

private:
    static void type(QWidget* widget, const QString& text)
    {
        for (const QChar ch : text) {
            // keyClicks cannot type outside Latin-1; a key event carrying the text can.
            QTest::sendKeyEvent(QTest::KeyAction::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        }
    }

    static void setAndPost(Dataset* dataset, const QString& field, const QVariant& value)
    {
        dataset->edit();
        dataset->setField(field, value);
        dataset->post();
    }

private slots:
    void initTestCase() { Messages::setBoxesShown(false); }
    void init() { Messages::clearShown(); }

    void showsAndFollowsTheField()
    {
        TempDatabase tables;
        Dataset* result = tables.open(5);
        setAndPost(result, QStringLiteral("Model"), QStringLiteral("LADA 2109"));

        DBEdit edit;
        edit.setDataField(result, QStringLiteral("Model"));
        QCOMPARE(edit.text(), QStringLiteral("LADA 2109"));

        QSignalSpy changed(&edit, &DBEdit::changed);
        setAndPost(result, QStringLiteral("Model"), QStringLiteral("NIVA"));
        QCOMPARE(edit.text(), QStringLiteral("NIVA"));
        QCOMPARE(changed.count(), 1);

        // Another field's change leaves it alone; emptying the field empties it.
        setAndPost(result, QStringLiteral("Body"), QStringLiteral("sedan"));
        QCOMPARE(changed.count(), 1);
        setAndPost(result, QStringLiteral("Model"), QString());
        QCOMPARE(edit.text(), QString());

        // A closed table shows nothing; reopened, the stored value is back.
        setAndPost(result, QStringLiteral("Model"), QStringLiteral("NIVA"));
        result->close();
        QCOMPARE(edit.text(), QString());
        result->open();
        QCOMPARE(edit.text(), QStringLiteral("NIVA"));
    }

    void typingWritesTheEditBuffer_data()
    {
        QTest::addColumn<bool>("upperCase");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("as typed") << false << QStringLiteral("Sedan 4d") << QStringLiteral("Sedan 4d");
        QTest::newRow("capitals") << true << QStringLiteral("xta21") << QStringLiteral("XTA21");
        QTest::newRow("capitals, Cyrillic") << true << QStringLiteral("жигули") << QStringLiteral("ЖИГУЛИ");
        QTest::newRow("digits and signs") << true << QStringLiteral("1-2.3") << QStringLiteral("1-2.3");
    }

    void typingWritesTheEditBuffer()
    {
        QFETCH(bool, upperCase);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        TempDatabase tables;
        Dataset* result = tables.open(5);

        DBEdit edit;
        edit.setUpperCase(upperCase);
        edit.setDataField(result, QStringLiteral("Body"));
        type(&edit, typed);

        QCOMPARE(edit.text(), stored);
        // The empty one-record table gets its record from the first edit.
        QVERIFY(result->state() == Dataset::State::Edit || result->state() == Dataset::State::Insert);
        QCOMPARE(result->value(QStringLiteral("Body")).toString(), stored);
        // Posting is the owner's; after it the value is in the file.
        result->post();
        result->close();
        result->open();
        QCOMPARE(result->value(QStringLiteral("Body")).toString(), stored);
    }

    void upperCaseShowsStoredLettersAsCapitals()
    {
        TempDatabase tables;
        Dataset* input = tables.open(4);
        setAndPost(input, QStringLiteral("C1"), QStringLiteral("x"));

        DBEdit cell;
        cell.setReadOnly(true);
        cell.setUpperCase(true);
        cell.setDataField(input, QStringLiteral("C1"));
        QCOMPARE(cell.text(), QStringLiteral("X"));
        // Only shown so: the read-only cell does not rewrite the record.
        QCOMPARE(input->state(), Dataset::State::Browse);
        QCOMPARE(input->value(QStringLiteral("C1")).toString(), QStringLiteral("x"));
    }

    void readOnlyRefusesTyping()
    {
        TempDatabase tables;
        Dataset* input = tables.open(4);
        setAndPost(input, QStringLiteral("C2"), QStringLiteral("T"));

        DBEdit cell;
        cell.setReadOnly(true);
        cell.setDataField(input, QStringLiteral("C2"));
        cell.selectAll();
        type(&cell, QStringLiteral("A"));
        QTest::keyClick(&cell, Qt::Key_Backspace);
        QCOMPARE(cell.text(), QStringLiteral("T"));
        QCOMPARE(input->state(), Dataset::State::Browse);
        QCOMPARE(input->value(QStringLiteral("C2")).toString(), QStringLiteral("T"));
    }

    void lengthFollowsTheFieldWidth()
    {
        TempDatabase tables;
        Dataset* input = tables.open(4);
        Dataset* result = tables.open(5);

        DBEdit cell;
        cell.setDataField(input, QStringLiteral("C17"));
        QCOMPARE(cell.maxLength(), 1);
        type(&cell, QStringLiteral("AB"));
        QCOMPARE(cell.text(), QStringLiteral("A"));
        QCOMPARE(input->value(QStringLiteral("C17")).toString(), QStringLiteral("A"));

        // Rebinding to a field without a declared width lifts the limit.
        cell.setDataField(result, QStringLiteral("Comment"));
        QCOMPARE(cell.maxLength(), 32767);
    }

    void ownerMayStoreTheTextItself()
    {
        TempDatabase tables;
        Dataset* input = tables.open(4);

        DBEdit cell;
        cell.setUpperCase(true);
        cell.setWritesField(false);
        cell.setDataField(input, QStringLiteral("C5"));
        QStringList seen;
        connect(&cell, &DBEdit::changed, &cell, [&](const QString& text) { seen << text; });

        type(&cell, QStringLiteral("w"));
        QCOMPARE(seen, QStringList{QStringLiteral("W")}); // announced once, already in capitals
        QCOMPARE(input->state(), Dataset::State::Browse);
        QVERIFY(input->value(QStringLiteral("C5")).toString().isEmpty());

        QVERIFY(cell.writeField());
        input->refresh();
        QCOMPARE(input->value(QStringLiteral("C5")).toString(), QStringLiteral("W"));
    }

    void cancelShowsTheStoredValueAgain()
    {
        TempDatabase tables;
        Dataset* result = tables.open(5);
        setAndPost(result, QStringLiteral("Engine"), QStringLiteral("1.5i"));
        DBEdit edit;
        edit.setDataField(result, QStringLiteral("Engine"));
        edit.end(false);
        type(&edit, QStringLiteral(" 8V"));
        QCOMPARE(result->value(QStringLiteral("Engine")).toString(), QStringLiteral("1.5i 8V"));
        result->cancel();
        QCOMPARE(edit.text(), QStringLiteral("1.5i"));
    }

    void changedComesAfterTheWrite()
    {
        // The owner's handler (the VIN cells refresh the input table from it) must find the typed character
        // already in the record.
        TempDatabase tables;
        Dataset* input = tables.open(4);
        DBEdit cell;
        cell.setUpperCase(true);
        cell.setDataField(input, QStringLiteral("C1"));
        QString inRecord;
        connect(&cell, &DBEdit::changed, &cell, [&] {
            inRecord = input->value(QStringLiteral("C1")).toString();
            input->refresh();
        });
        type(&cell, QStringLiteral("z"));
        QCOMPARE(inRecord, QStringLiteral("Z"));
        QCOMPARE(input->state(), Dataset::State::Browse);
        QCOMPARE(input->value(QStringLiteral("C1")).toString(), QStringLiteral("Z"));
        QCOMPARE(cell.text(), QStringLiteral("Z"));
    }

    void refusedValueIsReportedAndTheFieldShownAgain()
    {
        // A value the field cannot take must neither escape the event loop as an exception nor stay on screen
        // as if it had been stored.
        TempDatabase tables;
        Dataset* result = tables.open(5);
        setAndPost(result, QStringLiteral("P1"), 12);

        DBEdit edit;
        edit.setDataField(result, QStringLiteral("P1"));
        QCOMPARE(edit.text(), QStringLiteral("12"));
        edit.end(false);
        type(&edit, QStringLiteral("x"));

        QCOMPARE(Messages::shown().size(), size_t(1));
        QCOMPARE(Messages::shown().front().kind, Messages::Kind::Error);
        QVERIFY2(Messages::shown().front().text.contains(QStringLiteral("kar_res.DB")),
                 qPrintable(Messages::shown().front().text));
        QCOMPARE(edit.text(), QStringLiteral("12"));
        QCOMPARE(result->value(QStringLiteral("P1")).toLongLong(), 12);
    }

    void unboundShowsNothingAndWritesNothing()
    {
        DBEdit edit;
        edit.setDataField(nullptr, QStringLiteral("C1"));
        type(&edit, QStringLiteral("abc"));
        QCOMPARE(edit.text(), QStringLiteral("abc"));
        QVERIFY(!edit.writeField());
        QVERIFY(Messages::shown().empty());
    }

    void unknownFieldIsRefused()
    {
        TempDatabase tables;
        Dataset* input = tables.open(4);
        DBEdit edit;
        QVERIFY_THROWS_EXCEPTION(StoreError, edit.setDataField(input, QStringLiteral("C18")));
        DBMemo memo;
        QVERIFY_THROWS_EXCEPTION(StoreError, memo.setDataField(input, QStringLiteral("Comment")));
    }

    void memoShowsAndWritesLines()
    {
        TempDatabase tables;
        Dataset* result = tables.open(5);
        setAndPost(result, QStringLiteral("Comment"), QStringLiteral("first line\nsecond line"));

        DBMemo memo;
        memo.setDataField(result, QStringLiteral("Comment"));
        QCOMPARE(memo.toPlainText(), QStringLiteral("first line\nsecond line"));
        QCOMPARE(memo.document()->blockCount(), 2);

        setAndPost(result, QStringLiteral("Comment"), QStringLiteral("only line"));
        QCOMPARE(memo.toPlainText(), QStringLiteral("only line"));

        memo.moveCursor(QTextCursor::End);
        QTest::keyClick(&memo, Qt::Key_Return);
        type(&memo, QStringLiteral("добавлено"));
        QCOMPARE(result->value(QStringLiteral("Comment")).toString(), QStringLiteral("only line\nдобавлено"));
        result->post();
        result->close();
        result->open();
        QCOMPARE(memo.toPlainText(), QStringLiteral("only line\nдобавлено"));
    }

    void readOnlyMemoWritesNothing()
    {
        TempDatabase tables;
        Dataset* result = tables.open(5);
        DBMemo memo;
        memo.setReadOnly(true);
        memo.setDataField(result, QStringLiteral("Comment"));
        type(&memo, QStringLiteral("x"));
        QVERIFY(memo.toPlainText().isEmpty());
        QCOMPARE(result->state(), Dataset::State::Browse);
    }
};

} // namespace karolix

QTEST_MAIN(karolix::DBEditTest)
#include "DBEditTest.moc"
