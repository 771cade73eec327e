#pragma once

#include <QString>

namespace karolix::test {

// Makes the given directory current for the life of the object: the program finds its tables, Karo.ini and
// header picture in the current directory, as it always has.
class CurrentDir
{
public:
    explicit CurrentDir(const QString& dir);
    ~CurrentDir();
    CurrentDir(const CurrentDir&) = delete;
    CurrentDir& operator=(const CurrentDir&) = delete;

private:
    QString m_previous;
};

} // namespace karolix::test
