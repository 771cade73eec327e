#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace karolix::test {

// A program directory for one test: optionally the seventeen empty tables and the header picture.
class TestDir
{
public:
    enum Content
    {
        Empty = 0,
        Tables = 1,
        Header = 2,
        Everything = Tables | Header
    };

    explicit TestDir(int content = Everything);

    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }
    void write(const QString& name, const QByteArray& bytes) const;
    QByteArray read(const QString& name) const;

private:
    QTemporaryDir m_dir;
};

// Makes the given directory current for the life of the object.
class CurrentDir
{
public:
    explicit CurrentDir(const QString& dir);
    ~CurrentDir();

private:
    QString m_previous;
};

} // namespace karolix::test
