// The smallest window the program's screen fits in, and the notice shown in
// a smaller one until it is enlarged.
#pragma once

#include <string_view>

#include "terminal/cell_grid.h"

namespace terminal {

// The screen needs 80 columns and all rows but the last: at 80x24
// everything the program writes is visible, since it never writes to row 25.
inline constexpr int kLeastColumns = kColumns;
inline constexpr int kLeastRows = kRows - 1;

// Shown on the window's first row, cut to its width.
inline constexpr std::string_view kSmallWindowNotice =
    "Bitte das Fenster auf mindestens 80 x 24 Zeichen vergroessern";

constexpr bool WindowTooSmall(int columns, int rows) {
  return columns < kLeastColumns || rows < kLeastRows;
}

}  // namespace terminal
