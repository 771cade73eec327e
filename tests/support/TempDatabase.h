#pragma once

#include "store/Dataset.h"
#include "store/Sqlite.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <vector>

namespace karolix {
class DataModule;
}

namespace karolix::test {

// A program directory of its own for one test, gone with the object: the seventeen empty tables (made by the
// store itself, so every test starts from files the program would make), the header picture, or neither.
class TempDatabase
{
public:
    enum Content
    {
        Empty = 0,
        Tables = 1,
        Header = 2,
        Everything = Tables | Header
    };

    // Throws when no temporary directory can be made: nothing a test does there would mean anything.
    explicit TempDatabase(int content = Tables, std::optional<QString> password = std::nullopt);

    QString path() const { return m_dir.path(); }
    const std::optional<QString>& password() const { return m_password; }

    QString file(const QString& name) const { return m_dir.filePath(name); }
    void write(const QString& name, const QByteArray& bytes) const;
    QByteArray read(const QString& name) const; // empty when the file cannot be read
    // Every file of the directory with its bytes, to show that a failed step changed nothing.
    QMap<QString, QByteArray> files() const;

    // The file of table `number` (1..17).
    QString tablePath(int number) const;
    // A connection to one table file outside the store's checks: to lock it, or write behind the store's back.
    Database rawConnection(int number) const;
    // An open cursor over table `number` on a connection of its own, as the data module gives the one-record
    // tables; it lives as long as this object.
    Dataset* open(int number);

    // A data module over the directory with every table open and the start mark written.
    std::unique_ptr<DataModule> startModule() const;
    // Makes a write fail half-way through: table `number` aborts `event` (INSERT, UPDATE or DELETE) on each row where
    // `condition` holds. The trigger is written while `module` lets go of the files, and a module started afresh
    // takes its place.
    void restartRefusing(std::unique_ptr<DataModule>& module, int number, const QString& event,
                         const QString& condition) const;

private:
    QTemporaryDir m_dir;
    std::optional<QString> m_password;
    std::vector<std::unique_ptr<Dataset>> m_datasets; // after m_dir: the cursors close before the files go
};

} // namespace karolix::test
