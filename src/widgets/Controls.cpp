#include "widgets/Controls.h"

#include <QPalette>
#include <QWidget>

namespace karolix {

void setBackgroundColour(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

void placeControls(QWidget* window, std::span<const ControlBox> layout)
{
    for (const ControlBox& box : layout) {
        auto* w = window->findChild<QWidget*>(QString::fromLatin1(box.name));
        Q_ASSERT(w != nullptr);
        if (box.w < 0)
            w->move(box.x, box.y);
        else
            w->setGeometry(box.x, box.y, box.w, box.h);
    }
}

} // namespace karolix
