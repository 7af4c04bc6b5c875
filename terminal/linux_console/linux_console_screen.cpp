// What the console shows: the grid presented with the pointer over it in
// the console's colours, or the notice on a console too small for it.
#include <algorithm>

#include "terminal/linux_console/linux_console_terminal.h"
#include "terminal/linux_console/palette.h"
#include "terminal/small_window.h"

namespace terminal::linux_console {
namespace {

// Colours reset, cursor home, whole screen erased.
constexpr std::string_view kEraseAll = "\x1b[0m\x1b[H\x1b[2J";
// The cursor hidden while the program runs.
constexpr std::string_view kCursorHidden = "\x1b[?25l";

}  // namespace

void LinuxConsoleTerminal::ShowScreen(const CellGrid* cells, const std::uint64_t* version) {
  cells_ = cells;
  version_ = version;
}

bool LinuxConsoleTerminal::WindowTooSmall() const {
  return terminal::WindowTooSmall(size_.columns, size_.rows);
}

// The palette and the hidden cursor go out again with every repaint: a
// console switched to and back, or continued after a stop, may have lost
// them.
void LinuxConsoleTerminal::RepaintAll() {
  repaint_ = true;
  out_ += VgaPaletteBytes();
  out_ += kCursorHidden;
}

bool LinuxConsoleTerminal::HasChange() const {
  if (cells_ == nullptr) return !out_.empty();
  if (WindowTooSmall()) return repaint_ || !notice_shown_ || !out_.empty();
  return repaint_ || notice_shown_ || *version_ != presented_version_ || pointer_changed_ ||
         !out_.empty();
}

// One write for all that changed; nothing, not even a comparison of the
// grid, when nothing did.
void LinuxConsoleTerminal::Present() {
  if (!HasChange()) return;
  if (cells_ != nullptr && WindowTooSmall()) {
    if (repaint_ || !notice_shown_) {
      out_ += kEraseAll;
      const auto width = std::clamp<std::size_t>(static_cast<std::size_t>(size_.columns), 0,
                                                 kSmallWindowNotice.size());
      out_ += kSmallWindowNotice.substr(0, width);
      notice_shown_ = true;
      repaint_ = false;
    }
  } else if (cells_ != nullptr) {
    if (repaint_ || notice_shown_) {
      out_ += kEraseAll;
      presenter_.shown_valid = false;
      presenter_.cursor_index = -1;
      presenter_.sgr.reset();
      repaint_ = false;
      notice_shown_ = false;
    }
    presenter_.rows = size_.rows >= kRows ? kRows : kRows - 1;
    PresentFrame(*cells_, pointer_, ColorMode::kLinuxConsole, presenter_, out_);
    presented_version_ = *version_;
    pointer_changed_ = false;
  }
  port_.Write(out_);
  out_.clear();
  UpdateSignalRestore();
}

}  // namespace terminal::linux_console
