#include "KeyPreview.h"

#include <QWidget>

namespace karolix {

bool isFirstKeyDelivery(const QWidget* window, const QObject* watched)
{
    const QWidget* focus = window->focusWidget();
    return watched == (focus != nullptr ? focus : window);
}

} // namespace karolix
