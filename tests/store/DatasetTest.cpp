#include "ModuleFixture.h"

#include "store/StoreError.h"
#include "store/TableFiles.h"

#include <QSignalSpy>

namespace karolix::test {
namespace {

using Kind = StoreError::Kind;

class DatasetTest : public ModuleFixture
{
protected:
    QStringList column(int number, const QString& field)
    {
        QStringList values;
        for (t(number).first(); !t(number).eof(); t(number).next())
            values << t(number).asString(field);
        return values;
    }
};

TEST_F(DatasetTest, RangesFollowTheMasterAndStartOnTheirFirstRecord)
{
    const qint64 lada = addFirm("Lada");
    addClass(7);
    addCode("XTA", "NRussia");
    addCode("XTB");
    addClass(1016);
    addCode("2109");
    const qint64 gaz = addFirm("GAZ");
    addClass(7);
    addCode("X96");

    t(1).first();
    EXPECT_EQ(*t(1).asInteger("Kod"), lada);
    EXPECT_EQ(t(2).recordCount(), 2);
    EXPECT_EQ(t(2).recNo(), 0);
    EXPECT_EQ(column(3, "Main"), (QStringList{"XTA", "XTB"}));

    t(2).next(); // the codes follow the class
    EXPECT_EQ(column(3, "Main"), QStringList{"2109"});

    t(3).first();
    t(1).next(); // the classes and codes follow the manufacturer, both on their first record
    EXPECT_EQ(*t(1).asInteger("Kod"), gaz);
    EXPECT_EQ(t(2).recordCount(), 1);
    EXPECT_EQ(t(2).recNo(), 0);
    EXPECT_EQ(t(3).asString("Main"), "X96");

    t(1).prior();
    EXPECT_EQ(t(2).recNo(), 0);
    EXPECT_EQ(*t(2).asInteger("Class"), 7);
    EXPECT_EQ(t(3).asString("Main"), "XTA");
    EXPECT_EQ(t(3).asString("Memo"), "NRussia");
}

TEST_F(DatasetTest, ChangingAClassMaskLeavesItsCodesBehindUntilTheMaskIsSetBack)
{
    const qint64 kod = addFirm("Lada");
    addClass(7);
    addCode("XTA");
    addCode("XTB");
    addClass(8);
    addCode("9");
    t(2).first();
    ASSERT_EQ(t(3).recordCount(), 2);

    t(2).edit();
    t(2).setField("Class", 15);
    EXPECT_EQ(t(3).recordCount(), 0); // at once, before the post
    t(2).post();
    EXPECT_EQ(t(3).recordCount(), 0);
    EXPECT_EQ(countWhere(3, kod, 7), 2); // the codes keep the old pair

    t(2).locate("Class", 15);
    t(2).setField("Class", 7); // setting a field edits the current record
    t(2).post();
    EXPECT_EQ(column(3, "Main"), (QStringList{"XTA", "XTB"}));
}

TEST_F(DatasetTest, InsertedDetailsReceiveTheMastersLinkFields)
{
    addFirm("First");
    const qint64 kod = addFirm("Second");
    addClass(1016);
    EXPECT_EQ(*t(2).asInteger("Kod"), kod);
    addCode("2109");
    EXPECT_EQ(*t(3).asInteger("Kod"), kod);
    EXPECT_EQ(*t(3).asInteger("Class"), 1016);
    EXPECT_EQ(countWhere(3, kod, 1016), 1);
    EXPECT_EQ(countWhere(2, kod, 1016), 1);

    // A class with an empty mask passes the empty mask on; its codes are found by it.
    addClass(std::nullopt);
    addCode("ANY");
    EXPECT_TRUE(t(3).value("Class").isNull());
    EXPECT_EQ(column(3, "Main"), QStringList{"ANY"});
}

TEST_F(DatasetTest, ManufacturersByNameIgnoreLetterCaseAndKeepKodOrderForTies)
{
    const QStringList names{"volvo", "Audi", "БМВ", "audi", "ваз", "Citroen", "бмв2"};
    for (const QString& n : names)
        addFirm(n);
    t(1).setIndexFieldNames("Firma");
    EXPECT_EQ(column(1, "Firma"), (QStringList{"Audi", "audi", "Citroen", "volvo", "БМВ", "бмв2", "ваз"}));
    t(1).setIndexFieldNames("Kod");
    EXPECT_EQ(column(1, "Firma"), names);
}

TEST_F(DatasetTest, ChangingTheIndexKeepsTheCurrentRecord)
{
    addFirm("b");
    const qint64 a = addFirm("A");
    addFirm("c");
    t(1).locate("Kod", a);
    t(1).setIndexFieldNames("Firma");
    EXPECT_EQ(t(1).asString("Firma"), "A");
    EXPECT_EQ(t(1).recNo(), 0);
}

class OneRecordTable : public ModuleFixture, public ::testing::WithParamInterface<std::pair<int, const char*>>
{
};

TEST_P(OneRecordTable, FirstEditCreatesTheRecordAndNoSecondOneIsEverAdded)
{
    const auto [number, field] = GetParam();
    Dataset& table = t(number);
    // A second program with the same empty table: both create "the" record at the same moment.
    Dataset& other = *m_db.open(number);
    ASSERT_EQ(table.recordCount(), 0);
    table.edit();
    other.edit();
    EXPECT_EQ(table.state(), Dataset::State::Insert);
    EXPECT_EQ(other.state(), Dataset::State::Insert);
    table.setField(field, "A");
    other.setField(field, "B");
    table.post();
    other.post();
    auto rows = [&] {
        Statement count(other.database(), QStringLiteral("SELECT count(*) FROM %1").arg(table.table().sqlTable));
        count.step();
        return count.int64(0);
    };
    EXPECT_EQ(rows(), 1);
    table.refresh();
    EXPECT_EQ(table.recordCount(), 1);
    EXPECT_EQ(table.asString(field), "B");

    table.insert(); // a writer that inserts still edits the one record
    EXPECT_EQ(table.state(), Dataset::State::Edit);
    table.setField(field, "C");
    table.post();
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(table.asString(field), "C");
}

INSTANTIATE_TEST_SUITE_P(InputAndResult, OneRecordTable,
                         ::testing::Values(std::make_pair(4, "C1"), std::make_pair(5, "Nation")),
                         [](const auto& info) { return "Table" + std::to_string(info.param.first); });

TEST_F(DatasetTest, PictureTablesShowTheRecordsOfTheResultsPictureNumber)
{
    Dataset& result = t(5);
    Dataset& pictures = t(8); // picture table 3
    result.edit();
    result.setField("P3", 12);
    result.post();
    for (const QVariant& number : {QVariant(12), QVariant(5), QVariant(12), QVariant()}) {
        pictures.insert();
        pictures.setField("P3", number);
        pictures.setBlob("Pic3", QByteArray("BM") + number.toString().toLatin1());
        pictures.post();
    }
    result.refresh();
    EXPECT_EQ(pictures.recordCount(), 2);

    result.setField("P3", 5); // the link follows the field at once
    EXPECT_EQ(pictures.recordCount(), 1);
    EXPECT_EQ(pictures.blob("Pic3"), QByteArray("BM5"));
    result.post();

    result.setField("P3", QVariant()); // an empty picture number shows only records without one
    result.post();
    EXPECT_EQ(pictures.recordCount(), 1);
    EXPECT_TRUE(pictures.value("P3").isNull());

    result.setField("P3", "77"); // a number no picture carries: an empty range
    result.post();
    EXPECT_EQ(pictures.recordCount(), 0);
    EXPECT_TRUE(pictures.blob("Pic3").isEmpty());

    // Each post of the result re-reads the pictures, even with the same number (another program added one).
    result.setField("P3", 12);
    result.post();
    {
        Database other = TableFiles::openTable(m_db.path(), 8, std::nullopt);
        Statement(other, "INSERT INTO pictures (P3, Pic3) VALUES (12, x'424d')").run();
    }
    QSignalSpy changed(&pictures, &Dataset::dataChanged);
    result.edit();
    result.post();
    EXPECT_EQ(pictures.recordCount(), 3);
    EXPECT_GE(changed.count(), 1);
}

TEST_F(DatasetTest, FieldsByPlaceStartWithTheLeadingFieldOfTheInputTable)
{
    Dataset& input = t(4);
    EXPECT_EQ(input.fieldCount(), 18);
    EXPECT_EQ(input.fieldName(1), "C1");
    EXPECT_EQ(input.fieldName(17), "C17");
    input.edit();
    for (int k = 1; k <= 17; ++k)
        input.setFieldAt(k, QString("XTA21099043456789").mid(k - 1, 1));
    input.post();
    QString vin;
    for (int k = 1; k <= 17; ++k)
        vin += input.asStringAt(k);
    EXPECT_EQ(vin, "XTA21099043456789");
    EXPECT_TRUE(input.fieldAt(0).isNull());
    EXPECT_THROW(input.fieldAt(18), StoreError);
}

struct BadValue
{
    const char* name;
    int table;
    const char* field;
    QVariant value;
    Kind kind;
};

class DatasetRefusesValue : public ModuleFixture, public ::testing::WithParamInterface<BadValue>
{
};

TEST_P(DatasetRefusesValue, WithAnErrorAndTheRecordUnchanged)
{
    const BadValue& c = GetParam();
    Dataset& table = t(c.table);
    table.insert();
    try {
        table.setField(c.field, c.value);
        ADD_FAILURE() << "accepted " << c.value.toString().toStdString();
    } catch (const StoreError& e) {
        EXPECT_EQ(e.kind(), c.kind);
        EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.field))) << e.message().toStdString();
    }
    EXPECT_TRUE(table.value(c.field).isNull());
}

