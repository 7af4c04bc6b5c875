// Every way out of the terminal: the normal end in its two steps, the
// terminal going away, and the bytes the signal handlers send.  All of them
// restore with RestoreBytes.
#include <algorithm>
#include <cstdlib>

#include "terminal/terminal.h"

namespace terminal {
namespace {

// How long the end waits for the answer to ESC [ 6 n: three round trips of
// the start question, within these bounds.
constexpr std::int64_t kDrainRoundTrips = 3;
constexpr std::int64_t kShortestDrainMs = 200;
constexpr std::int64_t kLongestDrainMs = 2000;
// A signal handler leaves the cursor at the start of the bottom row.
constexpr CursorPlace kEmergencyCursor{kRows, 1};

}  // namespace

void Terminal::UpdateEmergencyRestore() {
  emergency_restore_.clear();
  AppendRestoreBytes(emergency_restore_, mouse_reporting_, display_.ShownEndPicture(),
                     kEmergencyCursor);
  port_.SetEmergencyRestore(emergency_restore_);
}

void Terminal::StopMouseReporting() {
  display_.Present();
  FinishProbe();
  if (!mouse_reporting_) return;
  mouse_reporting_ = false;
  display_.Send(kMouseReportingOff);
  if (!port_.HasTerminal()) return;
  // A terminal that did not answer at the start is not asked: what has come
  // is read, and that is all.
  if (!round_trip_ms_) {
    display_.Present();
    input_.SetDraining(true);
    ReadReady();
    input_.SetDraining(false);
    return;
  }
  display_.Send(kAskCursorPosition);
  display_.Present();
  input_.SetDraining(true);
  const std::int64_t drain_ms =
      std::clamp(kDrainRoundTrips * *round_trip_ms_, kShortestDrainMs, kLongestDrainMs);
  const std::int64_t give_up = port_.NowMs() + drain_ms;
  while (!input_.CursorReportSeen()) {
    ReadReady();
    const std::int64_t now = port_.NowMs();
    if (input_.CursorReportSeen() || now >= give_up) break;
    port_.Wait(true, false, static_cast<int>(give_up - now));
  }
  input_.SetDraining(false);
}

void Terminal::Finish(int row, int column, std::string_view unread_keys, int status) {
  display_.Present();
  display_.SendRestore(mouse_reporting_, CursorPlace{row, std::min(column, kColumns)});
  mouse_reporting_ = false;
  display_.Present();
  if (port_.HasTerminal()) {
    std::string keys(unread_keys);
    keys += input_.Pending();
    // Bytes never read go back behind them, so the shell gets every key in
    // the order it was typed (a handed-back byte lands behind unread ones).
    if (!keys.empty()) keys += input_.TakeUnreadBytes();
    // Handed back while the terminal is still raw, so nothing echoes them.
    if (!keys.empty()) port_.HandBack(keys);
    port_.RestoreMode();
  }
  port_.Exit(status);
  std::abort();  // Exit does not return
}

// Reading the terminal failed or found its end: whatever of the restore a
// terminal still there can take is sent, then the settings go back.
void Terminal::TerminalGone() {
  port_.Write(RestoreBytes(mouse_reporting_, display_.ShownEndPicture(), std::nullopt));
  port_.RestoreMode();
  port_.Exit(1);
  std::abort();  // Exit does not return
}

}  // namespace terminal
