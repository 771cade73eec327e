#pragma once

#include <QColor>
#include <QString>

#include <span>

class QWidget;

namespace karolix {

// A control created under its described component name, which is its objectName.
template <typename W> W* makeNamed(QWidget* parent, const QString& name)
{
    auto* w = new W(parent);
    w->setObjectName(name);
    return w;
}

// Where a window's control stands, in pixels of its parent: the window layouts are tables of these.
struct ControlBox
{
    const char* name; // objectName
    int x, y, w, h;   // w, h < 0: the control keeps its own size
};

// Places the named descendants of a window as the table says.
void placeControls(QWidget* window, std::span<const ControlBox> layout);

// Fills a control's background with a colour of its own instead of its parent's.
void setBackgroundColour(QWidget* widget, const QColor& colour);

} // namespace karolix
