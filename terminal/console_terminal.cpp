#include "terminal/console_terminal.h"

#include <algorithm>
#include <string_view>

#include "terminal/vt/encoding_probe.h"
#include "terminal/windows/key_records.h"

namespace terminal {
namespace {

constexpr std::string_view kConsoleTerm = "windows-console";
// Room for what one look reads, set aside at start.
constexpr std::size_t kRecordRoom = 256;

}  // namespace

Terminal::Terminal(Port& port, InputSink& sink)
    : console_(dynamic_cast<windows::ConsolePort&>(port)),
      sink_(sink),
      display_(port),
      redirected_(port) {
  records_.reserve(kRecordRoom);
  keys_.reserve(kRecordRoom);
  reports_.reserve(kRecordRoom);
}

void Terminal::ShowScreen(const CellGrid* cells, const std::uint64_t* version) {
  cells_ = cells;
  version_ = version;
  display_.ShowScreen(cells, version);
}

void Terminal::Start() {
  if (!HasTerminal()) {
    display_.SetEncoding(EncodingFromCodeset(console_.LocaleCodeset()));
    display_.Send(kCursorHidden);
    display_.RepaintAll();
    return;
  }
  console_.EnterConsoleMode();
  PlaceAt(console_.Window());
}

// The window scrolled or resized within the buffer sends no record, so
// every look asks where it stands (one GetConsoleScreenBufferInfo).
void Terminal::FollowWindow() {
  if (!HasTerminal()) return;
  const windows::ConsoleWindow now = console_.Window();
  if (now != window_) PlaceAt(now);
}

// The whole picture is drawn anew at `window`'s top-left; the old place is
// left as it is, since outside the window is the user's scrollback.
void Terminal::PlaceAt(const windows::ConsoleWindow& window) {
  window_ = window;
  RepaintAll();
  console_.SetEndCursor(window_.left, window_.top + std::clamp(window_.rows, 1, kRows) - 1);
}

std::optional<std::string> Terminal::Env(const char* name) const {
  if (std::string_view(name) != "TERM") return console_.Env(name);
  // With TERM unset the mouse driver's function 0 finds no mouse; the name given otherwise passes
  // its test, being neither empty, "dumb" nor "linux".
  if (!HasTerminal() || console_.MouseButtons() < 1) return std::nullopt;
  return std::string(kConsoleTerm);
}

void Terminal::SetMouseReporting(bool on) {
  // Only a switch from off to on resets the translator; a repeated "on" keeps its state.
  if (on && !mouse_reporting_) mouse_.Reset();
  mouse_reporting_ = on;
}

void Terminal::SetPointer(std::optional<int> cell_index) {
  display_.SetPointer(cell_index);
  // An unchanged cell sets no change flag.
  if (cell_index == pointer_) return;
  pointer_ = cell_index;
  pointer_changed_ = true;
}

// The window is looked at before the idle rule decides, and again after a
// wait, before the records that ended it are read: a mouse record counts
// from where the window stands when it comes.
void Terminal::Look(LookFor what, const std::function<bool()>& nothing_new) {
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
void Terminal::WaitForInput(LookFor what) {
  // A mouse look ignores redirected input, whose bytes could not answer it.
  const bool watch_input = what == LookFor::kKey && console_.InputRedirected();
  if (HasTerminal() && !watch_input) {
    console_.WaitForRecords();
  } else {
    console_.Wait(HasTerminal(), watch_input, -1);
  }
}

void Terminal::WaitForKeyDown() {
  Present();
  if (!HasTerminal()) {
    while (!redirected_.Ready()) {
      console_.Wait(false, true, -1);
      Present();
    }
    return;
  }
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

Terminal::ReadOutcome Terminal::ReadRecords() {
  ReadOutcome outcome;
  if (!HasTerminal()) return outcome;
  records_.clear();
  // ConsoleGone does not return, so the loop below runs only after a successful read.
  if (!console_.ReadRecords(records_)) ConsoleGone();
  for (const windows::InputRecord& record : records_) TakeRecord(record, outcome);
  return outcome;
}

void Terminal::TakeRecord(const windows::InputRecord& record, ReadOutcome& outcome) {
  outcome.any = true;
  if (windows::IsKeyDown(record)) outcome.key_down = true;
  if (const auto* key = std::get_if<windows::KeyRecord>(&record)) {
    keys_.clear();
    key_records_.Append(*key, keys_);
    for (const KeyEvent& keystroke : keys_) sink_.OnKey(keystroke);
  } else if (const auto* mouse = std::get_if<windows::MouseRecord>(&record)) {
    if (!mouse_reporting_) return;
    reports_.clear();
    mouse_.Append(*mouse, window_.left, window_.top, reports_);
    for (const MouseReport& report : reports_) sink_.OnMouse(report);
  } else if (std::holds_alternative<windows::ResizeRecord>(record)) {
    PlaceAt(console_.Window());
  }
}

}  // namespace terminal
