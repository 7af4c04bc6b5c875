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

namespace terminal {

// Splits one byte stream into events.  A sequence that arrives in several
// pieces is still one event.  Feed never settles anything by time: an
// unfinished sequence waits until more bytes finish it, or until Expire
// settles it once 25 ms have passed since its last byte:
//   ESC            -> Esc ("\x1b")
//   ESC O, ESC [   -> Alt+O ("\0\x18"), Alt+[ ("\0\x1a")
//   a mouse report -> nothing (dropped)
//   anything else  -> a key with empty text (an incomplete UTF-8 character,
//                     an unfinished key sequence)
// A byte that cannot continue the pending sequence (ESC, another control
// byte, a byte of 80h or more inside ESC [ / ESC O) settles it the same way,
// and is then decoded anew; so ESC ESC is Esc followed by a new ESC, and a
// well-formed report after garbage still decodes.  Inside the three bytes of
// an old-style mouse report a byte below 20h makes the report malformed: it
// is dropped with that byte, except that an ESC starts anew.
// ESC followed by a byte that is neither ESC, O nor [ is Alt with that key:
// a letter or 1-9 0 - = gives its PC code, any other byte (a control byte,
// DEL, a UTF-8 character) a key with empty text.
// Malformed sequences and wheel reports produce no event.  Memory is bounded:
// an unfinished sequence never holds more than kMaxPendingBytes; a longer one
// is dropped whole, up to and including its final byte.
class InputDecoder {
 public:
  static constexpr std::int64_t kEscTimeoutMs = 25;
  static constexpr std::size_t kMaxPendingBytes = 32;

  // Decodes `bytes`, received at `now_ms`, appending finished events to `out`.
  void Feed(std::string_view bytes, std::int64_t now_ms, std::vector<InputEvent>& out);

  // Settles an unfinished sequence whose 25 ms have run out at `now_ms`
  // (now_ms >= Deadline()); does nothing before that.
  // Callers call it after a read that found no new bytes.
  void Expire(std::int64_t now_ms, std::vector<InputEvent>& out);

  // When an unfinished sequence is waiting (or an over-long one is being
  // skipped): the time at which Expire settles it.
  std::optional<std::int64_t> Deadline() const;

  // While set, ESC [ r ; c R (both 1-5 digits, not 0) is a CursorReport;
  // otherwise it is a key (ESC [ 1 ; m R is F3 with a modifier).
  void ExpectCursorReport(bool expect) { expect_cursor_report_ = expect; }

  // The bytes of an unfinished sequence, if any.
  const std::string& Pending() const { return pending_; }

 private:
  // What the pending bytes are so far.
  enum class State : std::uint8_t {
    kGround,     // nothing pending
    kEsc,        // ESC
    kSequence,   // ESC [ or ESC O, then parameter bytes
    kBracket,    // ESC [ [ (Linux console function keys)
    kOldMouse,   // ESC [ M, then up to two of its three bytes
    kUtf8,       // a UTF-8 lead byte (after an optional ESC), then continuations
    kSkipping,   // an over-long ESC [ / ESC O being skipped to its final byte
  };

  void FeedGround(unsigned char byte, std::vector<InputEvent>& out);
  void FeedPending(unsigned char byte, std::vector<InputEvent>& out);
  void FeedAfterEsc(unsigned char byte, std::vector<InputEvent>& out);
  void FeedSequence(unsigned char byte, std::vector<InputEvent>& out);
  void FeedBracket(unsigned char byte, std::vector<InputEvent>& out);
  void FeedOldMouse(unsigned char byte, std::vector<InputEvent>& out);
  void FeedUtf8(unsigned char byte, std::vector<InputEvent>& out);
  void FeedSkipping(unsigned char byte, std::vector<InputEvent>& out);
  void StartUtf8(unsigned char lead, std::vector<InputEvent>& out);
  void FinishSequence(std::vector<InputEvent>& out);
  void FinishUtf8(std::vector<InputEvent>& out);
  void Restart(unsigned char byte, std::vector<InputEvent>& out);
  void Settle(std::vector<InputEvent>& out);
  void EmitPendingKey(std::string text, std::vector<InputEvent>& out);
  void Reset();

  std::string pending_;
  State state_ = State::kGround;
  int utf8_missing_ = 0;           // continuation bytes still to come
  std::int64_t last_byte_ms_ = 0;  // when the pending sequence's last byte came
  bool expect_cursor_report_ = false;
};

}  // namespace terminal
