#include "TempDatabase.h"

#include "store/DataModule.h"
#include "store/TableFiles.h"
#include "store/TableSchema.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

namespace karolix::test {

TempDatabase::TempDatabase(int content, std::optional<QString> password) : m_password(std::move(password))
{
    if (!m_dir.isValid())
        throw std::runtime_error("no temporary directory: " + m_dir.errorString().toStdString());
    if (content & Tables)
        TableFiles::create(m_dir.path(), m_password);
    if (content & Header)
        QFile::copy(QStringLiteral(KAROLIX_SOURCE_DIR "/data/sample/header.jpg"), file(QStringLiteral("header.jpg")));
}

void TempDatabase::write(const QString& name, const QByteArray& bytes) const
{
    QFile f(file(name));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

QByteArray TempDatabase::read(const QString& name) const
{
    QFile f(file(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QMap<QString, QByteArray> TempDatabase::files() const
{
    QMap<QString, QByteArray> all;
    const QDir d(m_dir.path());
    for (const QString& name : d.entryList(QDir::Files)) {
        QFile f(d.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            all.insert(name, f.readAll());
    }
    return all;
}

QString TempDatabase::tablePath(int number) const
{
    return TableFiles::filePath(m_dir.path(), number);
}

Database TempDatabase::rawConnection(int number) const
{
    Database db = Database::open(tablePath(number));
    db.key(m_password.value_or(QString()));
    return db;
}

Dataset* TempDatabase::open(int number)
{
    const TableDef& table = TableSchema::table(number);
    auto db = std::make_shared<Database>(TableFiles::openTable(m_dir.path(), number, m_password));
    m_datasets.push_back(std::make_unique<Dataset>(db, table, table.sqlTable));
    Dataset* dataset = m_datasets.back().get();
    dataset->open();
    return dataset;
}

std::unique_ptr<DataModule> TempDatabase::startModule() const
{
    auto module = std::make_unique<DataModule>();
    module->setProgramDir(m_dir.path());
    module->setTablePassword(m_password);
    module->create();
    return module;
}

void TempDatabase::restartRefusing(std::unique_ptr<DataModule>& module, int number, const QString& event,
                                   const QString& condition) const
{
    module->destroy();
    rawConnection(number).exec(QStringLiteral("CREATE TRIGGER refuse BEFORE %1 ON %2 WHEN %3 "
                                              "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                                   .arg(event, TableSchema::table(number).sqlTable, condition));
    module = startModule();
}

} // namespace karolix::test
