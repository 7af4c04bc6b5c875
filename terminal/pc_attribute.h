// A cell's colours as the PC's text attribute, and the PC text-mode mouse
// pointer drawn over a cell: what every back end shows the same way.
#pragma once

#include <cstdint>

#include "terminal/cell_grid.h"

namespace terminal {

// The PC attribute of a cell: foreground in the low nibble, background in
// the high one (bit 7 a bright background).  Blinking (foregrounds 16-31)
// has no bit here: it shows as fg - 16.
constexpr std::uint16_t CellAttribute(const Cell& cell) {
  return static_cast<std::uint16_t>(((cell.bg & 0x0f) << 4) | (cell.fg & 0x0f));
}

// The PC text-mode pointer over a cell of `attribute`: (attribute AND 77h)
// XOR 77h, foreground and background inverted, brightness and blink dropped.
constexpr std::uint16_t PointerAttribute(std::uint16_t attribute) {
  return static_cast<std::uint16_t>((attribute & 0x77) ^ 0x77);
}

// `cell` as shown with the pointer over it: the same character, the
// colours inverted as PointerAttribute does.
constexpr Cell WithPointerDrawn(Cell cell) {
  cell.fg = static_cast<std::uint8_t>((cell.fg & 7) ^ 7);
  cell.bg = static_cast<std::uint8_t>((cell.bg & 7) ^ 7);
  return cell;
}

}  // namespace terminal
