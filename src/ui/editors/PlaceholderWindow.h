#pragma once

#include <QWidget>

namespace karolix {

// A window of the program whose own contents are still to come: a real, empty, hidden top-level window with the
// name, caption and size the rest of the program expects, so that start-up and shut-down treat it as the real one.
class PlaceholderWindow : public QWidget
{
    Q_OBJECT
public:
    PlaceholderWindow(const QString& objectName, const QString& caption, QSize clientSize, QWidget* parent = nullptr);
};

} // namespace karolix
