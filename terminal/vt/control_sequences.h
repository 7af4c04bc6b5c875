// The escape sequences the terminal layer sends outside a frame, and the one
// recipe that undoes the program's terminal modes on every way out.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "terminal/presenter.h"

namespace terminal::vt {

// Mouse reporting on, in this order: press and release, motion with a button,
// motion without one, the SGR encoding.  Off is the reverse.
inline constexpr std::string_view kMouseReportingOn =
    "\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1006h";
inline constexpr std::string_view kMouseReportingOff =
    "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l";
// Cursor hidden while the program runs.
inline constexpr std::string_view kCursorHidden = "\x1b[?25l";
// Colours reset, cursor home, whole screen erased.
inline constexpr std::string_view kEraseAll = "\x1b[0m\x1b[H\x1b[2J";
// The cursor to row 1, column 1.
inline constexpr std::string_view kCursorHome = "\x1b[H";
// The whole row the cursor is on erased.
inline constexpr std::string_view kEraseLine = "\x1b[2K";
// The modes an earlier program may have left that change where or how
// cells are written, reset (sent once, at start, right after the erase;
// never set back):  ESC [ 4 l  insert mode off (replace);  ESC [ ? 6 l
// origin mode off (rows count from the screen's top);  ESC [ r  the
// scrolling region the whole screen;  ESC ( B  ESC ) B  G0 and G1 ASCII;
// SI (0Fh) G0 in use;  ESC SP F  replies in 7-bit form (ESC [, not 9Bh).
// ESC [ ? 6 l and ESC [ r move the cursor home.  A terminal that does not
// know one of them may show a stray cell, which the screen then draws over.
inline constexpr std::string_view kModesReset = "\x1b[4l\x1b[?6l\x1b[r\x1b(B\x1b)B\x0f\x1b F";
// Asks for the cursor position; the terminal answers ESC [ row ; column R.
inline constexpr std::string_view kAskCursorPosition = "\x1b[6n";

// Where the restore leaves the cursor.
struct CursorPlace {
  int row = 1;
  int column = 1;
};

// What the restore puts right on the screen besides the modes.
struct EndPicture {
  // Draws the cell under the pointer, as the terminal shows it inverted, in
  // its own colours: ESC [ row ; column H, colours, glyph.  Empty when no
  // pointer is shown.
  std::string_view pointer_cell;
  // The small-window notice stands on row 1, in the default colours (nothing
  // changes them while it stands).
  bool notice = false;
};

// The restore: mouse reporting off (when it is on), the pointer's cell in its
// own colours, the cursor placed, colours reset, cursor shown:
//   [kMouseReportingOff] [pointer_cell] [ESC [ row ; column H] ESC [ 0 m ESC [ ? 25 h
// With the notice standing it is erased and the cursor left at the start of
// its row instead of at `cursor`:  ... ESC [ 1 ; 1 H ESC [ 2 K ESC [ 0 m ...
// The normal end, the terminal going away and the signal handlers all send
// these bytes.
std::string RestoreBytes(bool mouse_reporting, const EndPicture& picture,
                         std::optional<CursorPlace> cursor);
// The same appended to `out` (allocates nothing when `out` has room).
void AppendRestoreBytes(std::string& out, bool mouse_reporting, const EndPicture& picture,
                        std::optional<CursorPlace> cursor);

}  // namespace terminal::vt
