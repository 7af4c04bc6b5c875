// Every way out the program takes itself: the normal end in its two steps
// and the console going away.  The ends the port takes on its own (signals)
// restore the console the same way.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>

#include "terminal/linux_console/linux_console_terminal.h"
#include "terminal/linux_console/palette.h"

namespace terminal::linux_console {
namespace {

// Colours reset, cursor shown, the console's own palette back: what every
// way out leaves behind.
constexpr std::string_view kColorsResetCursorShown = "\x1b[0m\x1b[?25h";
// The notice's row erased, the cursor at its start.
constexpr std::string_view kNoticeErased = "\x1b[1;1H\x1b[2K";

}  // namespace

// What a signal handler writes before it restores the keyboard and ends:
// the cell under the pointer in its own colours (AppendCellFromUnknown),
// then the cursor at the start of the bottom row (or, over the notice, its
// row erased), the colours, the cursor's showing and the palette reset.
void LinuxConsoleTerminal::UpdateSignalRestore() {
  signal_restore_.clear();
  if (restore_pointer_) {
    AppendCellFromUnknown(signal_restore_, *restore_pointer_, restore_own_,
                          ColorMode::kLinuxConsole, presenter_.encoding);
  }
  if (restore_notice_) {
    signal_restore_ += kNoticeErased;
  } else {
    AppendCursorMove(signal_restore_, kRows, 1);
  }
  signal_restore_ += kColorsResetCursorShown;
  signal_restore_ += kPaletteReset;
  port_.SetSignalRestore(signal_restore_);
}

// After a present: the signal restore built again when the pointer's cell,
// its look or the notice changed.
void LinuxConsoleTerminal::UpdateSignalRestoreAfterPresent() {
  std::optional<int> pointer;
  Cell own{};
  const int cells_shown = presenter_.rows * kColumns;
  if (cells_ != nullptr && !notice_shown_ && pointer_ && *pointer_ >= 0 &&
      *pointer_ < cells_shown) {
    pointer = pointer_;
    own = (*cells_)[static_cast<std::size_t>(*pointer_)];
  }
  if (pointer == restore_pointer_ && own == restore_own_ && notice_shown_ == restore_notice_) {
    return;
  }
  restore_pointer_ = pointer;
  restore_own_ = own;
  restore_notice_ = notice_shown_;
  UpdateSignalRestore();
}

void LinuxConsoleTerminal::StopMouseReporting() {
  Present();
  mouse_reporting_ = false;
}

void LinuxConsoleTerminal::SendEnd(int row, int column) {
  if (notice_shown_) {
    out_ += kNoticeErased;
  } else {
    AppendCursorMove(out_, std::clamp(row, 1, kRows), std::clamp(column, 1, kColumns));
  }
  out_ += kColorsResetCursorShown;
  out_ += kPaletteReset;
  port_.Write(out_);
  out_.clear();
}

// The keys handed back: those typed before medium-raw began as they came,
// then the program's and those still waiting, each as the bytes the console
// would have sent for it.
void LinuxConsoleTerminal::Finish(int row, int column, std::span<const KeyEvent> unread_keys,
                                  int status) {
  SetPointer(std::nullopt);
  Present();
  SendEnd(row, column);
  std::string keys = typed_ahead_;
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
