#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace karolix {

enum class FieldType
{
    AutoInc, // integer key given by the table on insert, read-only
    Integer, // 32-bit signed
    Text,    // width > 0 limits the length
    Memo,    // text of any length, lines separated by '\n'
    Blob,    // bytes of any length, read on demand
    Date,    // stored as 'YYYY-MM-DD'
    Time     // stored as 'HH:MM:SS'
};

// The seventeen tables by what they hold, valued as their numbers in Table1 .. Table17. A picture table is named
// after the picture section it holds (its field P<n>), which is not its place: Table6 holds section 1 and Table11
// section 0.
enum class TableId
{
    Manufacturers = 1,
    Classes,
    Codes,
    Input,
    Result,
    Pic1,
    Pic2,
    Pic3,
    Pic4,
    Pic5,
    Pic0,
    Pic6,
    Pic7,
    Pic8,
    Pic9,
    Passwords,
    Journal
};

constexpr int tableNumber(TableId id)
{
    return static_cast<int>(id);
}

struct FieldDef
{
    QString name;
    FieldType type = FieldType::Text;
    int width = 0; // text fields: the most characters a value may have; 0 = any
};

// One of the seventeen tables: where it lives, what it holds, how it is read and which table it follows.
struct TableDef
{
    int number = 0;               // 1..17
    QString component;            // "Table1" .. "Table17", also the Dataset's objectName
    QString role;                 // "manufacturers", "classes", ..., "journal"
    QString fileName;             // exact letter case, e.g. "kar_res.DB"
    QString sqlTable;             // name of the one data table inside the file
    std::vector<FieldDef> fields; // in record order; place 0 is the first
    QString indexFieldNames;      // default order, fields joined by ';' (empty: insertion order)
    int master = 0;               // number of the master table, 0 for none
    QStringList masterFields;     // link fields of the master ...
    QStringList detailFields;     // ... and the fields of this table that must equal them
    bool singleRecord = false;    // the input and result tables hold one record for the life of the database

    int fieldIndex(const QString& name) const;        // -1 when there is no such field
    int requireFieldIndex(const QString& name) const; // throws StoreError (Usage) for an unknown name
    const FieldDef& field(const QString& name) const; // throws StoreError (Usage) for an unknown name
};

// The seventeen tables in Table1 .. Table17 order, and the SQL that creates one of them. Each file holds its data
// table plus `karolix_meta` (format version and the component it belongs to), so a file put in the wrong place is
// recognised instead of being read as something else.
class TableSchema
{
public:
    static constexpr int TableCount = 17;
    static constexpr int FormatVersion = 1;
    static constexpr const char* MetaTable = "karolix_meta";

    static const std::vector<TableDef>& tables();
    static const TableDef& table(int number); // 1..17; throws StoreError (Usage) otherwise
    static const TableDef& table(TableId id) { return table(tableNumber(id)); }
    static const TableDef* find(const QString& component); // nullptr when unknown

    // Statements that create the data table, its indexes and the metadata of one empty file.
    static QStringList createStatements(const TableDef& table);
};

} // namespace karolix
