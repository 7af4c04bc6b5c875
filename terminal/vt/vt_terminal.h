// The VT back end: the Terminal over a Unix tty that speaks escape
// sequences (or over no terminal at all), made of its pieces: the input
// (terminal_input.h), what is shown (display.h), the idle rule
// (idle_rule.h), redirected standard input (redirected_input.h); this class
// adds the look for input, the key-down wait and the way out.
// Knows nothing of the screen rules, the keyboard rules or the mouse driver:
// their input reaches them through the sink given at construction.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "terminal/cell_grid.h"
#include "terminal/idle_rule.h"
#include "terminal/input_sink.h"
#include "terminal/redirected_input.h"
#include "terminal/terminal.h"
#include "terminal/vt/control_sequences.h"
#include "terminal/vt/display.h"
#include "terminal/vt/terminal_input.h"
#include "terminal/vt/vt_port.h"

namespace terminal::vt {

class VtTerminal : public Terminal {
 public:
  // Decoded input goes to `sink` for as long as the terminal lives.
  VtTerminal(VtPort& port, InputSink& sink);

  // The grid to present and its version, which grows whenever a cell changes.
  void ShowScreen(const CellGrid* cells, const std::uint64_t* version) override {
    display_.ShowScreen(cells, version);
  }

  // Raw mode, the encoding probe (encoding_probe.h) when there is a
  // terminal, cursor hidden, the terminal's screen cleared; all sent with
  // the first present.  Glyphs go out in the locale's encoding until the
  // answer is read.
  void Start() override;

  bool InputRedirected() const override { return port_.InputRedirected(); }

  // One look for input: reads what is ready and presents the screen; or,
  // when the idle rule allows, waits in poll until input, a signal or an ESC
  // deadline, then reads.  Its system calls are only those that can change
  // what it does: the reads until the terminal is empty, one write when
  // something changed, the poll.  `nothing_new`: true when the caller has
  // nothing new to return.  kKey also watches redirected standard input.
  void Look(LookFor what, const std::function<bool()>& nothing_new) override;

  // Redirected standard input, one byte at a time.
  InputByte TakeInputByte(std::uint8_t& byte) override { return redirected_.Take(byte); }
  bool InputByteReady() override { return redirected_.Ready(); }

  // Presents the screen, reads the probe's answer if it is still awaited,
  // then blocks until bytes arrive at the terminal after that (with no
  // terminal: until standard input has a byte ready or is at its end),
  // without spinning or waking on a timer.  While a late answer is still
  // owed (until 2 s after the question, kLateProbeAnswerMs), any new byte
  // may be it: the bytes are read then, and only a key among the new ones
  // ends the wait; a wake at the end of the 2 s is its one timed wake.
  // Otherwise it reads nothing more; only where poll cannot be told to wait
  // for one byte more than are waiting (or more than 254 are), it reads
  // them all, the new ones too.  Whatever it reads, the answer aside, is
  // kept back whole and in order (terminal_input.h, SetKeeping): the next
  // look takes it first, or the end hands it back.
  void WaitForKeyDown() override;

  // Discards all unread input that has arrived at the terminal, in the
  // decoder and kept back by the key-down wait, without waiting; an awaited
  // answer among it (or under way) is still taken as the answer.
  void DiscardInput() override { input_.Discard(); }

  // 2 when there is a terminal and TERM is set, not empty, not "dumb" and
  // not "linux"; else 0.
  int MouseButtons() const override;
  void SetMouseReporting(bool on) override;
  bool MouseReporting() const override { return mouse_reporting_; }
  // The cell the mouse pointer is drawn over, or none while it is hidden.
  void SetPointer(std::optional<int> cell_index) override { display_.SetPointer(cell_index); }

  // The way out, in two steps.  First: presents the screen, reads the
  // probe's answer if it is still awaited, switches mouse
  // reporting off and drains the reports still on their way until the
  // terminal answers ESC [ 6 n or three round trips of the start question
  // pass, at least 200 ms, at most 2 s (keys found there go to the sink).
  // A terminal that did not answer at the start is not asked: what has come
  // is read, and that is all.
  void StopMouseReporting() override;
  // Then: places the cursor on (row, column) (column 81 shows as 80), shows
  // it, resets the colours, hands back the bytes of `unread_keys`, the keys the key-down
  // wait kept back and what the decoder still holds (where the system
  // refuses, nothing more is read: the bytes never read stay for the
  // shell), restores the terminal settings and exits with `status`.
  [[noreturn]] void Finish(int row, int column, std::span<const KeyEvent> unread_keys,
                           int status) override;

  // How many times Look has waited in poll (for tests and benchmarks).
  std::uint64_t IdleWaits() const override { return idle_.Waits(); }

 private:
  void Present();
  bool ReadReady();
  bool ReadTakingAnswer();
  void FollowProbeTime();
  void TakeProbeAnswer();
  void GiveUpProbe();
  // Asked, and its answer still to come.
  bool ProbeOutstanding() const { return probe_asked_ms_ && !round_trip_ms_; }
  void CloseProbeWindow();
  void FinishProbe();
  bool WaitOutLateAnswer();
  void WaitForAnswerOrEsc();
  void SleepUntilNewBytes();
  void HandBackKeys(const std::string& keys);
  bool LookRead();
  int UnreadOrGone();
  bool SleepUntilMoreThan(int waiting);
  // Takes the signals' requests and does what they ask; returns them.
  PortSignals HandleSignals();
  void UpdateSignalRestore();
  [[noreturn]] void TerminalGone();

  VtPort& port_;
  TerminalInput input_;
  Display display_;
  IdleRule idle_;
  RedirectedInput redirected_;
  bool mouse_reporting_ = false;
  // The signal handlers' restore as last handed to the port; kept so that
  // building it anew (at every pointer move) reuses its room.
  std::string signal_restore_;
  // The encoding probe: while its answer decides the encoding, when that
  // window closes; when it was asked (none: never, or its answer no longer
  // owed, 2 s after); the round trip its answer measured (none: still to
  // come, also after the window, or never).
  std::optional<std::int64_t> probe_deadline_;
  std::optional<std::int64_t> probe_asked_ms_;
  std::optional<std::int64_t> round_trip_ms_;
};

}  // namespace terminal::vt
