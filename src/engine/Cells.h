#pragma once

#include <QString>

#include <array>

namespace karolix {

// The seventeen VIN cells C1..C17 as the input table holds them: each empty or one character, index k-1 for
// position k. Cells are kept as typed (upper case in practice); the engine never folds them itself.
using Cells = std::array<QString, 17>;

// Positions 11..17 joined; an empty cell leaves no character, so later characters move forward.
QString serialChars(const Cells& cells);

} // namespace karolix
