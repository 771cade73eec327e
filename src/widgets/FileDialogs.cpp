#include "widgets/FileDialogs.h"

#include <QFileDialog>

#include <deque>

namespace karolix {

namespace {
std::deque<QString> g_names;
int g_asked = 0;
} // namespace

QString FileDialogs::openFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
{
    ++g_asked;
    if (!g_names.empty()) {
        QString name = g_names.front();
        g_names.pop_front();
        return name;
    }
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

void FileDialogs::setNextFileName(const QString& path)
{
    g_names.push_back(path);
}

void FileDialogs::clearFileNames()
{
    g_names.clear();
}

int FileDialogs::asked()
{
    return g_asked;
}

} // namespace karolix
