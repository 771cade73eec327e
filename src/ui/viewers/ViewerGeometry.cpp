#include "ui/viewers/ViewerGeometry.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>

namespace karolix {

QRect viewerPictureRect(QSize picture, QSize screen, bool stretch)
{
    // 64 bits: the products below overflow int for large pictures on large screens.
    const qint64 w = picture.width();
    const qint64 h = picture.height();
    const qint64 viewerWidth = screen.width();
    const qint64 viewerHeight = screen.height();
    if (w <= 0 || h <= 0)
        return {};

    auto rect = [](qint64 left, qint64 top, qint64 width, qint64 height) {
        return QRect(int(left), int(top), int(width), int(height));
    };

    if (!stretch) {
        if (w > viewerWidth || h > viewerHeight)
            return rect(0, 0, w, h);
        return rect((viewerWidth - w) / 2, (viewerHeight - h) / 2, w, h);
    }

    // w / h <= 4 / 3 asked without division: for whole pixel counts a quotient that is not exactly 4/3 lies at
    // least 1/(3h) away from it, far beyond any rounding, so this agrees with the floating-point comparison and
    // has no rounding of its own. The same goes for the truncated quotients: integer division truncates as well.
    if (3 * w <= 4 * h) {
        const qint64 height = viewerHeight - 4;
        const qint64 width = w * height / h;
        const qint64 spare = viewerWidth - width;
        return rect(spare >= 25 ? spare / 2 : 0, 0, width, height);
    }
    const qint64 width = viewerWidth - 4;
    const qint64 height = h * width / w;
    const qint64 spare = viewerHeight - height;
    return rect(0, spare >= 25 ? spare / 2 : 0, width, height);
}

QRect viewerScreenRect()
{
    const QWidget* active = QApplication::activeWindow();
    const QScreen* screen = active != nullptr ? active->screen() : nullptr;
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->geometry() : QRect();
}

} // namespace karolix
