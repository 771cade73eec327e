#include "store/TableSchema.h"

#include "store/StoreError.h"

namespace karolix {

namespace {

std::vector<FieldDef> cells(std::vector<FieldDef> leading)
{
    for (int k = 1; k <= 17; ++k)
        leading.push_back({QStringLiteral("C%1").arg(k), FieldType::Text, 1});
    return leading;
}

TableDef picture(int number, int n, const char* fileName)
{
    TableDef t;
    t.number = number;
    t.component = QStringLiteral("Table%1").arg(number);
    t.role = QStringLiteral("picture table %1").arg(n);
    t.fileName = QString::fromLatin1(fileName);
    t.sqlTable = QStringLiteral("pictures");
    t.fields = {{QStringLiteral("P%1").arg(n), FieldType::Integer, 0},
                {QStringLiteral("Pic%1").arg(n), FieldType::Blob, 0}};
    t.indexFieldNames = QStringLiteral("P%1").arg(n);
    t.master = 5;
    t.masterFields = {QStringLiteral("P%1").arg(n)};
    t.detailFields = t.masterFields;
    return t;
}

std::vector<TableDef> buildTables()
{
    std::vector<TableDef> tables;

    TableDef firm;
    firm.number = 1;
    firm.role = QStringLiteral("manufacturers");
    firm.fileName = QStringLiteral("kar_firm.db");
    firm.sqlTable = QStringLiteral("manufacturers");
    firm.fields = {{QStringLiteral("Kod"), FieldType::AutoInc, 0}, {QStringLiteral("Firma"), FieldType::Text, 20}};
    firm.indexFieldNames = QStringLiteral("Kod");
    tables.push_back(firm);

    TableDef clas;
    clas.number = 2;
    clas.role = QStringLiteral("classes");
    clas.fileName = QStringLiteral("kar_clas.db");
    clas.sqlTable = QStringLiteral("classes");
    clas.fields = {{QStringLiteral("Kod"), FieldType::Integer, 0}, {QStringLiteral("Class"), FieldType::Integer, 0}};
    // Classes of positions 1 to 3 only have masks below 8 and so come first within their manufacturer.
    clas.indexFieldNames = QStringLiteral("Kod;Class");
    clas.master = 1;
    clas.masterFields = {QStringLiteral("Kod")};
    clas.detailFields = {QStringLiteral("Kod")};
    tables.push_back(clas);

    TableDef codes;
    codes.number = 3;
    codes.role = QStringLiteral("codes");
    codes.fileName = QStringLiteral("kar_main.db");
    codes.sqlTable = QStringLiteral("codes");
    codes.fields = {{QStringLiteral("Kod"), FieldType::Integer, 0},
                    {QStringLiteral("Class"), FieldType::Integer, 0},
                    {QStringLiteral("Main"), FieldType::Text, 0},
                    {QStringLiteral("Memo"), FieldType::Memo, 0}};
    codes.indexFieldNames = QStringLiteral("Kod;Class");
    codes.master = 2;
    codes.masterFields = {QStringLiteral("Kod"), QStringLiteral("Class")};
    codes.detailFields = codes.masterFields;
    tables.push_back(codes);

    TableDef input;
    input.number = 4;
    input.role = QStringLiteral("input");
    input.fileName = QStringLiteral("kar_inp.db");
    input.sqlTable = QStringLiteral("input");
    input.fields = cells({{QStringLiteral("Id"), FieldType::Integer, 0}});
    input.singleRecord = true;
    tables.push_back(input);

    TableDef result;
    result.number = 5;
    result.role = QStringLiteral("result");
    result.fileName = QStringLiteral("kar_res.DB");
    result.sqlTable = QStringLiteral("result");
    for (const char* name : {"Nation", "Factory", "Model", "Year", "Plant", "Body", "Engine", "Box"})
        result.fields.push_back({QString::fromLatin1(name), FieldType::Text, 0});
    result.fields.push_back({QStringLiteral("Number"), FieldType::Text, 0});
    result.fields.push_back({QStringLiteral("Check"), FieldType::Text, 0});
    result.fields.push_back({QStringLiteral("Comment"), FieldType::Memo, 0});
    for (int n = 0; n <= 9; ++n)
        result.fields.push_back({QStringLiteral("P%1").arg(n), FieldType::Integer, 0});
    result.singleRecord = true;
    tables.push_back(result);

    tables.push_back(picture(6, 1, "kar_pic1.db"));
    tables.push_back(picture(7, 2, "kar_pic2.db"));
    tables.push_back(picture(8, 3, "kar_pic3.db"));
    tables.push_back(picture(9, 4, "kar_pic4.db"));
    tables.push_back(picture(10, 5, "kar_pic5.db"));
    tables.push_back(picture(11, 0, "kar_pic0.DB"));
    tables.push_back(picture(12, 6, "kar_pic6.DB"));
    tables.push_back(picture(13, 7, "kar_pic7.DB"));
    tables.push_back(picture(14, 8, "kar_pic8.DB"));
    tables.push_back(picture(15, 9, "kar_pic9.DB"));

    TableDef passwords;
    passwords.number = 16;
    passwords.role = QStringLiteral("passwords");
    passwords.fileName = QStringLiteral("kar_sap.DB");
    passwords.sqlTable = QStringLiteral("passwords");
    passwords.fields = {{QStringLiteral("Password"), FieldType::Text, 0}};
    tables.push_back(passwords);

    TableDef journal;
    journal.number = 17;
    journal.role = QStringLiteral("journal");
    journal.fileName = QStringLiteral("kar_out.DB");
    journal.sqlTable = QStringLiteral("journal");
    journal.fields = cells({{QStringLiteral("Date"), FieldType::Date, 0},
                            {QStringLiteral("Time"), FieldType::Time, 0},
                            {QStringLiteral("Password"), FieldType::Text, 0}});
    tables.push_back(journal);

    for (TableDef& t : tables)
        t.component = QStringLiteral("Table%1").arg(t.number);
    return tables;
}

QString sqlType(FieldType type)
{
    switch (type) {
    case FieldType::AutoInc:
        return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    case FieldType::Integer:
        return QStringLiteral("INTEGER");
    case FieldType::Blob:
        return QStringLiteral("BLOB");
    case FieldType::Text:
    case FieldType::Memo:
    case FieldType::Date:
    case FieldType::Time:
        return QStringLiteral("TEXT");
    }
    return QStringLiteral("TEXT");
}

} // namespace

int TableDef::fieldIndex(const QString& name) const
{
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

int TableDef::requireFieldIndex(const QString& name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw StoreError(StoreError::Kind::Usage, QStringLiteral("no field %1 in %2").arg(name, fileName), fileName);
    return i;
}

const FieldDef& TableDef::field(const QString& name) const
{
    return fields[static_cast<size_t>(requireFieldIndex(name))];
}

const std::vector<TableDef>& TableSchema::tables()
{
    static const std::vector<TableDef> all = buildTables();
    return all;
}

const TableDef& TableSchema::table(int number)
{
    if (number < 1 || number > TableCount)
        throw StoreError(StoreError::Kind::Usage, QStringLiteral("there is no table %1").arg(number));
    return tables()[static_cast<size_t>(number - 1)];
}

const TableDef* TableSchema::find(const QString& component)
{
    for (const TableDef& t : tables())
        if (t.component == component)
            return &t;
    return nullptr;
}

QStringList TableSchema::createStatements(const TableDef& table)
{
    // Only our own constant names reach this text; no value from outside is pasted in.
    QStringList columns;
    bool hasKey = false;
    for (const FieldDef& f : table.fields) {
        columns << QStringLiteral("\"%1\" %2").arg(f.name, sqlType(f.type));
        hasKey = hasKey || f.type == FieldType::AutoInc;
    }
    if (!hasKey)
        columns.prepend(QStringLiteral("rid INTEGER PRIMARY KEY AUTOINCREMENT"));
    QStringList sql;
    sql << QStringLiteral("CREATE TABLE %1 (key TEXT PRIMARY KEY, value TEXT NOT NULL)").arg(QLatin1String(MetaTable));
    sql << QStringLiteral("INSERT INTO %1 VALUES ('format', '%2'), ('table', '%3')")
               .arg(QLatin1String(MetaTable))
               .arg(FormatVersion)
               .arg(table.component);
    sql << QStringLiteral("CREATE TABLE %1 (%2)").arg(table.sqlTable, columns.join(QStringLiteral(", ")));
    if (table.number == tableNumber(TableId::Manufacturers)) {
        sql << QStringLiteral("CREATE INDEX index_firma ON %1 (Firma COLLATE NOCASE)").arg(table.sqlTable);
    } else if (!table.indexFieldNames.isEmpty()) {
        QStringList fields = table.indexFieldNames.split(QLatin1Char(';'));
        for (QString& f : fields)
            f = QStringLiteral("\"%1\"").arg(f);
        sql << QStringLiteral("CREATE INDEX %1_index ON %1 (%2)")
                   .arg(table.sqlTable, fields.join(QStringLiteral(", ")));
    }
    return sql;
}

} // namespace karolix
