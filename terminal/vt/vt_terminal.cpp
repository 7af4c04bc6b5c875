#include "terminal/vt/vt_terminal.h"

#include "terminal/vt/encoding_probe.h"

namespace terminal::vt {

VtTerminal::VtTerminal(VtPort& port, InputSink& sink)
    : port_(port), input_(port, sink), display_(port), redirected_(port) {}

// The start's bytes, in one write with the first screen:
//   erase  kModesReset  [kEncodingProbe]  [the notice]  ESC [ ? 25 l  cells
// The question only where a terminal is there and its answer can tell;
// asked on the erased screen and its row erased again, it never reaches
// what the user had on the screen or in the scrollback.
void VtTerminal::Start() {
  display_.SetEncoding(EncodingFromCodeset(port_.LocaleCodeset()));
  if (port_.HasTerminal()) port_.EnterRawMode();
  if (port_.HasTerminal() && EncodingProbeFits(port_.Size())) {
    display_.RepaintAll({kModesReset, kEncodingProbe});
    input_.AwaitCursorReport();
    probe_asked_ms_ = port_.NowMs();
    probe_deadline_ = *probe_asked_ms_ + kEncodingProbeMs;
    port_.OweAnswerUntil(*probe_asked_ms_ + kLateProbeAnswerMs);
    input_.HoldEscUntil(*probe_deadline_);
  } else {
    display_.RepaintAll({kModesReset});
  }
  display_.Send(kCursorHidden);
  UpdateSignalRestore();
}

int VtTerminal::MouseButtons() const {
  if (!port_.HasTerminal()) return 0;
  const std::optional<std::string> term = port_.Env("TERM");
  if (!term || term->empty() || *term == "dumb" || *term == "linux") return 0;
  return 2;
}

void VtTerminal::SetMouseReporting(bool on) {
  if (on == mouse_reporting_) return;
  mouse_reporting_ = on;
  display_.Send(on ? kMouseReportingOn : kMouseReportingOff);
  UpdateSignalRestore();
}

// Presents the screen; the signal handlers' restore follows what it left
// shown.
void VtTerminal::Present() {
  display_.Present();
  if (display_.TakeEndPictureChange()) UpdateSignalRestore();
}

// Reads what is ready; the terminal going away ends the program here.
bool VtTerminal::ReadReady() {
  FollowProbeTime();
  return ReadTakingAnswer();
}

// Past the deadline the probe's answer no longer decides the encoding, so
// what is read from now on is taken as it comes (the answer still
// recognised in the forms no key sends); 2 s after the question it is no
// longer owed at all.
void VtTerminal::FollowProbeTime() {
  const std::int64_t now = port_.NowMs();
  if (probe_deadline_ && now >= *probe_deadline_) CloseProbeWindow();
  if (ProbeOutstanding() && now >= *probe_asked_ms_ + kLateProbeAnswerMs) GiveUpProbe();
}

bool VtTerminal::ReadTakingAnswer() {
  const TerminalInput::Outcome outcome = input_.ReadReady();
  if (outcome == TerminalInput::Outcome::kGone) TerminalGone();
  if (ProbeOutstanding() && input_.CursorReportAnswer()) TakeProbeAnswer();
  return outcome == TerminalInput::Outcome::kNew;
}

// The answer has come: within the window its column sets the encoding (a
// change repaints); in any case it gives the link's round trip.
void VtTerminal::TakeProbeAnswer() {
  const CursorReport answer = *input_.CursorReportAnswer();
  if (probe_deadline_) display_.SetEncoding(EncodingFromProbeColumn(answer.column));
  round_trip_ms_ = input_.CursorReportMs() - *probe_asked_ms_;
  probe_deadline_.reset();
  input_.StopAwaitingCursorReport();
  port_.OweAnswerUntil(std::nullopt);
}

// The window is over without an answer: the locale's encoding stays, and
// an answer still to come is recognised, never taken for a key.
void VtTerminal::CloseProbeWindow() {
  probe_deadline_.reset();
  input_.RecogniseLateCursorReport();
}

// The terminal counts as one that never answers: the answer is no longer
// recognised, nothing more is read to look for it, the end asks nothing.
void VtTerminal::GiveUpProbe() {
  probe_asked_ms_.reset();
  input_.StopAwaitingCursorReport();
  port_.OweAnswerUntil(std::nullopt);
}

// Waits for the probe's answer until it comes or its time is over; once
// the time is over nothing more is read here.  Signals are handled as in
// a look, so a continue brings raw mode back and a request never spins.
void VtTerminal::FinishProbe() {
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

PortSignals VtTerminal::HandleSignals() {
  const PortSignals signals = port_.TakeSignals();
  if (signals.continued) {
    if (port_.HasTerminal()) port_.EnterRawMode();
    display_.Send(kCursorHidden);
    if (mouse_reporting_) display_.Send(kMouseReportingOn);
  }
  if (signals.resized || signals.continued) display_.RepaintAll();
  return signals;
}

void VtTerminal::Look(LookFor what, const std::function<bool()>& nothing_new) {
  HandleSignals();
  // Input kept back by the key-down wait is there to be read, as input at
  // the terminal would be.
  if (!input_.HasKept() && idle_.MayWait(nothing_new(), !display_.HasChange())) {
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
bool VtTerminal::LookRead() {
  if (!input_.Emptied() || input_.HasKept()) return ReadReady();
  input_.ForgetEmptied();
  return false;
}

void VtTerminal::WaitForKeyDown() {
  Present();
  if (!port_.HasTerminal()) {
    FinishProbe();
    while (!redirected_.Ready()) {
      port_.Wait(false, true, -1);
      HandleSignals();
      Present();
    }
    return;
  }
  // What is read here is kept back whole, for whatever reads next (or the
  // hand-back at the end), as if it had never been read.
  input_.SetKeeping(true);
  FinishProbe();
  FollowProbeTime();
  if (!ProbeOutstanding() || WaitOutLateAnswer()) SleepUntilNewBytes();
  input_.SetKeeping(false);
}

// Ends once bytes come that were not there when it began.
void VtTerminal::SleepUntilNewBytes() {
  const int waiting = UnreadOrGone();
  if (waiting < VtPort::kMostWakeBytes && SleepUntilMoreThan(waiting)) return;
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

// While the start question's late answer is still owed, any new byte may
// be it, so bytes are read (and kept): those waiting first (typed before, a
// lone ESC among them given its time to become a key), then each that
// comes.  Only a key among the new ones ends the wait (false); true once
// the answer has come without one, or its 2 s are over.  Once it is no
// longer owed, only a pending lone ESC is still given its time.
bool VtTerminal::WaitOutLateAnswer() {
  while (input_.Deadline() || (ProbeOutstanding() && UnreadOrGone() > 0)) {
    if (UnreadOrGone() == 0) {
      WaitForAnswerOrEsc();
    } else if (!ProbeOutstanding()) {
      break;  // they follow the ESC: read, with it, by the next look
    }
    ReadReady();
  }
  const std::uint64_t keys_before = input_.KeysRead();
  while (ProbeOutstanding() || input_.Deadline()) {
    WaitForAnswerOrEsc();
    Present();
    FollowProbeTime();
    // Past the answer's 2 s, bytes that came are a key going down, and
    // nothing more is read to look for the answer.
    if (!ProbeOutstanding() && !input_.Deadline()) return UnreadOrGone() == 0;
    ReadReady();
    if (input_.KeysRead() != keys_before) return false;
  }
  return true;
}

// Waits in poll for input or a signal, at the longest until a pending lone
// ESC settles.  The end of the answer's 2 s needs no wake of its own: the
// next byte to come is read only if it came within them.
void VtTerminal::WaitForAnswerOrEsc() {
  port_.Wait(true, false, IdleRule::TimeoutMs(input_.Deadline(), port_.NowMs()));
  HandleSignals();
}

int VtTerminal::UnreadOrGone() {
  const int unread = port_.UnreadTerminalBytes();
  if (unread < 0) TerminalGone();
  return unread;
}

// Poll wakes only once waiting + 1 bytes are there, so nothing is read and
// nothing spins; false, with nothing changed, where it cannot count so.
bool VtTerminal::SleepUntilMoreThan(int waiting) {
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

}  // namespace terminal::vt
