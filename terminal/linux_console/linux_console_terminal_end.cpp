// Every way out the program takes itself: the normal end in its two steps
// and the console going away.  The ends the port takes on its own (signals)
// restore the console the same way.
#include <algorithm>
#include <array>
#include <cstdlib>

#include "terminal/linux_console/linux_console_terminal.h"
#include "terminal/linux_console/palette.h"

namespace terminal::linux_console {
namespace {

// Colours reset, cursor shown, the console's own palette back: what every
// way out leaves behind.
constexpr std::string_view kColorsResetCursorShown = "\x1b[0m\x1b[?25h";

}  // namespace

// What a signal handler writes before it restores the keyboard and ends
// (or stops), as the console shows the screen now:
//   [ESC [ row ; column H  the cell's own colours  its glyph]  the pointer's
//                        cell as the grid holds it, when a pointer is drawn
//   ESC [ 25 ; 1 H       the cursor at the start of the bottom row, or with
//   ESC [ 1 ; 1 H ESC [ 2 K  the notice standing: the notice erased
//   ESC [ 0 m ESC [ ? 25 h  the palette reset
// Rebuilt only when the pointer's cell or the notice changes.
void LinuxConsoleTerminal::UpdateSignalRestore() {
  std::optional<int> pointer;
  Cell own{};
  const bool drawn = pointer_ && *pointer_ >= 0 && *pointer_ < presenter_.rows * kColumns;
  if (cells_ != nullptr && !notice_shown_ && drawn) {
    pointer = pointer_;
    own = (*cells_)[static_cast<std::size_t>(*pointer_)];
  }
  if (signal_restore_valid_ && pointer == restore_pointer_ && own == restore_own_ &&
      notice_shown_ == restore_notice_) {
    return;
  }
  signal_restore_valid_ = true;
  restore_pointer_ = pointer;
  restore_own_ = own;
  restore_notice_ = notice_shown_;
  signal_restore_.clear();
  if (pointer) {
    AppendCursorMove(signal_restore_, *pointer / kColumns + 1, *pointer % kColumns + 1);
    std::optional<SgrState> unknown_colours;
    AppendColorChange(unknown_colours, own, ColorMode::kLinuxConsole, signal_restore_);
    signal_restore_ += GlyphBytes(own.ch, presenter_.encoding);
  }
  if (notice_shown_) {
    signal_restore_ += "\x1b[1;1H\x1b[2K";
  } else {
    AppendCursorMove(signal_restore_, kRows, 1);
  }
  signal_restore_ += kColorsResetCursorShown;
  signal_restore_ += kPaletteReset;
  port_.SetSignalRestore(signal_restore_);
}

void LinuxConsoleTerminal::StopMouseReporting() {
  Present();
  mouse_reporting_ = false;
}

void LinuxConsoleTerminal::SendEnd(int row, int column) {
  if (notice_shown_) {
    out_ += "\x1b[1;1H\x1b[2K";
  } else {
    AppendCursorMove(out_, std::clamp(row, 1, kRows), std::clamp(column, 1, kColumns));
  }
  out_ += kColorsResetCursorShown;
  out_ += kPaletteReset;
  port_.Write(out_);
  out_.clear();
}

// The keys handed back: the program's, then those still waiting, each as
// the bytes the console would have sent for it.
void LinuxConsoleTerminal::Finish(int row, int column, std::span<const KeyEvent> unread_keys,
                                  int status) {
  SetPointer(std::nullopt);
  Present();
  SendEnd(row, column);
  std::string keys;
  for (const KeyEvent& key : unread_keys) keys += HandBackBytes(key);
  std::array<char, 256> buffer{};
  for (;;) {
    const ReadResult result = port_.ReadKeyCodes(buffer.data(), buffer.size());
    if (result.status != ReadStatus::kData || !key_codes_) break;
    for (std::size_t at = 0; at < result.count; ++at) {
      const KeyCodeResult taken = key_codes_->Take(static_cast<std::uint8_t>(buffer[at]));
      if (taken.key) keys += HandBackBytes(*taken.key);
    }
  }
  port_.CloseMouse();
  // After the keyboard mode, whose change empties the tty's input, and
  // while the tty is still raw, so that only the shell echoes them.
  port_.RestoreKeyboard();
  if (!keys.empty()) port_.HandBack(keys);
  port_.RestoreMode();
  port_.Exit(status);
  std::abort();  // Exit does not return
}

// Reading the console failed: what can be restored is, and the program ends.
void LinuxConsoleTerminal::ConsoleGone() {
  out_ += kColorsResetCursorShown;
  out_ += kPaletteReset;
  port_.Write(out_);
  out_.clear();
  port_.CloseMouse();
  port_.RestoreMode();
  port_.Exit(1);
  std::abort();  // Exit does not return
}

}  // namespace terminal::linux_console
