#include "TestDir.h"

#include "store/TableFiles.h"

#include <QDir>
#include <QFile>

namespace karolix::test {

TestDir::TestDir(int content)
{
    if (content & Tables)
        TableFiles::create(m_dir.path(), std::nullopt);
    if (content & Header)
        QFile::copy(QStringLiteral(KAROLIX_SOURCE_DIR "/data/sample/header.jpg"), file(QStringLiteral("header.jpg")));
}

void TestDir::write(const QString& name, const QByteArray& bytes) const
{
    QFile f(file(name));
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

QByteArray TestDir::read(const QString& name) const
{
    QFile f(file(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

CurrentDir::CurrentDir(const QString& dir) : m_previous(QDir::currentPath())
{
    QDir::setCurrent(dir);
}

CurrentDir::~CurrentDir()
{
    QDir::setCurrent(m_previous);
}

} // namespace karolix::test
