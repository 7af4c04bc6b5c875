// A terminal screen for presenter tests.  It understands exactly what the
// presenter may send: ESC [ row ; column H, ESC [ ... m (reset, blink,
// reverse, the colours of the mode; never a reset with a 24-bit colour in
// one sequence, never reverse video in 24-bit mode) and UTF-8 glyphs; in
// kLinuxConsole mode the colours as the Linux console takes them (SGR 22,
// an intensity that SGR 30-37 keep, dark backgrounds only).  Anything else (a control
// code, another sequence, a glyph without colours or position, a glyph that would rely on the
// autowrap after column 80) is a test failure.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/cell_grid.h"
#include "terminal/presenter.h"

namespace test_support {

constexpr int kUnset = -1;
constexpr std::string_view kNeverWritten = "✗";  // not a code page 437 glyph

struct VtCell {
  std::string glyph{kNeverWritten};
  int fg = kUnset;  // 0-31, 16-31 blinking
  int bg = kUnset;
};

class VirtualTerminal {
 public:
  explicit VirtualTerminal(terminal::ColorMode mode, int rows = terminal::kRows)
      : mode_(mode), rows_(rows) {}

  void Apply(std::string_view bytes);
  const VtCell& At(int index) const { return cells_[static_cast<std::size_t>(index)]; }
  // The cell the next glyph lands on; -1 when unknown or at a pending wrap.
  int CursorIndex() const { return pending_wrap_ ? -1 : cursor_; }

  int moves = 0;
  int color_changes = 0;
  int glyphs = 0;

 private:
  std::size_t ApplyEscape(std::string_view bytes, std::size_t at);
  std::size_t ApplyGlyph(std::string_view bytes, std::size_t at);
  void MoveCursor(const std::vector<int>& params);
  void SetColors(const std::vector<int>& params);
  void SetConsoleColors(const std::vector<int>& params);
  int TrueColor(const std::vector<int>& params, std::size_t& at);
  bool Check(bool holds, std::string_view what);

  terminal::ColorMode mode_;
  int rows_;
  std::array<VtCell, terminal::kCellCount> cells_{};
  int cursor_ = kUnset;
  bool pending_wrap_ = false;
  int fg_ = kUnset;
  int bg_ = kUnset;
  bool blink_ = false;
  bool reverse_ = false;
  // The Linux console's colour and intensity, which make up its foreground.
  int console_colour_ = kUnset;
  bool intensity_ = false;
  bool failed_ = false;  // in the bytes given to the latest Apply
};

// Pictures as text: 25 lines of glyphs, and 25 lines of colour runs
// (color_runs.h; "--" for a cell never written), of what the virtual
// terminal shows and of what a frame holds.
std::string ColorText(int fg, int bg);
std::string GlyphPicture(const VirtualTerminal& vt);
std::string ColorPicture(const VirtualTerminal& vt);
std::string GlyphPicture(const terminal::CellGrid& cells);
std::string ColorPicture(const terminal::CellGrid& cells);
// The same as far as a reader can see: a blank cell (00h, 20h) shows only its
// background, so its foreground and blink are left out.
std::string VisibleColorPicture(const VirtualTerminal& vt);
std::string VisibleColorPicture(const terminal::CellGrid& cells);

}  // namespace test_support
