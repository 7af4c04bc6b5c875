// Turning the cell grid into the bytes that make a terminal show it: the
// diff of what is shown against the frame, and the colours as SGR.  Shared
// by the back ends that speak escape sequences (the VT back end and the
// Linux console's); knows escape sequences, does no I/O.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "terminal/cell_grid.h"
#include "terminal/glyphs.h"

namespace terminal {

// kIndexed16: the 16 colours of SGR 30-37 / 90-97, 40-47 / 100-107.
// kTrueColor: the VGA palette as 24-bit colours.  kLinuxConsole: the Linux
// console's 16 colours, whose attribute byte is the PC's: foregrounds 8-15
// with SGR 90-97, backgrounds 0-7 only (SGR 100-107 give 0-7 there: a
// bright background shows dark), blink with SGR 5, no reverse video; the
// console keeps the intensity of SGR 90-97 through a later SGR 30-37, so a
// dark foreground after a bright one is preceded by SGR 22.
enum class ColorMode { kIndexed16, kTrueColor, kLinuxConsole };

// The environment variables the colour mode is chosen from; null: unset.
struct ColorEnvironment {
  const char* colorterm = nullptr;  // COLORTERM
  const char* term = nullptr;       // TERM
  const char* sty = nullptr;        // STY, set by GNU screen
  const char* tmux = nullptr;       // TMUX, set by tmux
};

// kTrueColor when COLORTERM is "truecolor" or "24bit", except under GNU
// screen (TERM beginning with "screen", STY set and TMUX unset), which drops
// 24-bit colours: the 16 colours there, whatever COLORTERM says.  tmux also
// sets TERM=screen* but sets TMUX too, and keeps 24-bit colours.
ColorMode ColorModeFromEnvironment(const ColorEnvironment& environment);

// The colour attributes the terminal has in force, as SGR last set them.
struct SgrState {
  std::uint8_t fg = 0;   // 0-15, PC numbering
  std::uint8_t bg = 0;   // 0-15
  bool blink = false;    // SGR 5 / 25
  bool reverse = false;  // SGR 7 / 27: fg and bg shown the other way round (indexed only)
  bool operator==(const SgrState&) const = default;
};

// What the terminal is known to show, and where its cursor and colours stand.
struct PresenterState {
  CellGrid shown{};
  bool shown_valid = false;     // false: nothing known, next frame is sent whole
  int cursor_index = -1;        // cell the terminal cursor is on, -1 unknown
  std::optional<SgrState> sgr;  // colour attributes in force, unknown if empty
  // Rows the terminal has, 24 or 25: on a 24-row terminal row 25 is never
  // sent (a move there would land on row 24).  Change it only together with
  // shown_valid = false.
  int rows = kRows;
  // How the terminal decodes glyphs.  Change it only together with
  // shown_valid = false (the terminal's screen erased).
  Encoding encoding = Encoding::kUtf8;
};

// Appends ESC [ row ; column H (both 1-based, written in decimal).
void AppendCursorMove(std::string& out, int row, int column);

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
//   AppendColorChange      when the colours shown differ from the cell's
//   the glyph              (GlyphBytes in state.encoding)
// Never CR, LF or anything that could scroll.
bool PresentFrame(const CellGrid& frame, std::optional<int> pointer_index, ColorMode mode,
                  PresenterState& state, std::string& out);

// Appends the SGR that makes the terminal show the colours of `cell`
// (foreground, background, blink for fg 16-31; fg and bg taken modulo 32 and
// 16) when `sgr` is in force, and updates `sgr`.  Nothing when they show
// already.  The background in force is always one set explicitly, never the
// terminal's default.
//   `sgr` unknown: a reset, then blink, foreground and background:
//     kIndexed16  ESC [ 0 [;5] ; F ; B m   F 30-37 / 90-97, B 40-47 / 100-107
//                 e.g. 15 on 1: "\x1b[0;97;44m"
//     kLinuxConsole  the same with B 40-47 only: 15 on 9 is "\x1b[0;97;44m"
//     kTrueColor  ESC [ 0 m ESC [ [5;] 38;2;r;g;b ; 48;2;r;g;b m (exact VGA
//                 palette).  A reset never shares a sequence with a 24-bit
//                 colour: some terminals drop the colour then.
//   `sgr` known: one sequence with only what changes: 5 / 25 for blink,
//     7 / 27 for reverse, the foreground, the background.
//     kIndexed16  of the two ways to show the cell, plain or reversed (fg
//                 and bg swapped, SGR 7), the shorter: the pointer over
//                 light grey on black is "ESC [ 7 m".
//     kLinuxConsole  never reverse video; a dark foreground after a bright
//                 one: 22 ahead of it ("\x1b[22;30m").
//     kTrueColor  never reverse video (some terminals draw it wrongly with
//                 24-bit colours); a blank cell (00h, 20h) needs only its
//                 background: foreground and blink stay as they are.
void AppendColorChange(std::optional<SgrState>& sgr, Cell cell, ColorMode mode, std::string& out);

// Appends what draws `cell` at `index` (0-1999) in its own colours,
// whatever the terminal shows and has in force: ESC [ row ; column H,
// AppendColorChange from unknown colours (a reset, then the cell's), the
// glyph in `encoding`.  A restore's picture of the cell under the pointer.
void AppendCellFromUnknown(std::string& out, int index, Cell cell, ColorMode mode,
                           Encoding encoding);

}  // namespace terminal
