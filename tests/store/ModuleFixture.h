#pragma once

#include "store/DataModule.h"
#include "support/TempDatabase.h"

#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace karolix::test {

// A created data module over a fresh directory, with helpers that fill the reference tables through the datasets
// as the code-table editor does.
class ModuleFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // By component number, as the table files are numbered.
    Dataset& t(int number) const { return *m_module->table(QStringLiteral("Table%1").arg(number)); }
    // Inserts a manufacturer and leaves Table1 on it; returns its Kod.
    qint64 addFirm(const QString& name);
    // Inserts a class under the current manufacturer and leaves Table2 on it.
    void addClass(std::optional<qint64> mask);
    // Inserts a code under the current class.
    void addCode(const QString& main, const QString& memo = {});
    // Rows of a reference table straight from the file: count with a condition on Kod (and Class).
    qint64 countWhere(int number, qint64 kod, std::optional<qint64> mask = std::nullopt) const;

    TempDatabase m_db;
    std::unique_ptr<DataModule> m_module;
};

} // namespace karolix::test
