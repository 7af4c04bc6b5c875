// A cell's colours as the PC's text attribute, and the PC text-mode mouse
// pointer drawn over a cell: what every back end shows the same way.
#pragma once

#include <array>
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

// The VGA's 16 text colours as 0xRRGGBB, by PC colour number (blue in bit
// 0, green in bit 1, red in bit 2, bright in bit 3): black, blue, green,
// cyan, red, magenta, brown, light grey, then their bright forms.
// clang-format off
inline constexpr std::array<std::uint32_t, 16> VGA_PALETTE = {
    0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
    0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff,
};
// clang-format on

// The ANSI number (red in bit 0, blue in bit 2) of a PC colour number, and
// the other way round: the swap is its own inverse.
constexpr int AnsiFromPc(int pc_colour) {
  return (pc_colour & 0b1010) | ((pc_colour & 1) << 2) | ((pc_colour & 4) >> 2);
}

}  // namespace terminal
