// The 80x25 grid of text cells that the terminal shows.
#pragma once

#include <array>
#include <cstdint>

namespace terminal {

inline constexpr int kColumns = 80;
inline constexpr int kRows = 25;
inline constexpr int kCellCount = kColumns * kRows;

// One text cell: a code page 437 byte and its colours in PC numbering.
// fg 0-15 are the 16 colours, 16-31 the colour fg-16 blinking; bg 0-15.
struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t fg = 7;
  std::uint8_t bg = 0;
  bool operator==(const Cell&) const = default;
};

// Row-major, index (row - 1) * 80 + (column - 1) for 1-based row and column.
using CellGrid = std::array<Cell, kCellCount>;

constexpr int CellIndex(int row, int column) { return (row - 1) * kColumns + (column - 1); }

}  // namespace terminal
