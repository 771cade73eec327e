#pragma once

#include <QIcon>
#include <QPixmap>

namespace karolix {

// The program's own pictures, drawn at run time so nothing binary has to travel with the sources: the about box's
// product picture and the glyphs of the main window's three command buttons.
namespace Artwork {
QPixmap productPicture(); // 308 x 222
QIcon searchGlyph();
QIcon markingGlyph();
QIcon inputGlyph();
} // namespace Artwork

} // namespace karolix
