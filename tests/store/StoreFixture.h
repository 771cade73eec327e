#pragma once

#include "store/Sqlite.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace karolix::test {

// A fresh database directory with the seventeen empty table files, made through the store's own API.
class StoreFixture : public ::testing::Test
{
public:
    void SetUp() override;

    QString dir() const { return m_dir.path(); }
    QString path(int number) const;

    // Plain connection to one file, outside the store's checks (to lock it, or write behind the store's back).
    Database rawConnection(int number, const QString& password = {}) const;

    // Every file of the directory with its bytes, to show that a failed open changed nothing.
    QMap<QString, QByteArray> snapshotFiles() const;

    std::optional<QString> m_password;  // set before SetUp() runs to create encrypted files
    QTemporaryDir m_dir;
};

} // namespace karolix::test

#include "store/DataModule.h"

#include <memory>

namespace karolix::test {

// A created data module over a fresh directory, with helpers that fill the reference tables through the datasets
// as the code-table editor does.
class ModuleFixture : public StoreFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    // By component number, as path() and rawConnection() name the files.
    Dataset& t(int number) const { return *m_module->table(QStringLiteral("Table%1").arg(number)); }
    // Inserts a manufacturer and leaves Table1 on it; returns its Kod.
    qint64 addFirm(const QString& name);
    // Inserts a class under the current manufacturer and leaves Table2 on it.
    void addClass(std::optional<qint64> mask);
    // Inserts a code under the current class.
    void addCode(const QString& main, const QString& memo = {});
    // Rows of a reference table straight from the file: count with a condition on Kod (and Class).
    qint64 countWhere(int number, qint64 kod, std::optional<qint64> mask = std::nullopt) const;

    std::unique_ptr<DataModule> m_module;
};

} // namespace karolix::test
