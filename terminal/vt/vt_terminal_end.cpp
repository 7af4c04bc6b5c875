// Every way out of the terminal: the normal end in its two steps, the
// terminal going away, and the bytes the signal handlers send.  All of them
// restore with RestoreBytes.
#include <algorithm>
#include <cstdlib>

#include "terminal/vt/vt_terminal.h"

namespace terminal::vt {
namespace {

// How long the end waits for the answer to ESC [ 6 n: three round trips of
// the start question, within these bounds.
constexpr std::int64_t kDrainRoundTrips = 3;
constexpr std::int64_t kShortestDrainMs = 200;
constexpr std::int64_t kLongestDrainMs = 2000;
// A signal handler leaves the cursor at the start of the bottom row.
constexpr CursorPlace kSignalRestoreCursor{kRows, 1};

}  // namespace

void VtTerminal::UpdateSignalRestore() {
  signal_restore_.clear();
  AppendRestoreBytes(signal_restore_, mouse_reporting_, display_.ShownEndPicture(),
                     kSignalRestoreCursor);
  port_.SetSignalRestore(signal_restore_);
}

void VtTerminal::StopMouseReporting() {
  Present();
  FinishProbe();
  if (!mouse_reporting_) return;
  mouse_reporting_ = false;
  display_.Send(kMouseReportingOff);
  if (!port_.HasTerminal()) return;
  // A terminal that did not answer at the start is not asked: what has come
  // is read, and that is all.
  const std::int64_t drain_ms = round_trip_ms_ ? std::clamp(kDrainRoundTrips * *round_trip_ms_,
                                                            kShortestDrainMs, kLongestDrainMs)
                                               : 0;
  std::int64_t give_up = port_.NowMs() + drain_ms;
  if (round_trip_ms_) {
    display_.Send(kAskCursorPosition);
    port_.OweAnswerUntil(give_up);
  }
  Present();
  input_.SetDraining(true);
  input_.HoldEscUntil(give_up);
  while (!input_.CursorReportSeen()) {
    ReadReady();
    const std::int64_t now = port_.NowMs();
    if (input_.CursorReportSeen() || now >= give_up) break;
    port_.Wait(true, false, static_cast<int>(give_up - now));
    // As in a look: raw mode back after a stop, no spin.  A stop that came
    // inside the drain spent its time waiting for the answer, so after the
    // continue the drain waits its time once more, from then.
    if (HandleSignals().continued) {
      give_up = port_.NowMs() + drain_ms;
      input_.HoldEscUntil(give_up);
    }
  }
  input_.SetDraining(false);
  if (round_trip_ms_) port_.OweAnswerUntil(std::nullopt);
}

void VtTerminal::Finish(int row, int column, std::span<const KeyEvent> unread_keys, int status) {
  Present();
  display_.SendRestore(mouse_reporting_, CursorPlace{row, std::min(column, kColumns)});
  mouse_reporting_ = false;
  Present();
  if (port_.HasTerminal()) {
    std::string keys;
    for (const KeyEvent& key : unread_keys) keys += HandBackBytes(key);
    keys += input_.KeptKeyBytes();
    keys += input_.Pending();
    // Handed back while the terminal is still raw, so nothing echoes them.
    if (!keys.empty()) HandBackKeys(keys);
    port_.RestoreMode();
  }
  port_.Exit(status);
  std::abort();  // Exit does not return
}

// A handed-back byte lands behind the bytes never read, so those are read
// and go back behind the kept keys: the shell gets every key in the order
// it was typed.  Whether the system takes keys back is found out with the
// first byte, before anything more is read: where it refuses, the kept keys
// are lost and the bytes never read stay where they are, for the shell.
void VtTerminal::HandBackKeys(const std::string& keys) {
  const int never_read = port_.UnreadTerminalBytes();
  if (!port_.HandBack(std::string_view(keys).substr(0, 1))) return;
  std::string rest = keys.substr(1);
  // The first byte now stands behind them; they are read up to it.
  if (never_read > 0) rest += input_.TakeUnreadBytes(static_cast<std::size_t>(never_read));
  port_.HandBack(rest);
}

// Reading the terminal failed or found its end: whatever of the restore a
// terminal still there can take is sent, then the settings go back.
void VtTerminal::TerminalGone() {
  port_.Write(RestoreBytes(mouse_reporting_, display_.ShownEndPicture(), std::nullopt));
  port_.RestoreMode();
  port_.Exit(1);
  std::abort();  // Exit does not return
}

}  // namespace terminal::vt
