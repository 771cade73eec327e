#pragma once

#include "store/Dataset.h"
#include "store/TableFiles.h"
#include "store/TableSchema.h"

#include <QTemporaryDir>

#include <memory>

namespace karolix::testing {

// A fresh, plain set of the seventeen table files in a temporary directory, with cursors over the tables a
// test asks for. Each cursor has its own connection, as the data module gives the one-record tables.
class TempTables
{
public:
    TempTables() { TableFiles::create(m_dir.path(), std::nullopt); }

    QString path() const { return m_dir.path(); }

    // An open cursor over table `number` (1..17), owned by the fixture.
    Dataset* open(int number)
    {
        const TableDef& table = TableSchema::table(number);
        auto db = std::make_shared<Database>(TableFiles::openTable(m_dir.path(), number, std::nullopt));
        m_datasets.push_back(std::make_unique<Dataset>(db, table, table.sqlTable));
        Dataset* dataset = m_datasets.back().get();
        dataset->open();
        return dataset;
    }

private:
    QTemporaryDir m_dir;
    std::vector<std::unique_ptr<Dataset>> m_datasets;
};

} // namespace karolix::testing
