// The terminal's input: bytes read from the port, decoded, and handed to the
// sink given at construction, in the order they came.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "terminal/input_sink.h"
#include "terminal/vt/input_decoder.h"
#include "terminal/vt/vt_port.h"

namespace terminal::vt {

class TerminalInput {
 public:
  TerminalInput(VtPort& port, InputSink& sink);

  enum class Outcome { kNothingNew, kNew, kGone };
  // Reads what the terminal has ready, up to 64 KiB, and hands the decoded
  // events on.  Settles a pending ESC whose time has run out when the read
  // found nothing.  kGone: the terminal is at its end or failed.
  Outcome ReadReady();

  // Whether the latest ReadReady left the terminal empty: its last read
  // found less than it asked for.
  bool Emptied() const { return emptied_; }
  void ForgetEmptied() { emptied_ = false; }

  // When a pending lone ESC is settled, if one is pending (a hold included).
  std::optional<std::int64_t> Deadline() const { return decoder_.Deadline(); }
  // Bytes of an unfinished sequence, not yet handed on.
  const std::string& Pending() const { return decoder_.Pending(); }

  // Discards all unread input at the terminal, in the decoder and kept
  // back (keeping ends), without waiting: keys and mouse reports are dropped, but an awaited answer
  // to ESC [ 6 n among the bytes (or still under way) is taken as ever.
  void Discard();
  // Reads up to `most` bytes that have arrived at the terminal, undecoded,
  // without waiting (at most 64 KiB).
  std::string TakeUnreadBytes(std::size_t most);

  // Awaited (AwaitCursorReport, which forgets the answer kept before): every
  // valid ESC [ r ; c R is the answer to ESC [ 6 n, not a key; the first one
  // is kept, with when it was read.  Late (RecogniseLateCursorReport): no
  // longer awaited, but still recognised in the forms no key sends (the
  // forms a key sends are keys again).  Stopped (StopAwaitingCursorReport):
  // no form is an answer.
  void AwaitCursorReport();
  void RecogniseLateCursorReport();
  void StopAwaitingCursorReport();
  // While the window for an answer runs, the answer may come in pieces: a
  // pending ESC or ESC [ alone becomes a key only at `until_ms` (the
  // window's end), or later by its own 25 ms.  Ended by
  // RecogniseLateCursorReport and StopAwaitingCursorReport.
  void HoldEscUntil(std::int64_t until_ms) { decoder_.HoldEscUntil(until_ms); }
  const std::optional<CursorReport>& CursorReportAnswer() const { return cursor_report_; }
  std::int64_t CursorReportMs() const { return cursor_report_ms_; }

  // While draining, mouse reports are dropped and the answer to ESC [ 6 n is
  // awaited; keys still go to the sink.
  void SetDraining(bool draining);
  bool CursorReportSeen() const { return cursor_report_.has_value(); }

  // While keeping (SetKeeping(true)), what is read is decoded as ever, the
  // answer to ESC [ 6 n taken as ever, but keys and mouse reports are kept
  // back, in order, however many, instead of going to the sink.  Once
  // keeping ends, the next ReadReady hands them on first, ahead of what it
  // reads, as if they had only been read then; Discard drops them.
  void SetKeeping(bool keeping) { keeping_ = keeping; }
  bool HasKept() const { return !kept_.empty(); }
  // The bytes of the keys kept back, oldest first.
  std::string KeptKeyBytes() const;

  // How many keys have been read so far (gone to the sink or kept back).
  std::uint64_t KeysRead() const { return keys_read_; }

 private:
  void Dispatch(bool discarding = false);
  void Deliver(const InputEvent& event);
  bool DeliverKept();

  VtPort& port_;
  InputSink& sink_;
  InputDecoder decoder_;
  std::vector<InputEvent> events_;
  std::string read_buffer_;
  bool draining_ = false;
  bool keeping_ = false;
  std::vector<InputEvent> kept_;
  bool emptied_ = false;
  std::optional<CursorReport> cursor_report_;
  std::int64_t cursor_report_ms_ = 0;
  std::uint64_t keys_read_ = 0;
};

}  // namespace terminal::vt
