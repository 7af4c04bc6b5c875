#include "terminal/terminal.h"

#include "terminal/vt/encoding_probe.h"

namespace terminal {

Terminal::Terminal(Port& port, InputSink& sink)
    : port_(port), input_(port, sink), display_(port), redirected_(port) {}

// The start's bytes, in one write with the first screen:
//   erase  kModesReset  [kEncodingProbe]  [the notice]  ESC [ ? 25 l  cells
// The question only where a terminal is there and its answer can tell;
// asked on the erased screen and its row erased again, it never reaches
// what the user had on the screen or in the scrollback.
void Terminal::Start() {
  display_.SetEncoding(EncodingFromCodeset(port_.LocaleCodeset()));
  if (port_.HasTerminal()) port_.EnterRawMode();
  if (port_.HasTerminal() && EncodingProbeFits(port_.Size())) {
    display_.RepaintAll({kModesReset, kEncodingProbe});
    input_.AwaitCursorReport();
    probe_asked_ms_ = port_.NowMs();
    probe_deadline_ = *probe_asked_ms_ + kEncodingProbeMs;
  } else {
    display_.RepaintAll({kModesReset});
  }
  display_.Send(kCursorHidden);
  UpdateSignalRestore();
}

void Terminal::SetMouseReporting(bool on) {
  if (on == mouse_reporting_) return;
  mouse_reporting_ = on;
  display_.Send(on ? kMouseReportingOn : kMouseReportingOff);
  UpdateSignalRestore();
}

// Presents the screen; the signal handlers' restore follows what it left
// shown.
void Terminal::Present() {
  display_.Present();
  if (display_.TakeEndPictureChange()) UpdateSignalRestore();
}

// Reads what is ready; the terminal going away ends the program here.
bool Terminal::ReadReady() {
  // Past the deadline the probe's answer no longer decides the encoding, so
  // what is read from now on is taken as it comes (the answer still
  // recognised in the forms no key sends).
  if (probe_deadline_ && port_.NowMs() >= *probe_deadline_) CloseProbeWindow();
  return ReadTakingAnswer();
}

bool Terminal::ReadTakingAnswer() {
  const TerminalInput::Outcome outcome = input_.ReadReady();
  if (outcome == TerminalInput::Outcome::kGone) TerminalGone();
  if (ProbeOutstanding() && input_.CursorReportAnswer()) TakeProbeAnswer();
  return outcome == TerminalInput::Outcome::kNew;
}

// The answer has come: within the window its column sets the encoding (a
// change repaints); in any case it gives the link's round trip.
void Terminal::TakeProbeAnswer() {
  const CursorReport answer = *input_.CursorReportAnswer();
  if (probe_deadline_) display_.SetEncoding(EncodingFromProbeColumn(answer.column));
  round_trip_ms_ = input_.CursorReportMs() - *probe_asked_ms_;
  probe_deadline_.reset();
  input_.StopAwaitingCursorReport();
}

// The window is over without an answer: the locale's encoding stays, and
// an answer still to come is recognised, never taken for a key.
void Terminal::CloseProbeWindow() {
  probe_deadline_.reset();
  input_.RecogniseLateCursorReport();
}

// Waits for the probe's answer until it comes or its time is over; once
// the time is over nothing more is read here.  Signals are handled as in
// a look, so a continue brings raw mode back and a request never spins.
void Terminal::FinishProbe() {
  while (probe_deadline_) {
    const std::int64_t left = *probe_deadline_ - port_.NowMs();
    if (left <= 0) {
      CloseProbeWindow();
      return;
    }
    ReadTakingAnswer();
    if (!probe_deadline_) return;
    port_.Wait(true, false, static_cast<int>(left));
    HandleSignals();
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
  if (idle_.MayWait(nothing_new(), !display_.HasChange())) {
    const int timeout_ms = IdleRule::TimeoutMs(input_.Deadline(), port_.NowMs());
    const bool watch_input = what == LookFor::kKey && port_.InputRedirected();
    port_.Wait(port_.HasTerminal(), watch_input, timeout_ms);
    HandleSignals();
    ReadReady();
    idle_.AfterLook(nothing_new());
    return;
  }
  const bool read_new = LookRead();
  Present();
  idle_.AfterLook(!read_new && nothing_new());
}

// A look right after a read that left the terminal empty does not read:
// what came in the moment since is found one look later, exactly as if it
// had come a moment later.  The look after it reads again (or its poll
// ends at once), so input is never left for more than one look.
bool Terminal::LookRead() {
  if (!input_.Emptied()) return ReadReady();
  input_.ForgetEmptied();
  return false;
}

void Terminal::WaitForKeyDown() {
  Present();
  FinishProbe();
  if (!port_.HasTerminal()) {
    while (!redirected_.Ready()) {
      port_.Wait(false, true, -1);
      HandleSignals();
      Present();
    }
    return;
  }
  if (ProbeOutstanding() && !WaitOutLateAnswer()) return;
  const int waiting = UnreadOrGone();
  if (waiting < Port::kMostWakeBytes && SleepUntilMoreThan(waiting)) return;
  // Where poll cannot be told to count bytes, the waiting ones are read
  // into the program's keeping; then any byte is a new one.
  while (UnreadOrGone() > 0) ReadReady();
  while (UnreadOrGone() == 0) {
    port_.Wait(true, false, -1);
    HandleSignals();
    Present();
  }
  // Kept too, so that every byte is handed back in the order it came.
  ReadReady();
}

// While the start question's late answer is still on its way, any new
// byte may be it, so bytes are read: those waiting first (typed before, kept
// for the hand-back, a lone ESC among them given its time to become a key),
// then each that comes.  Only a key among the new ones ends the wait
// (false); true once the answer has come without one.
bool Terminal::WaitOutLateAnswer() {
  while (UnreadOrGone() > 0 || input_.Deadline()) {
    if (UnreadOrGone() == 0) {
      port_.Wait(true, false, IdleRule::TimeoutMs(input_.Deadline(), port_.NowMs()));
      HandleSignals();
    }
    ReadTakingAnswer();
  }
  const std::uint64_t keys_before = input_.KeysRead();
  while (ProbeOutstanding()) {
    port_.Wait(true, false, IdleRule::TimeoutMs(input_.Deadline(), port_.NowMs()));
    HandleSignals();
    Present();
    ReadTakingAnswer();
    if (input_.KeysRead() != keys_before) return false;
  }
  return true;
}

int Terminal::UnreadOrGone() {
  const int unread = port_.UnreadTerminalBytes();
  if (unread < 0) TerminalGone();
  return unread;
}

// Poll wakes only once waiting + 1 bytes are there, so nothing is read and
// nothing spins; false, with nothing changed, where it cannot count so.
bool Terminal::SleepUntilMoreThan(int waiting) {
  for (;;) {
    const int unread = UnreadOrGone();
    if (unread > waiting) break;
    waiting = unread;  // bytes taken away meanwhile (a flush) do not count
    // Set at every round: continuing after a stop puts raw mode back.
    if (!port_.SetWakeBytes(waiting + 1)) return false;
    port_.Wait(true, false, -1);
    HandleSignals();
    Present();
  }
  port_.SetWakeBytes(1);
  return true;
}

}  // namespace terminal
