// The framing of the terminal's input: a state machine that cuts the byte
// stream into sequences (ESC, ESC [ and ESC O with their parameters, ESC [ [,
// the old-style mouse report's three bytes, UTF-8 characters), bounds them,
// and settles unfinished ones.  key_sequences.h and reports.h say what a
// finished sequence means.
#include "terminal/vt/input_decoder.h"

#include <utility>

#include "terminal/utf8.h"
#include "terminal/vt/key_sequences.h"
#include "terminal/vt/reports.h"

namespace terminal::vt {
namespace {

constexpr unsigned char kEsc = 0x1b;

// ESC [ and ESC O sequences: parameter bytes 20h-3Fh, then one final byte
// 40h-7Eh.
bool IsParameterByte(unsigned char byte) { return byte >= 0x20 && byte <= 0x3f; }
bool IsFinalByte(unsigned char byte) { return byte >= 0x40 && byte <= 0x7e; }

void EmitKey(std::string text, std::string raw, std::vector<InputEvent>& out) {
  out.emplace_back(std::in_place_type<KeyEvent>, KeyEvent{std::move(text), std::move(raw)});
}

// The parameters of ESC [ r ; c R as far as they have come: digits and at
// most one ';'.
bool MayBecomeCursorReport(std::string_view params) {
  const int separators = CursorReportSeparators(params);
  return separators == 0 || separators == 1;
}

}  // namespace

void InputDecoder::Feed(std::string_view bytes, std::int64_t now_ms, std::vector<InputEvent>& out) {
  for (const char ch : bytes) FeedByte(static_cast<unsigned char>(ch), out);
  if (state_ != State::kGround) last_byte_ms_ = now_ms;
}

void InputDecoder::Expire(std::int64_t now_ms, std::vector<InputEvent>& out) {
  if (!SettlesByTime() || now_ms < last_byte_ms_ + kEscTimeoutMs) return;
  Settle(out);
}

std::optional<std::int64_t> InputDecoder::Deadline() const {
  if (!SettlesByTime()) return std::nullopt;
  return last_byte_ms_ + kEscTimeoutMs;
}

// ESC, ESC O and ESC [ alone: a key of their own if nothing follows in time.
bool InputDecoder::SettlesByTime() const {
  return state_ == State::kEsc || (state_ == State::kSequence && pending_.size() == 2);
}

// One byte, by what is pending before it.
void InputDecoder::FeedByte(unsigned char byte, std::vector<InputEvent>& out) {
  switch (state_) {
    case State::kGround: FeedGround(byte, out); break;
    case State::kEsc: FeedAfterEsc(byte, out); break;
    case State::kSequence: FeedSequence(byte, out); break;
    case State::kBracket: FeedBracket(byte, out); break;
    case State::kOldMouse: FeedOldMouse(byte, out); break;
    case State::kUtf8: FeedUtf8(byte, out); break;
    case State::kSkipping: FeedSkipping(byte, out); break;
  }
}

// Pending: nothing.
void InputDecoder::FeedGround(unsigned char byte, std::vector<InputEvent>& out) {
  if (byte == kEsc) {
    pending_.assign(1, static_cast<char>(kEsc));
    state_ = State::kEsc;
  } else if (byte < 0x80) {
    EmitKey(PlainKeyText(byte), std::string(1, static_cast<char>(byte)), out);
  } else {
    pending_.clear();
    StartUtf8(byte, out);
  }
}

// Pending: ESC.
void InputDecoder::FeedAfterEsc(unsigned char byte, std::vector<InputEvent>& out) {
  if (byte == kEsc) {
    EmitKey("\x1b", "\x1b", out);  // the new ESC stays pending
    return;
  }
  if (byte == 'O' || byte == '[') {
    pending_ += static_cast<char>(byte);
    state_ = State::kSequence;
    return;
  }
  if (byte >= 0x80) {
    StartUtf8(byte, out);  // Alt with a character beyond ASCII
    return;
  }
  pending_ += static_cast<char>(byte);
  EmitPendingKey(AltKeyText(byte), out);
}

// Pending: ESC [ or ESC O, then parameter bytes.
void InputDecoder::FeedSequence(unsigned char byte, std::vector<InputEvent>& out) {
  if (IsParameterByte(byte)) {
    if (pending_.size() + 1 >= kMaxPendingBytes) {
      Reset();
      state_ = State::kSkipping;
    } else {
      pending_ += static_cast<char>(byte);
    }
    return;
  }
  if (!IsFinalByte(byte)) {
    Restart(byte, out);
    return;
  }
  const bool bare_csi = pending_.size() == 2 && pending_[1] == '[';
  pending_ += static_cast<char>(byte);
  if (bare_csi && byte == 'M') {
    state_ = State::kOldMouse;
  } else if (bare_csi && byte == '[') {
    state_ = State::kBracket;
  } else {
    FinishSequence(out);
  }
}

// Pending: a complete ESC [ ... or ESC O ... sequence with its final byte.
void InputDecoder::FinishSequence(std::vector<InputEvent>& out) {
  const std::string_view sequence = pending_;
  const char final_byte = sequence.back();
  const std::string_view params = sequence.substr(2, sequence.size() - 3);
  if (sequence[1] == 'O') {
    EmitPendingKey(Ss3KeyText(params, final_byte), out);
    return;
  }
  if (!params.empty() && params[0] == '<') {
    if (const auto report = SgrMouseReport(params.substr(1), final_byte)) out.emplace_back(*report);
    Reset();
    return;
  }
  if (final_byte == 'R' && HasCursorReportShape(params)) {
    FinishCursorReportShape(params, out);
    return;
  }
  EmitPendingKey(CsiKeyText(params, final_byte), out);
}

// Pending: ESC [ r ; c R.  While an answer is awaited a valid one is the
// answer; otherwise it is a key only in the form F3 with a modifier takes,
// and dropped in any other, so that a late answer never acts as a key.
void InputDecoder::FinishCursorReportShape(std::string_view params, std::vector<InputEvent>& out) {
  const bool key_form = IsModifiedF3(params);
  if (expect_cursor_report_ || (late_cursor_report_ && !key_form)) {
    if (const auto report = CursorPositionReport(params)) {
      out.emplace_back(*report);
      Reset();
      return;
    }
  }
  if (key_form) {
    EmitPendingKey(CsiKeyText(params, 'R'), out);
  } else {
    Reset();
  }
}

// Pending: ESC [ [ (the Linux console's F1-F5 are ESC [ [ A ... E).
void InputDecoder::FeedBracket(unsigned char byte, std::vector<InputEvent>& out) {
  if (byte < 0x20 || byte >= 0x7f) {
    Restart(byte, out);
    return;
  }
  pending_ += static_cast<char>(byte);
  EmitPendingKey(LinuxConsoleKeyText(byte), out);
}

// Pending: ESC [ M and fewer than three bytes of b, x, y (each value + 32).
// The three bytes are the report's whatever they are: a malformed report is
// dropped with all three, so that none of them becomes a key.
void InputDecoder::FeedOldMouse(unsigned char byte, std::vector<InputEvent>& out) {
  pending_ += static_cast<char>(byte);
  if (pending_.size() < 6) return;
  const auto byte_at = [this](std::size_t i) { return static_cast<unsigned char>(pending_[i]); };
  if (const auto report = OldMouseReport(byte_at(3), byte_at(4), byte_at(5))) {
    out.emplace_back(*report);
  }
  Reset();
}

// `lead` starts a UTF-8 character; pending_ holds nothing or ESC before it.
void InputDecoder::StartUtf8(unsigned char lead, std::vector<InputEvent>& out) {
  pending_ += static_cast<char>(lead);
  utf8_missing_ = Utf8Continuations(lead);
  if (utf8_missing_ == 0) {
    EmitPendingKey({}, out);
  } else {
    state_ = State::kUtf8;
  }
}

// Pending: a UTF-8 lead byte (after an optional ESC) and some continuations.
void InputDecoder::FeedUtf8(unsigned char byte, std::vector<InputEvent>& out) {
  if ((byte & 0xc0) != 0x80) {
    Restart(byte, out);
    return;
  }
  pending_ += static_cast<char>(byte);
  if (--utf8_missing_ == 0) FinishUtf8(out);
}

// Pending: a complete UTF-8 character, after an optional ESC (Alt).
void InputDecoder::FinishUtf8(std::vector<InputEvent>& out) {
  const bool alt = pending_[0] == static_cast<char>(kEsc);
  EmitPendingKey(alt ? std::string{} : CharacterKeyText(pending_), out);
}

// Skipping an over-long sequence: parameter bytes, up to its final byte.
void InputDecoder::FeedSkipping(unsigned char byte, std::vector<InputEvent>& out) {
  if (IsParameterByte(byte)) return;
  state_ = State::kGround;
  if (!IsFinalByte(byte)) FeedGround(byte, out);
}

// `byte` cannot continue the pending sequence: it is settled, `byte` decoded anew.
void InputDecoder::Restart(unsigned char byte, std::vector<InputEvent>& out) {
  Settle(out);
  FeedGround(byte, out);
}

// Ends the pending sequence unfinished: a lone ESC, ESC O or ESC [ whose
// time has run out, or any sequence a byte cannot continue.
void InputDecoder::Settle(std::vector<InputEvent>& out) {
  switch (state_) {
    case State::kEsc: EmitPendingKey("\x1b", out); return;
    case State::kSequence:
      if (pending_.size() == 2) {
        EmitPendingKey(AltKeyText(static_cast<unsigned char>(pending_[1])), out);  // Alt+O, Alt+[
      } else if (pending_[2] == '<') {
        Reset();  // an unfinished mouse report
      } else {
        EmitPendingKey({}, out);
      }
      return;
    case State::kBracket:
    case State::kUtf8: EmitPendingKey({}, out); return;
    case State::kOldMouse:
    case State::kSkipping:
    case State::kGround: Reset(); return;
  }
}

// The pending bytes are one key with `text`.
void InputDecoder::EmitPendingKey(std::string text, std::vector<InputEvent>& out) {
  EmitKey(std::move(text), pending_, out);
  Reset();
}

void InputDecoder::DropPending() {
  const bool report_under_way = (expect_cursor_report_ || late_cursor_report_) &&
                                state_ == State::kSequence && pending_.size() >= 2 &&
                                pending_[1] == '[' &&
                                MayBecomeCursorReport(std::string_view(pending_).substr(2));
  if (!report_under_way) Reset();
}

void InputDecoder::Reset() {
  pending_.clear();
  state_ = State::kGround;
}

}  // namespace terminal::vt
