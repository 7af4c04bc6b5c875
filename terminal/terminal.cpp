#include "terminal/terminal.h"

#include "terminal/encoding_probe.h"

namespace terminal {

Terminal::Terminal(Port& port, InputSink& sink)
    : port_(port), input_(port, sink), display_(port), redirected_(port) {
  display_.OnEndPictureChange([this] { UpdateEmergencyRestore(); });
}

void Terminal::Start() {
  display_.SetEncoding(EncodingFromCodeset(port_.LocaleCodeset()));
  if (port_.HasTerminal()) {
    port_.EnterRawMode();
    display_.SendMovingCursor(kEncodingProbe);
    input_.AwaitCursorReport(true);
    probe_deadline_ = port_.NowMs() + kEncodingProbeMs;
  }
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
  // Past the deadline the probe's answer is no longer awaited, so what is
  // read from now on is taken as it comes.
  if (probe_deadline_ && port_.NowMs() >= *probe_deadline_) SettleProbe();
  return ReadTakingAnswer();
}

bool Terminal::ReadTakingAnswer() {
  const TerminalInput::Outcome outcome = input_.ReadReady();
  if (outcome == TerminalInput::Outcome::kGone) TerminalGone();
  if (probe_deadline_ && input_.CursorReportAnswer()) SettleProbe();
  return outcome == TerminalInput::Outcome::kNew;
}

// Ends the probe: its answer, if one came, sets the encoding (a change
// repaints); without one the locale's stays.
void Terminal::SettleProbe() {
  if (const auto& answer = input_.CursorReportAnswer()) {
    display_.SetEncoding(EncodingFromProbeColumn(answer->column));
  }
  input_.AwaitCursorReport(false);
  probe_deadline_.reset();
}

// Waits for the probe's answer until it comes or its time is over; once
// the time is over nothing more is read here.
void Terminal::FinishProbe() {
  while (probe_deadline_) {
    const std::int64_t left = *probe_deadline_ - port_.NowMs();
    if (left <= 0) {
      SettleProbe();
      return;
    }
    ReadTakingAnswer();
    if (probe_deadline_) port_.Wait(true, false, static_cast<int>(left));
  }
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
  FinishProbe();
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
