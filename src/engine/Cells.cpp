/*
 * Joins cells 11 to 17 in order into the VIN serial characters.
 */
#include "engine/Cells.h"

namespace karolix {

QString serialChars(const Cells& cells)
{
    QString joined;
    for (int k = 11; k <= 17; ++k)
        joined += cells[k - 1];
    return joined;
}

} // namespace karolix
