// The framing of the terminal's input: a state machine that cuts the byte
// stream into sequences (ESC, ESC [ and ESC O with their parameters, ESC [ [,
// the old-style mouse report's three bytes, UTF-8 characters), bounds them,
// and settles unfinished ones.  key_sequences.h and reports.h say what a
// finished sequence means.
#include "terminal/vt/input_decoder.h"

#include <algorithm>
#include <utility>

#include "terminal/utf8.h"
#include "terminal/vt/key_sequences.h"
#include "terminal/vt/reports.h"

namespace terminal::vt {
namespace {

constexpr unsigned char kEsc = 0x1b;
// CSI, the 8-bit form of ESC [, as a C1 control byte and in UTF-8 (U+009B).
constexpr unsigned char kCsi = 0x9b;
constexpr std::string_view kCsiUtf8 = "\xc2\x9b";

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
  const std::optional<std::int64_t> deadline = Deadline();
  if (!deadline || now_ms < *deadline) return;
  Settle(out);
}

// 25 ms after the last byte, or the hold's end for ESC and ESC [ if later.
std::optional<std::int64_t> InputDecoder::Deadline() const {
  if (!SettlesByTime()) return std::nullopt;
  const std::int64_t own = last_byte_ms_ + kEscTimeoutMs;
  if (!hold_until_ms_ || (state_ == State::kSequence && IsSs3())) return own;
  return std::max(own, *hold_until_ms_);
}

// ESC, ESC O and ESC [ alone: a key of their own if nothing follows in time.
bool InputDecoder::SettlesByTime() const {
  return state_ == State::kEsc ||
         (state_ == State::kSequence && pending_.size() == introducer_size_);
}

// Pending: ESC O and what follows it (else a CSI: ESC [, 9Bh or C2h 9Bh).
bool InputDecoder::IsSs3() const { return pending_[introducer_size_ - 1] == 'O'; }

// Pending: a sequence; what follows its introducer.
std::string_view InputDecoder::Parameters() const {
  return std::string_view(pending_).substr(introducer_size_);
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
  } else if (byte == kCsi) {
    StartSequence(std::string_view("\x9b"));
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
    introducer_size_ = 2;
    return;
  }
  if (byte == kCsi) {
    Restart(byte, out);  // ESC, then a CSI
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
  const bool bare_csi = pending_.size() == introducer_size_ && !IsSs3();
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
  const char final_byte = pending_.back();
  const std::string_view params = Parameters().substr(0, Parameters().size() - 1);
  if (IsSs3()) {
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
  const std::size_t b_at = introducer_size_ + 1;  // after the M
  if (pending_.size() < b_at + 3) return;
  const auto byte_at = [this](std::size_t i) { return static_cast<unsigned char>(pending_[i]); };
  if (const auto report = OldMouseReport(byte_at(b_at), byte_at(b_at + 1), byte_at(b_at + 2))) {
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

// Pending: a complete UTF-8 character, after an optional ESC (Alt).  U+009B
// is a CSI (an ESC before it is Esc).
void InputDecoder::FinishUtf8(std::vector<InputEvent>& out) {
  const bool alt = pending_[0] == static_cast<char>(kEsc);
  if (std::string_view(pending_).substr(alt ? 1 : 0) == kCsiUtf8) {
    if (alt) EmitKey("\x1b", "\x1b", out);
    StartSequence(kCsiUtf8);
    return;
  }
  EmitPendingKey(alt ? std::string{} : CharacterKeyText(pending_), out);
}

// `introducer` (ESC [ in one of its 8-bit forms) begins a new sequence.
void InputDecoder::StartSequence(std::string_view introducer) {
  pending_.assign(introducer);
  introducer_size_ = introducer.size();
  state_ = State::kSequence;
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
      if (pending_.size() == introducer_size_) {
        // Alt+O, Alt+[; a CSI in its 8-bit forms is no Alt combination.
        const bool alt = pending_[0] == static_cast<char>(kEsc);
        EmitPendingKey(alt ? AltKeyText(static_cast<unsigned char>(pending_[1])) : "", out);
      } else if (pending_[introducer_size_] == '<') {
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
  const bool may_be_report = state_ == State::kEsc || (state_ == State::kSequence && !IsSs3() &&
                                                       MayBecomeCursorReport(Parameters()));
  if (!(expect_cursor_report_ || late_cursor_report_) || !may_be_report) Reset();
}

void InputDecoder::Reset() {
  pending_.clear();
  state_ = State::kGround;
  introducer_size_ = 0;
}

}  // namespace terminal::vt
