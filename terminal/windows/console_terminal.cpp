#include "terminal/windows/console_terminal.h"

#include <algorithm>

namespace terminal::windows {
namespace {

// The most buttons function 0 counts.
constexpr int kMostButtons = 2;
// Room for what one look reads, set aside at start.
constexpr std::size_t kRecordRoom = 256;

}  // namespace

ConsoleTerminal::ConsoleTerminal(ConsolePort& console, InputSink& sink)
    : console_(console), sink_(sink), redirected_(console) {
  records_.reserve(kRecordRoom);
  keys_.reserve(kRecordRoom);
  reports_.reserve(kRecordRoom);
}

void ConsoleTerminal::ShowScreen(const CellGrid* cells, const std::uint64_t* version) {
  cells_ = cells;
  version_ = version;
}

void ConsoleTerminal::Start() {
  console_.EnterConsoleMode();
  PlaceAt(console_.Window());
}

// The window scrolled or resized within the buffer sends no record, so
// every look asks where it stands (one GetConsoleScreenBufferInfo).
void ConsoleTerminal::FollowWindow() {
  const ConsoleWindow now = console_.Window();
  if (now != window_) PlaceAt(now);
}

// The whole picture is drawn anew at `window`'s top-left; the old place is
// left as it is, since outside the window is the user's scrollback.
void ConsoleTerminal::PlaceAt(const ConsoleWindow& window) {
  window_ = window;
  RepaintAll();
  console_.SetEndCursor(window_.left, window_.top + std::clamp(window_.rows, 1, kRows) - 1);
}

int ConsoleTerminal::MouseButtons() const {
  return std::clamp(console_.MouseButtons(), 0, kMostButtons);
}

void ConsoleTerminal::SetMouseReporting(bool on) {
  if (on && !mouse_reporting_) mouse_.Reset();
  mouse_reporting_ = on;
}

void ConsoleTerminal::SetPointer(std::optional<int> cell_index) {
  if (cell_index == pointer_) return;
  pointer_ = cell_index;
  pointer_changed_ = true;
}

// The window is looked at before the idle rule decides, and again after a
// wait, before the records that ended it are read: a mouse record counts
// from where the window stands when it comes.
void ConsoleTerminal::Look(LookFor what, const std::function<bool()>& nothing_new) {
  FollowWindow();
  if (idle_.MayWait(nothing_new(), !HasChange())) {
    WaitForInput(what);
    FollowWindow();
    ReadRecords();
    idle_.AfterLook(nothing_new());
    return;
  }
  const bool read_new = ReadRecords().any;
  Present();
  idle_.AfterLook(!read_new && nothing_new());
}

// Without a time limit: with a console and no redirected input to watch, in
// WaitForSingleObject on the console input.
void ConsoleTerminal::WaitForInput(LookFor what) {
  const bool watch_input = what == LookFor::kKey && console_.InputRedirected();
  if (!watch_input) {
    console_.WaitForRecords();
  } else {
    console_.Wait(true, watch_input, -1);
  }
}

void ConsoleTerminal::WaitForKeyDown() {
  Present();
  // Records already waiting were typed before the wait began: taken, they
  // do not end it.
  ReadRecords();
  for (;;) {
    FollowWindow();
    Present();
    console_.WaitForRecords();
    FollowWindow();
    if (ReadRecords().key_down) return;
  }
}

ConsoleTerminal::ReadOutcome ConsoleTerminal::ReadRecords() {
  ReadOutcome outcome;
  records_.clear();
  if (!console_.ReadRecords(records_)) ConsoleGone();
  for (const InputRecord& record : records_) TakeRecord(record, outcome);
  return outcome;
}

void ConsoleTerminal::TakeRecord(const InputRecord& record, ReadOutcome& outcome) {
  outcome.any = true;
  if (IsKeyDown(record)) outcome.key_down = true;
  if (const auto* key = std::get_if<KeyRecord>(&record)) {
    keys_.clear();
    key_records_.Append(*key, keys_);
    for (const KeyEvent& keystroke : keys_) sink_.OnKey(keystroke);
  } else if (const auto* mouse = std::get_if<MouseRecord>(&record)) {
    if (!mouse_reporting_) return;
    reports_.clear();
    mouse_.Append(*mouse, window_.left, window_.top, reports_);
    for (const MouseReport& report : reports_) sink_.OnMouse(report);
  } else if (std::holds_alternative<ResizeRecord>(record)) {
    PlaceAt(console_.Window());
  }
}

}  // namespace terminal::windows
