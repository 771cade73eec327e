#include "CurrentDir.h"

#include <QDir>

namespace karolix::test {

CurrentDir::CurrentDir(const QString& dir) : m_previous(QDir::currentPath())
{
    QDir::setCurrent(dir);
}

CurrentDir::~CurrentDir()
{
    QDir::setCurrent(m_previous);
}

} // namespace karolix::test