INSTANTIATE_TEST_SUITE_P(
    Values, DatasetRefusesValue,
    ::testing::Values(BadValue{"FirmaOverTwentyCharacters", 1, "Firma", QString(21, 'x'), Kind::Invalid},
                      BadValue{"KodIsGivenByTheTable", 1, "Kod", 5, Kind::Usage},
                      BadValue{"MaskNotANumber", 2, "Class", "7a", Kind::Invalid},
                      BadValue{"MaskBeyond32Bits", 2, "Class", QVariant(qint64(1) << 40), Kind::Invalid},
                      BadValue{"TwoCharactersInACell", 4, "C1", "AB", Kind::Invalid},
                      BadValue{"DateNotIso", 17, "Date", "16.12.2026", Kind::Invalid},
                      BadValue{"NoSuchTime", 17, "Time", "25:00:00", Kind::Invalid}),
    [](const ::testing::TestParamInfo<BadValue>& info) { return std::string(info.param.name); });

TEST_F(DatasetTest, EmptyTextIsAnEmptyFieldAndBlobsKeepEveryByte)
{
    addFirm("");
    EXPECT_TRUE(t(1).value("Firma").isNull());
    EXPECT_EQ(t(1).asString("Firma"), "");

    QByteArray bytes("BM\0\x01\xff", 5);
    bytes += QByteArray(100000, '\x7f');
    t(14).insert();
    t(14).setField("P8", 1);
    t(14).setBlob("Pic8", bytes);
    t(14).post();
    t(5).setField("P8", 1);
    t(5).post();
    EXPECT_EQ(t(14).blob("Pic8"), bytes);
    t(14).setField("P8", 1); // an edit that does not touch the blob keeps it
    t(14).post();
    EXPECT_EQ(t(14).blob("Pic8"), bytes);
}

