#pragma once

#include <QRect>
#include <QSize>

class QWidget;

namespace karolix {

// Where the picture viewer puts a picture of size `picture` on a viewer of size `screen`, in the coordinates of
// its scroll box. Not stretched: the picture keeps its own size, centred when it fits and from the top-left
// corner when it is wider or taller than the screen. Stretched: it keeps its proportions and is fitted to the
// screen height when it is no wider than 4:3, else to the width, 4 pixels short, and centred along the other
// side only when at least 25 pixels are spare there. The 4:3 test is fixed; it does not follow the screen's own
// shape, so a wide picture on a wide screen may come out taller than the screen and scroll.
// An empty picture gives an empty rectangle.
QRect viewerPictureRect(QSize picture, QSize screen, bool stretch);

// The whole screen a viewer is to cover when it opens: the screen of the window the operator is working in,
// else the primary screen.
QRect viewerScreenRect();

} // namespace karolix
