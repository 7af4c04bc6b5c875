// Decoding of the terminal's input bytes into keys, mouse reports and cursor
// position reports.  Pure: bytes and times go in, events come out; no I/O.
// This is the framing: which bytes make one sequence, and when an unfinished
// one is settled.  What a finished sequence means is in key_sequences.h and
// reports.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/input_events.h"

namespace terminal::vt {

// Splits one byte stream into events.  A sequence that arrives in several
// pieces is still one event, however long the pauses between them.  Feed
// never settles anything by time.  Only ESC, ESC O and ESC [ with nothing
// after them are settled by time, by Expire once 25 ms have passed since
// their last byte (ESC and ESC [ not before a hold the caller set, see
// HoldEscUntil):
//   ESC            -> Esc ("\x1b")
//   ESC O, ESC [   -> Alt+O ("\0\x18"), Alt+[ ("\0\x1a")
// The 8-bit forms of ESC [ (CSI), the C1 control 9Bh and its UTF-8 form
// C2h 9Bh, are taken as ESC [ wherever they come: a terminal set to 8-bit
// controls answers and reports with them, and no key a user types gives
// them.  Everything said of ESC [ below holds for them, but alone they settle
// as a key with empty text (they are no Alt combination).  A key's raw bytes
// are always the bytes as they came.
// A sequence that has gone further (a parameter byte, the '<' of a mouse
// report, the M of an old-style one, ESC [ [, a UTF-8 lead byte) waits for its
// final byte (a UTF-8 character for its last one), so a report split over a
// slow link still arrives whole and its tail never becomes keys.  A byte that cannot continue the
// pending sequence (ESC, another control byte, a byte of 80h or more inside ESC [ / ESC O) settles
// it at once, and is then decoded anew:
//   a mouse report -> nothing (dropped)
//   anything else  -> a key with empty text (an incomplete UTF-8 character,
//                     an unfinished key sequence)
// so ESC ESC is Esc followed by a new ESC, and a well-formed report after
// garbage still decodes.  The exception is an old-style mouse report: the
// three bytes after ESC [ M are its own whatever they are, and one with a
// byte below 20h among them is dropped with all three.
// ESC followed by a byte that is neither ESC, O nor [ is Alt with that key:
// a letter or 1-9 0 - = gives its PC code, any other byte (a control byte,
// DEL, a UTF-8 character) a key with empty text.
// ESC [ r ; c R (digits, either field empty or long) is a CursorReport while
// one is expected and it is valid; otherwise it is a key only as F3 with a
// modifier (r = 1, c from 2 to 16), and dropped in any other form.
// Malformed sequences and wheel reports produce no event.  Memory is bounded:
// an unfinished sequence never holds more than kMaxPendingBytes; a longer one
// is dropped whole, up to and including its final byte.
class InputDecoder {
 public:
  static constexpr std::int64_t kEscTimeoutMs = 25;
  static constexpr std::size_t kMaxPendingBytes = 32;

  // Decodes `bytes`, received at `now_ms`, appending finished events to `out`.
  void Feed(std::string_view bytes, std::int64_t now_ms, std::vector<InputEvent>& out);

  // Settles a pending ESC, ESC O or ESC [ whose 25 ms have run out at
  // `now_ms` (now_ms >= Deadline()); does nothing before that, nor to any
  // other unfinished sequence.  Callers call it after a read that found no
  // new bytes.
  void Expire(std::int64_t now_ms, std::vector<InputEvent>& out);

  // While ESC, ESC O or ESC [ is pending alone: the time at which Expire
  // settles it.  None otherwise: nothing pending, or a sequence that waits
  // for its final byte however long it takes.
  std::optional<std::int64_t> Deadline() const;

  // The switch for "an answer to ESC [ 6 n is awaited", for whoever asks for
  // the cursor position (the end's drain, a question at the start).  While
  // set, ESC [ r ; c R with both r and c of 1-5 digits and not 0 is a
  // CursorReport; otherwise, and for an invalid one, the rule for ESC [ r ; c R
  // above applies.  It may be switched at any time; it takes effect for the
  // sequences finished after that.
  void ExpectCursorReport(bool expect) { expect_cursor_report_ = expect; }
  // For an answer that is late: while set and no answer is expected, a
  // valid ESC [ r ; c R in a form no key sends is a CursorReport (instead of
  // dropped); the forms a key sends stay keys.
  void RecogniseLateCursorReport(bool recognise) { late_cursor_report_ = recognise; }

  // While an answer may be on its way in pieces (the caller's window for
  // it), a pending ESC or ESC [ alone is not settled before `until_ms`, nor
  // before its own 25 ms; ESC O keeps its 25 ms.  None: no hold.  It may be
  // set and cleared at any time; Deadline follows it.
  void HoldEscUntil(std::optional<std::int64_t> until_ms) { hold_until_ms_ = until_ms; }

  // Forgets an unfinished sequence, unless it may still become a cursor
  // report that is awaited or recognised late (ESC, ESC [, digits and ';').
  void DropPending();

  // The bytes of an unfinished sequence, if any.
  const std::string& Pending() const { return pending_; }

 private:
  // What the pending bytes are so far.
  enum class State : std::uint8_t {
    kGround,    // nothing pending
    kEsc,       // ESC
    kSequence,  // ESC [ or ESC O (or 8-bit CSI), then parameter bytes
    kBracket,   // ESC [ [ (Linux console function keys)
    kOldMouse,  // ESC [ M, then up to two of its three bytes
    kUtf8,      // a UTF-8 lead byte (after an optional ESC), then continuations
    kSkipping,  // an over-long ESC [ / ESC O being skipped to its final byte
  };

  void FeedByte(unsigned char byte, std::vector<InputEvent>& out);
  void FeedGround(unsigned char byte, std::vector<InputEvent>& out);
  void FeedAfterEsc(unsigned char byte, std::vector<InputEvent>& out);
  void FeedSequence(unsigned char byte, std::vector<InputEvent>& out);
  void FeedBracket(unsigned char byte, std::vector<InputEvent>& out);
  void FeedOldMouse(unsigned char byte, std::vector<InputEvent>& out);
  void FeedUtf8(unsigned char byte, std::vector<InputEvent>& out);
  void FeedSkipping(unsigned char byte, std::vector<InputEvent>& out);
  void StartUtf8(unsigned char lead, std::vector<InputEvent>& out);
  void StartSequence(std::string_view introducer);
  void FinishSequence(std::vector<InputEvent>& out);
  void FinishCursorReportShape(std::string_view params, std::vector<InputEvent>& out);
  void FinishUtf8(std::vector<InputEvent>& out);
  void Restart(unsigned char byte, std::vector<InputEvent>& out);
  void Settle(std::vector<InputEvent>& out);
  void EmitPendingKey(std::string text, std::vector<InputEvent>& out);
  void Reset();
  bool SettlesByTime() const;
  bool IsSs3() const;
  std::string_view Parameters() const;

  std::string pending_;
  State state_ = State::kGround;
  std::size_t introducer_size_ = 0;  // ESC [, ESC O, 9Bh or C2h 9Bh in pending_
  int utf8_missing_ = 0;             // continuation bytes still to come
  std::int64_t last_byte_ms_ = 0;    // when the pending sequence's last byte came
  bool expect_cursor_report_ = false;
  bool late_cursor_report_ = false;
  std::optional<std::int64_t> hold_until_ms_;
};

}  // namespace terminal::vt
