/*
 * Runs the program's input and presenting on a Linux virtual console: Start switches the keyboard
 * mode and queues the first screen, then Look and WaitForKeyDown take signals, read input and
 * present. Key code bytes are decoded by key_codes_ and mouse events by gpm_, and the results go
 * to sink_. Screen bytes gather in out_ until Present writes them.
 */
#include "terminal/linux_console/linux_console_terminal.h"

#include <array>
#include <cstdlib>

namespace terminal::linux_console {
namespace {

// How many key code bytes one read takes.
constexpr std::size_t kReadRoom = 256;

}  // namespace

LinuxConsoleTerminal::LinuxConsoleTerminal(LinuxConsolePort& port, InputSink& sink)
    : port_(port), sink_(sink), redirected_(port) {
  reports_.reserve(kReadRoom);
}

void LinuxConsoleTerminal::Start() {
  keymap_ = port_.ReadKeymap();
  // The lock state starts from the LEDs found, and leds_shown_ from the same bits, so SetLeds is
  // called only once a lock changes.
  const Locks locks = Locks::FromLedBits(port_.StartLeds());
  key_codes_.emplace(keymap_, port_.UnicodeKeyboard(), locks);
  leds_shown_ = locks.LedBits();
  port_.EnterMediumRaw();
  typed_ahead_ = port_.TakeTypedAhead();
  mouse_open_ = port_.OpenMouse();
  size_ = port_.Size();
  RepaintAll();
  UpdateSignalRestore();
}

void LinuxConsoleTerminal::SetMouseReporting(bool on) {
  if (on && !mouse_reporting_) gpm_.Reset();
  mouse_reporting_ = on;
}

void LinuxConsoleTerminal::SetPointer(std::optional<int> cell_index) {
  if (cell_index == pointer_) return;
  pointer_ = cell_index;
  pointer_changed_ = true;
}

void LinuxConsoleTerminal::Look(LookFor what, const std::function<bool()>& nothing_new) {
  // Signals come first because a resize queues a repaint, which HasChange must see before the
  // choice to block.
  HandleSignals();
  if (idle_.MayWait(nothing_new(), !HasChange())) {
    WaitForInput(what);
    HandleSignals();
    ReadInput();
    idle_.AfterLook(nothing_new());
    return;
  }
  const bool read_new = ReadInput().any;
  Present();
  // When anything was read the && stops short: nothing_new is not called and AfterLook gets false.
  idle_.AfterLook(!read_new && nothing_new());
}

// Without a time limit: the keyboard and gpm, and redirected standard input
// when a key is looked for.
void LinuxConsoleTerminal::WaitForInput(LookFor what) {
  port_.Wait(true, what == LookFor::kKey && port_.InputRedirected(), -1);
}

void LinuxConsoleTerminal::WaitForKeyDown() {
  Present();
  // The result is dropped, so a key already waiting reaches sink_ but cannot end the loop below.
  ReadInput();
  for (;;) {
    HandleSignals();
    Present();
    port_.Wait(true, false, -1);
    if (ReadInput().key_down) return;
  }
}

void LinuxConsoleTerminal::DiscardInput() {
  std::array<char, kReadRoom> buffer{};
  while (port_.ReadKeyCodes(buffer.data(), buffer.size()).status == ReadStatus::kData) {
  }
  while (port_.ReadMouse()) {
  }
}

void LinuxConsoleTerminal::HandleSignals() {
  const ConsoleSignals signals = port_.TakeSignals();
  // Continued after a stop, whose handler put the keyboard back: medium-raw again.
  if (signals.continued) {
    port_.EnterMediumRaw();
    // Appended, not assigned: Finish hands back the bytes typed before Start as well as those from
    // the stop.
    typed_ahead_ += port_.TakeTypedAhead();
  }
  if (signals.resized || signals.continued) {
    size_ = port_.Size();
    RepaintAll();
  }
}

// Everything waiting: key codes, then gpm's events.
LinuxConsoleTerminal::ReadOutcome LinuxConsoleTerminal::ReadInput() {
  ReadOutcome outcome;
  std::array<char, kReadRoom> buffer{};
  for (;;) {
    const ReadResult result = port_.ReadKeyCodes(buffer.data(), buffer.size());
    if (result.status == ReadStatus::kEnd) ConsoleGone();
    if (result.status != ReadStatus::kData) break;
    for (std::size_t at = 0; at < result.count; ++at) {
      TakeKeyCode(static_cast<std::uint8_t>(buffer[at]), outcome);
    }
  }
  if (mouse_open_) {
    while (const std::optional<GpmEvent> event = port_.ReadMouse()) {
      outcome.any = true;
      reports_.clear();
      // Decoded even while reporting is off, so that gpm's waiting events are used up; only the
      // reports are dropped.
      gpm_.Append(*event, reports_);
      if (!mouse_reporting_) continue;
      for (const MouseReport& report : reports_) sink_.OnMouse(report);
    }
  }
  return outcome;
}

void LinuxConsoleTerminal::TakeKeyCode(std::uint8_t byte, ReadOutcome& outcome) {
  outcome.any = true;
  if (!key_codes_) return;  // not started
  const KeyCodeResult result = key_codes_->Take(byte);
  outcome.key_down = outcome.key_down || result.key_down;
  if (result.switch_to_console) port_.ActivateConsole(*result.switch_to_console);
  if (result.key) sink_.OnKey(*result.key);
  const std::uint8_t leds = key_codes_->CurrentLocks().LedBits();
  // With Num Lock lit (2), turning Caps Lock on (4) gives 6, which differs from leds_shown_ and is
  // sent once.
  if (leds != leds_shown_) {
    port_.SetLeds(leds);
    leds_shown_ = leds;
  }
}

}  // namespace terminal::linux_console
