#include "terminal/terminal.h"

namespace terminal {

Terminal::Terminal(Port& port, InputSink& sink)
    : port_(port), input_(port, sink), display_(port), redirected_(port) {
  display_.OnEndPictureChange([this] { UpdateEmergencyRestore(); });
}

void Terminal::Start() {
  if (port_.HasTerminal()) port_.EnterRawMode();
  display_.Send(kCursorHidden);
  display_.RepaintAll();
  UpdateEmergencyRestore();
}

void Terminal::SetMouseReporting(bool on) {
  if (on == mouse_reporting_) return;
  mouse_reporting_ = on;
  display_.Send(on ? kMouseReportingOn : kMouseReportingOff);
  UpdateEmergencyRestore();
}

// Reads what is ready; the terminal going away ends the program here.
bool Terminal::ReadReady() {
  const TerminalInput::Outcome outcome = input_.ReadReady();
  if (outcome == TerminalInput::Outcome::kGone) TerminalGone();
  return outcome == TerminalInput::Outcome::kNew;
}

void Terminal::HandleSignals() {
  const PortSignals signals = port_.TakeSignals();
  if (signals.continued) {
    if (port_.HasTerminal()) port_.EnterRawMode();
    display_.Send(kCursorHidden);
    if (mouse_reporting_) display_.Send(kMouseReportingOn);
  }
  if (signals.resized || signals.continued) display_.RepaintAll();
}

void Terminal::Look(LookFor what, const std::function<bool()>& nothing_new) {
  HandleSignals();
  const bool read_new = ReadReady();
  const bool screen_changed = display_.Present();
  if (!idle_.MayWait(!read_new && nothing_new(), screen_changed)) return;
  const int timeout_ms = IdleRule::TimeoutMs(input_.Deadline(), port_.NowMs());
  const bool watch_input = what == LookFor::kKey && port_.InputRedirected();
  port_.Wait(port_.HasTerminal(), watch_input, timeout_ms);
  HandleSignals();
  ReadReady();
  idle_.AfterWait(nothing_new());
}

void Terminal::WaitForKeyDown() {
  display_.Present();
  if (!port_.HasTerminal()) {
    while (!redirected_.Ready()) {
      port_.Wait(false, true, -1);
      HandleSignals();
      display_.Present();
    }
    return;
  }
  const int unread_at_start = port_.UnreadTerminalBytes();
  for (;;) {
    HandleSignals();
    display_.Present();
    const int unread = port_.UnreadTerminalBytes();
    if (unread < 0) TerminalGone();
    if (unread > unread_at_start) return;
    // Bytes already waiting keep poll from blocking; then look again every
    // 50 ms instead of spinning.
    port_.Wait(true, false, unread_at_start > 0 ? 50 : -1);
  }
}

}  // namespace terminal
