#include "StoreFixture.h"

#include "store/TableFiles.h"

#include <QDir>
#include <QFile>

namespace karolix::test {

void StoreFixture::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    TableFiles::create(m_dir.path(), m_password);
}

QString StoreFixture::path(int number) const
{
    return TableFiles::filePath(m_dir.path(), number);
}

Database StoreFixture::rawConnection(int number, const QString& password) const
{
    Database db = Database::open(path(number));
    db.key(password);
    return db;
}

QMap<QString, QByteArray> StoreFixture::snapshotFiles() const
{
    QMap<QString, QByteArray> files;
    const QDir d(m_dir.path());
    for (const QString& name : d.entryList(QDir::Files)) {
        QFile f(d.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            files.insert(name, f.readAll());
    }
    return files;
}

} // namespace karolix::test

namespace karolix::test {

void ModuleFixture::SetUp()
{
    StoreFixture::SetUp();
    m_module = std::make_unique<DataModule>();
    m_module->setProgramDir(dir());
    m_module->setTablePassword(m_password);
    m_module->create();
}

void ModuleFixture::TearDown()
{
    m_module.reset();
}

qint64 ModuleFixture::addFirm(const QString& name)
{
    t(1).insert();
    t(1).setField("Firma", name);
    t(1).post();
    return *t(1).asInteger("Kod");
}

void ModuleFixture::addClass(std::optional<qint64> mask)
{
    t(2).insert();
    t(2).setField("Class", mask ? QVariant(*mask) : QVariant());
    t(2).post();
}

void ModuleFixture::addCode(const QString& main, const QString& memo)
{
    t(3).insert();
    t(3).setField("Main", main);
    t(3).setField("Memo", memo);
    t(3).post();
}

qint64 ModuleFixture::countWhere(int number, qint64 kod, std::optional<qint64> mask) const
{
    ReferenceConnection ref = TableFiles::openReference(dir(), m_password);
    QString sql = QStringLiteral("SELECT count(*) FROM %1 WHERE Kod = ?").arg(ReferenceConnection::qualifiedTable(number));
    if (mask)
        sql += " AND Class = ?";
    Statement st(ref.database(), sql);
    st.bind(1, kod);
    if (mask)
        st.bind(2, *mask);
    st.step();
    return st.int64(0);
}

} // namespace karolix::test
