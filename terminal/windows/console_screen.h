// The grid as the console shows it: each cell a CHAR_INFO-like value (the
// code page 437 glyph as UTF-16, the PC attribute), and the rectangles of
// changed cells that bring the console to the grid, one write each.  Pure.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "terminal/cell_grid.h"
#include "terminal/glyphs.h"
#include "terminal/pc_attribute.h"
#include "terminal/windows/console_records.h"

namespace terminal::windows {
namespace console_glyphs {

// Every code page 437 glyph is one UTF-16 unit; 00h is a blank like 20h.
constexpr std::array<char16_t, 256> BuildGlyphUnits() {
  std::array<char16_t, 256> units{};
  for (std::size_t byte = 0; byte < units.size(); ++byte) {
    // value() fails the build for an entry that is not one UTF-8 character.
    const char32_t code_point = DecodeUtf8(GlyphUtf8(static_cast<std::uint8_t>(byte))).value();
    units[byte] = static_cast<char16_t>(code_point);
  }
  return units;
}
inline constexpr std::array<char16_t, 256> GLYPH_UNITS = BuildGlyphUnits();

}  // namespace console_glyphs

// The glyph of code page 437 `byte` as the console writes it.
constexpr char16_t GlyphUnit(std::uint8_t byte) { return console_glyphs::GLYPH_UNITS[byte]; }

// The console cell of a grid cell: the glyph, and the PC attribute as the
// console's own (the console cannot blink: foregrounds 16-31 show as fg - 16).
constexpr ConsoleCell ConsoleCellOf(const Cell& cell) {
  return {GlyphUnit(cell.ch), CellAttribute(cell)};
}

// One write: `area` in grid cells from 0, and its cells row by row.
struct ConsoleWrite {
  CellRect area;
  std::span<const ConsoleCell> cells;
};

class ConsoleScreen {
 public:
  ConsoleScreen();

  // The next frame writes every cell it can show.
  void Forget() { stale_ = true; }

  // The writes that bring the console from what it shows to `grid`, with
  // the pointer drawn over cell `pointer`, within the first `columns` x
  // `rows` cells of the grid (what the window shows of it).  Only changed
  // cells: consecutive rows that hold changes make one rectangle, from the
  // leftmost changed column among them to the rightmost.  Valid until the
  // next call; allocates nothing.
  const std::vector<ConsoleWrite>& Frame(const CellGrid& grid, std::optional<int> pointer,
                                         int columns, int rows);

  // What the console shows at cell `index` since the last frame.
  ConsoleCell Shown(int index) const { return shown_[static_cast<std::size_t>(index)]; }

 private:
  struct Band {
    int top, bottom, left, right;
  };
  void AddWrite(const Band& band);

  std::array<ConsoleCell, kCellCount> wanted_{};
  std::array<ConsoleCell, kCellCount> shown_{};
  bool stale_ = true;
  std::vector<ConsoleWrite> writes_;
  std::vector<ConsoleCell> cells_;
};

}  // namespace terminal::windows
