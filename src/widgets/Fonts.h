#pragma once

#include <QColor>
#include <QFont>

namespace karolix {

// The faces of the window designs, mapped to metric-compatible free fonts: Times New Roman to Liberation Serif,
// MS Sans Serif and Arial to Liberation Sans. Sizes are pixel heights, as designed.
namespace Fonts {
QFont serif(int pixels, bool bold = false, bool italic = false);
QFont sans(int pixels, bool bold = false, bool italic = false);

// A Windows colour value (0x00BBGGRR) as a colour.
QColor fromWindows(quint32 bgr);
} // namespace Fonts

} // namespace karolix
