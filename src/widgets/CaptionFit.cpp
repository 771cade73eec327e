#include "CaptionFit.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace karolix {

namespace {

constexpr int NarrowestStretch = 70; // percent of the designed width; narrower is no longer easy to read
constexpr int StretchStep = 5;

} // namespace

bool captionFits(const QWidget* control)
{
    if (const auto* push = qobject_cast<const QPushButton*>(control)) {
        // A push button's size hint has a floor of its own; what counts is the caption inside the frame.
        const int margins = 2 * push->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, push);
        return push->fontMetrics().horizontalAdvance(push->text()) + margins <= push->width();
    }
    return control->sizeHint().width() <= control->width();
}

namespace {

void fitCaption(QWidget* control)
{
    QFont font = control->font();
    if (font.stretch() != QFont::AnyStretch) {
        font.setStretch(QFont::AnyStretch);
        control->setFont(font);
    }
    for (int stretch = 100 - StretchStep; !captionFits(control) && stretch >= NarrowestStretch;
         stretch -= StretchStep) {
        font.setStretch(stretch);
        control->setFont(font);
    }
}

} // namespace

void fitCaptions(QWidget* window)
{
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (!label->text().isEmpty() && !label->wordWrap()) {
            fitCaption(label);
        }
    }
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (!button->text().isEmpty()) {
            fitCaption(button);
        }
    }
}

} // namespace karolix
