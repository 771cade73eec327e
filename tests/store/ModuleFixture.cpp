#include "ModuleFixture.h"

#include "store/TableFiles.h"

namespace karolix::test {

void ModuleFixture::SetUp()
{
    m_module = m_db.startModule();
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
    ReferenceConnection ref = TableFiles::openReference(m_db.path(), m_db.password());
    QString sql =
        QStringLiteral("SELECT count(*) FROM %1 WHERE Kod = ?").arg(ReferenceConnection::qualifiedTable(number));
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
