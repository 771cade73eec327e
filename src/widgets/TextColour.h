#pragma once

#include <QColor>

class QWidget;

namespace karolix {

// Sets a control's text colour (labels, fields, button captions) for its enabled states only, so a disabled
// control still looks disabled.
void setTextColour(QWidget* widget, const QColor& colour);

} // namespace karolix
