// Turning the cell grid into the bytes that make a terminal show it.
// Knows escape sequences; does no I/O.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "terminal/cell_grid.h"
#include "terminal/glyphs.h"

namespace terminal {

enum class ColorMode { kIndexed16, kTrueColor };

// kTrueColor when COLORTERM (may be null) is "truecolor" or "24bit".
ColorMode ColorModeFromColorterm(const char* colorterm);

// The PC text-mode pointer over `cell`: same character, attribute
// (attribute AND 77h) XOR 77h.
Cell PointerCell(Cell cell);

// What the terminal is known to show, and where its cursor and colours stand.
struct PresenterState {
  CellGrid shown{};
  bool shown_valid = false;   // false: nothing known, next frame is sent whole
  int cursor_index = -1;      // cell the terminal cursor is on, -1 unknown
  std::optional<Cell> sgr;    // colours last sent (ch unused), unknown if empty
  // Rows the terminal has, 24 or 25: on a 24-row terminal row 25 is never
  // sent (a move there would land on row 24).  Change it only together with
  // shown_valid = false.
  int rows = kRows;
};

// Appends to `out` the bytes that turn what `state` says is shown into
// `frame` with the pointer drawn over cell `pointer_index` (if any; an index
// outside 0-1999 draws none), sending only the cells that differ (every cell
// when state.shown_valid is false) on the rows the terminal has.  Updates
// `state`.  Returns whether any cell was sent; sends nothing when nothing
// differs.  The caller resets state.cursor_index and state.sgr whenever it
// writes anything else that moves the cursor or sets colours.
// The bytes are only these, per cell sent in row order:
//   ESC [ row ; column H   when the cursor is not already on the cell (after
//                          column 80 it counts as unknown: pending wrap);
//                          instead, when shorter, the cells between are sent
//                          again unchanged in the colours in force
//   ColorSequence          when the colours differ from state.sgr
//   the UTF-8 glyph        (GlyphUtf8)
// Never CR, LF or anything that could scroll.
bool PresentFrame(const CellGrid& frame, std::optional<int> pointer_index, ColorMode mode,
                  PresenterState& state, std::string& out);

// The SGR sequence that selects the colours of `cell` (background always
// explicit).  One sequence that starts with a reset, so nothing of the colours
// before lingers, then ";5" when fg is 16-31 (blinking), then the foreground
// and the background (fg and bg taken modulo 32 and 16):
//   kIndexed16  ESC [ 0 [;5] ; F ; B m          F 30-37 / 90-97, B 40-47 / 100-107
//               e.g. 15 on 1: "\x1b[0;97;44m", 20 on 0: "\x1b[0;5;31;40m"
//   kTrueColor  ESC [ 0 [;5] ; 38;2;r;g;b ; 48;2;r;g;b m   (exact VGA palette)
//               e.g. 15 on 1: "\x1b[0;38;2;255;255;255;48;2;0;0;170m"
std::string ColorSequence(Cell cell, ColorMode mode);

}  // namespace terminal
