#include "ui/editors/PlaceholderWindow.h"

namespace karolix {

PlaceholderWindow::PlaceholderWindow(const QString& objectName, const QString& caption, QSize clientSize,
                                     QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    resize(clientSize);
}

} // namespace karolix