TEST_F(DatasetTest, WalkingTheRangeSetsBofAndEof)
{
    for (const char* n : {"a", "b", "c"})
        addFirm(n);
    Dataset& firms = t(1);
    firms.first();
    EXPECT_TRUE(firms.bof());
    EXPECT_FALSE(firms.eof());
    firms.prior();
    EXPECT_TRUE(firms.bof());
    EXPECT_EQ(firms.recNo(), 0);
    int steps = 0;
    for (firms.first(); !firms.eof(); firms.next())
        ++steps;
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(firms.asString("Firma"), "c");
    firms.moveTo(99);
    EXPECT_EQ(firms.recNo(), 2);
    EXPECT_TRUE(firms.locate("Firma", "b"));
    EXPECT_EQ(firms.recNo(), 1);
    EXPECT_FALSE(firms.locate("Firma", "B")); // locate compares exactly
    EXPECT_FALSE(firms.locate("Kod", "not a number"));
    EXPECT_EQ(firms.recNo(), 1);
}

TEST_F(DatasetTest, MovingPostsAnEditAndCancelDropsIt)
{
    addFirm("a");
    addFirm("b");
    t(1).first();
    t(1).setField("Firma", "changed");
    t(1).next();
    EXPECT_EQ(t(1).state(), Dataset::State::Browse);
    t(1).first();
    EXPECT_EQ(t(1).asString("Firma"), "changed");

    t(1).setField("Firma", "dropped");
    t(1).cancel();
    EXPECT_EQ(t(1).asString("Firma"), "changed");
    t(1).refresh();
    EXPECT_EQ(t(1).asString("Firma"), "changed");
}

TEST_F(DatasetTest, RemoveLeavesTheCursorOnTheFollowingRecord)
{
    for (const char* n : {"a", "b", "c"})
        addFirm(n);
    QSignalSpy before(&t(1), &Dataset::beforeDelete);
    t(1).moveTo(1);
    t(1).remove();
    EXPECT_EQ(before.count(), 1);
    EXPECT_EQ(t(1).asString("Firma"), "c");
    t(1).remove();
    EXPECT_EQ(t(1).asString("Firma"), "a");
    t(1).remove();
    EXPECT_EQ(t(1).recordCount(), 0);
    EXPECT_THROW(t(1).remove(), StoreError);
}

} // namespace
} // namespace karolix::test

namespace karolix::test {
namespace {

TEST_F(DatasetTest, ARefusedPostKeepsTheRecordInEditingWithWhatWasTyped)
{
    m_db.restartRefusing(m_module, 16, "INSERT", "new.Password = 'bad'");
    Dataset& passwords = t(16);
    passwords.insert();
    passwords.setField("Password", "bad");
    EXPECT_THROW(passwords.post(), StoreError);
    EXPECT_EQ(passwords.state(), Dataset::State::Insert);
    EXPECT_EQ(passwords.asString("Password"), "bad");
    passwords.setField("Password", "good");
    passwords.post();
    EXPECT_EQ(passwords.recordCount(), 1);
    EXPECT_EQ(passwords.asString("Password"), "good");
}

} // namespace
} // namespace karolix::test
