#pragma once

#include "widgets/CaptionFit.h"

#include <QAbstractButton>
#include <QLabel>
#include <QStringList>
#include <QWidget>

namespace karolix::test {

// The captions of a window's labels and buttons that do not fit their boxes, as "name: text (width N)".
// A caption that needs more room than its box is cut off on screen, whichever language put it there.
inline QStringList captionsThatDoNotFit(const QWidget* window)
{
    QStringList cut;
    const auto check = [&cut](const QWidget* control, const QString& text) {
        if (!text.isEmpty() && !captionFits(control)) {
            cut << QStringLiteral("%1: \"%2\" (width %3)").arg(control->objectName(), text).arg(control->width());
        }
    };
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        if (!label->wordWrap()) {
            check(label, label->text());
        }
    }
    for (const QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        check(button, button->text());
    }
    return cut;
}

} // namespace karolix::test
