#include "terminal/input_decoder.h"

#include <array>
#include <utility>

#include "terminal/presenter.h"

namespace terminal {
namespace {

constexpr unsigned char kEsc = 0x1b;
constexpr int kColumns = 80;
constexpr int kRows = 25;
constexpr int kMaxDigits = 5;

// PC extended codes of Alt+letter, A to Z.
constexpr std::array<std::uint8_t, 26> ALT_LETTER_CODES = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
constexpr std::uint8_t kAltO = 24;
constexpr std::uint8_t kAltBracket = 26;
constexpr std::uint8_t kShiftTab = 15;
constexpr std::uint8_t kCtrlAt = 3;

// The modifier parameter m of ESC [ n ; m ~ and ESC [ 1 ; m X, as a row of
// the code tables below.
enum Modifier { kPlain = 0, kShift = 1, kCtrl = 2, kAlt = 3, kOther = 4 };

// F1 / F11 codes per modifier row; F1-F10 and F11-F12 run consecutively.
constexpr std::array<std::uint8_t, 4> F1_CODES = {59, 84, 94, 104};
constexpr std::array<std::uint8_t, 4> F11_CODES = {133, 135, 137, 139};
// Home Up PgUp Left Right End Down PgDn Ins Del, per modifier row.
constexpr std::array<std::array<std::uint8_t, 10>, 4> EDITING_CODES = {{
    {71, 72, 73, 75, 77, 79, 80, 81, 82, 83},
    {71, 72, 73, 75, 77, 79, 80, 81, 82, 83},
    {119, 141, 132, 115, 116, 117, 145, 118, 146, 147},
    {151, 152, 153, 155, 157, 159, 160, 161, 162, 163},
}};
enum Editing { kHome, kUp, kPgUp, kLeft, kRight, kEnd, kDown, kPgDn, kIns, kDel };

// A key a sequence names, before its modifier: F1-F12 or an editing key.
struct NamedKey {
  enum Family { kNone, kFunction, kEditing } family = kNone;
  int index = 0;  // function key number 1-12, or an Editing value
};

// The numeric fields of a control sequence: up to three, each 0-5 digits
// (an empty field is -1).  `ok` is false for any other byte or a longer field.
struct Fields {
  std::array<int, 3> values{};
  int count = 0;
  bool ok = false;
};

Fields ParseFields(std::string_view text) {
  Fields fields;
  int value = -1;
  int digits = 0;
  for (const char ch : text) {
    if (ch == ';') {
      if (fields.count == 2) return fields;
      fields.values[static_cast<std::size_t>(fields.count++)] = value;
      value = -1;
      digits = 0;
    } else if (ch >= '0' && ch <= '9' && digits < kMaxDigits) {
      value = (value < 0 ? 0 : value * 10) + (ch - '0');
      ++digits;
    } else {
      return fields;
    }
  }
  fields.values[static_cast<std::size_t>(fields.count++)] = value;
  fields.ok = true;
  return fields;
}

bool IsParameterByte(unsigned char byte) { return byte >= 0x20 && byte <= 0x3f; }
bool IsFinalByte(unsigned char byte) { return byte >= 0x40 && byte <= 0x7e; }

std::string Extended(std::uint8_t code) { return std::string{'\0', static_cast<char>(code)}; }

// The key text of a byte below 80h that is not ESC: the byte itself, but
// Backspace (7Fh or 08h) is 08h and NUL (Ctrl+@, Ctrl+Space) is the PC's 0;3.
std::string PlainKeyText(unsigned char byte) {
  if (byte == 0) return Extended(kCtrlAt);
  return std::string(1, byte == 0x7f ? '\x08' : static_cast<char>(byte));
}

// The key text of ESC followed by `byte` (not ESC, O or [).
std::string AltKeyText(unsigned char byte) {
  if (byte >= 'a' && byte <= 'z') byte = static_cast<unsigned char>(byte - 'a' + 'A');
  if (byte >= 'A' && byte <= 'Z') {
    return Extended(ALT_LETTER_CODES[static_cast<std::size_t>(byte - 'A')]);
  }
  if (byte >= '1' && byte <= '9') return Extended(static_cast<std::uint8_t>(120 + byte - '1'));
  if (byte == '0') return Extended(129);
  if (byte == '-') return Extended(130);
  if (byte == '=') return Extended(131);
  return {};
}

// m absent (-1) or 1 is no modifier.
Modifier ModifierFromField(int m) {
  switch (m) {
    case -1: case 1: return kPlain;
    case 2: return kShift;
    case 3: return kAlt;
    case 5: return kCtrl;
    default: return kOther;
  }
}

// The key text of `key` with `modifier`; empty when the PC has none.
std::string NamedKeyText(NamedKey key, Modifier modifier) {
  if (key.family == NamedKey::kNone || modifier == kOther) return {};
  const auto row = static_cast<std::size_t>(modifier);
  if (key.family == NamedKey::kEditing) {
    return Extended(EDITING_CODES[row][static_cast<std::size_t>(key.index)]);
  }
  if (key.index <= 10) return Extended(static_cast<std::uint8_t>(F1_CODES[row] + key.index - 1));
  return Extended(static_cast<std::uint8_t>(F11_CODES[row] + key.index - 11));
}

// The key of a final letter: A B C D H F (cursor keys), P Q R S (F1-F4).
NamedKey LetterKey(char final_byte) {
  switch (final_byte) {
    case 'A': return {NamedKey::kEditing, kUp};
    case 'B': return {NamedKey::kEditing, kDown};
    case 'C': return {NamedKey::kEditing, kRight};
    case 'D': return {NamedKey::kEditing, kLeft};
    case 'H': return {NamedKey::kEditing, kHome};
    case 'F': return {NamedKey::kEditing, kEnd};
    case 'P': case 'Q': case 'R': case 'S': return {NamedKey::kFunction, final_byte - 'P' + 1};
    default: return {};
  }
}

// The key of ESC [ n ~.
NamedKey TildeKey(int n) {
  switch (n) {
    case 1: case 7: return {NamedKey::kEditing, kHome};
    case 2: return {NamedKey::kEditing, kIns};
    case 3: return {NamedKey::kEditing, kDel};
    case 4: case 8: return {NamedKey::kEditing, kEnd};
    case 5: return {NamedKey::kEditing, kPgUp};
    case 6: return {NamedKey::kEditing, kPgDn};
    case 23: case 24: return {NamedKey::kFunction, n - 12};
    default: break;
  }
  if (n >= 11 && n <= 15) return {NamedKey::kFunction, n - 10};
  if (n >= 17 && n <= 21) return {NamedKey::kFunction, n - 11};
  return {};
}

// ESC O X or ESC [ X, X a letter, with fields "" or "1;m": the key text.
std::string LetterKeyText(const Fields& fields, char final_byte) {
  if (!fields.ok) return {};
  if (fields.count == 1 && fields.values[0] == -1) {
    return NamedKeyText(LetterKey(final_byte), kPlain);
  }
  if (fields.count != 2 || fields.values[0] != 1) return {};
  return NamedKeyText(LetterKey(final_byte), ModifierFromField(fields.values[1]));
}

// ESC [ n ~ or ESC [ n ; m ~: the key text.
std::string TildeKeyText(const Fields& fields) {
  const int m = fields.count == 2 ? fields.values[1] : -1;
  if (fields.count == 2 && m == -1) return {};
  return NamedKeyText(TildeKey(fields.values[0]), ModifierFromField(m));
}

// The key text of ESC [ params final (no '<', not ESC [ M).
std::string CsiKeyText(std::string_view params, char final_byte) {
  const Fields fields = ParseFields(params);
  if (!fields.ok) return {};
  if (final_byte == '~') return TildeKeyText(fields);
  if (final_byte == 'Z') return params.empty() ? Extended(kShiftTab) : std::string{};
  return LetterKeyText(fields, final_byte);
}

// ESC [ r ; c R with both 1-5 digits and not 0.
std::optional<CursorReport> ParseCursorReport(std::string_view params) {
  const Fields fields = ParseFields(params);
  if (!fields.ok || fields.count != 2 || fields.values[0] <= 0 || fields.values[1] <= 0) {
    return std::nullopt;
  }
  return CursorReport{fields.values[0], fields.values[1]};
}

// A report from its b and 1-based cell, or none for a wheel, extra-button or
// malformed one.  Kind is decided by the caller's encoding.
std::optional<MouseReport> MouseCell(int b, int column, int row) {
  if (column <= 0 || row <= 0 || (b & (64 | 128)) != 0) return std::nullopt;
  MouseReport report;
  report.button = b & 3;
  report.column = column < kColumns ? column : kColumns;
  report.row = row < kRows ? row : kRows;
  return report;
}

// SGR: b ; x ; y (after '<'), final M (press or, with b + 32, motion) or
// m (release of that button).
std::optional<MouseReport> ParseSgrMouse(std::string_view fields_text, char final_byte) {
  const Fields fields = ParseFields(fields_text);
  if (!fields.ok || fields.count != 3) return std::nullopt;
  if (fields.values[0] < 0 || (final_byte != 'M' && final_byte != 'm')) return std::nullopt;
  auto report = MouseCell(fields.values[0], fields.values[1], fields.values[2]);
  if (!report) return std::nullopt;
  if (final_byte == 'm') {
    report->kind = MouseReport::Kind::kRelease;
  } else {
    const bool motion = (fields.values[0] & 32) != 0;
    report->kind = motion ? MouseReport::Kind::kMotion : MouseReport::Kind::kPress;
  }
  return report;
}

// Old style: the three values after ESC [ M, each already less 32.  b + 32
// is motion (button 3: none held); otherwise low bits 3 is a release that
// names no button, anything else a press.
std::optional<MouseReport> OldMouse(int b, int column, int row) {
  auto report = MouseCell(b, column, row);
  if (!report) return std::nullopt;
  if ((b & 32) != 0) {
    report->kind = MouseReport::Kind::kMotion;
  } else if (report->button == 3) {
    report->kind = MouseReport::Kind::kRelease;
    report->names_button = false;
  } else {
    report->kind = MouseReport::Kind::kPress;
  }
  return report;
}

// The number of continuation bytes a UTF-8 lead byte announces; 0 if it is
// no lead byte (a continuation byte, C0h, C1h, F5h-FFh).
int Utf8Continuations(unsigned char lead) {
  if (lead >= 0xc2 && lead <= 0xdf) return 1;
  if (lead >= 0xe0 && lead <= 0xef) return 2;
  if (lead >= 0xf0 && lead <= 0xf4) return 3;
  return 0;
}

// The code point of a complete UTF-8 sequence, if it is valid: not overlong,
// no surrogate, not beyond 10FFFFh.
std::optional<char32_t> DecodeUtf8(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  const std::size_t length = bytes.size();
  char32_t code_point = lead & (length == 2 ? 0x1fu : length == 3 ? 0x0fu : 0x07u);
  for (std::size_t i = 1; i < length; ++i) {
    code_point = (code_point << 6) | (static_cast<unsigned char>(bytes[i]) & 0x3fu);
  }
  constexpr std::array<char32_t, 5> SMALLEST = {0, 0, 0x80, 0x800, 0x10000};
  if (code_point < SMALLEST[length] || code_point > 0x10ffff) return std::nullopt;
  if (code_point >= 0xd800 && code_point <= 0xdfff) return std::nullopt;
  return code_point;
}

void EmitKey(std::string text, std::string raw, std::vector<InputEvent>& out) {
  out.emplace_back(std::in_place_type<KeyEvent>, KeyEvent{std::move(text), std::move(raw)});
}

}  // namespace

void InputDecoder::Feed(std::string_view bytes, std::int64_t now_ms,
                        std::vector<InputEvent>& out) {
  for (const char ch : bytes) {
    const auto byte = static_cast<unsigned char>(ch);
    if (state_ == State::kGround) {
      FeedGround(byte, out);
    } else {
      FeedPending(byte, out);
    }
  }
  if (state_ != State::kGround) last_byte_ms_ = now_ms;
}

void InputDecoder::Expire(std::int64_t now_ms, std::vector<InputEvent>& out) {
  if (state_ == State::kGround || now_ms < last_byte_ms_ + kEscTimeoutMs) return;
  Settle(out);
}

std::optional<std::int64_t> InputDecoder::Deadline() const {
  if (state_ == State::kGround) return std::nullopt;
  return last_byte_ms_ + kEscTimeoutMs;
}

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

void InputDecoder::FeedPending(unsigned char byte, std::vector<InputEvent>& out) {
  switch (state_) {
    case State::kEsc: FeedAfterEsc(byte, out); break;
    case State::kSequence: FeedSequence(byte, out); break;
    case State::kBracket: FeedBracket(byte, out); break;
    case State::kOldMouse: FeedOldMouse(byte, out); break;
    case State::kUtf8: FeedUtf8(byte, out); break;
    case State::kSkipping: FeedSkipping(byte, out); break;
    case State::kGround: FeedGround(byte, out); break;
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
    EmitPendingKey(LetterKeyText(ParseFields(params), final_byte), out);
    return;
  }
  if (!params.empty() && params[0] == '<') {
    if (const auto report = ParseSgrMouse(params.substr(1), final_byte)) out.emplace_back(*report);
    Reset();
    return;
  }
  if (final_byte == 'R' && expect_cursor_report_) {
    if (const auto report = ParseCursorReport(params)) {
      out.emplace_back(*report);
      Reset();
      return;
    }
  }
  EmitPendingKey(CsiKeyText(params, final_byte), out);
}

// Pending: ESC [ [ (the Linux console's F1-F5 are ESC [ [ A ... E).
void InputDecoder::FeedBracket(unsigned char byte, std::vector<InputEvent>& out) {
  if (byte < 0x20 || byte >= 0x7f) {
    Restart(byte, out);
    return;
  }
  pending_ += static_cast<char>(byte);
  const bool function_key = byte >= 'A' && byte <= 'E';
  EmitPendingKey(function_key ? NamedKeyText({NamedKey::kFunction, byte - 'A' + 1}, kPlain) : "",
                 out);
}

// Pending: ESC [ M and fewer than three bytes of b, x, y (each value + 32).
void InputDecoder::FeedOldMouse(unsigned char byte, std::vector<InputEvent>& out) {
  if (byte < 0x20) {
    Reset();
    if (byte == kEsc) FeedGround(byte, out);
    return;
  }
  pending_ += static_cast<char>(byte);
  if (pending_.size() < 6) return;
  const auto value = [this](std::size_t i) { return static_cast<unsigned char>(pending_[i]) - 32; };
  if (const auto report = OldMouse(value(3), value(4), value(5))) out.emplace_back(*report);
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
  const auto code_point = DecodeUtf8(std::string_view(pending_).substr(alt ? 1 : 0));
  std::string text;
  if (code_point && !alt) {
    if (const auto byte = Cp437FromCodePoint(*code_point)) text.assign(1, static_cast<char>(*byte));
  }
  EmitPendingKey(std::move(text), out);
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

// Ends the pending sequence as if its time had run out.
void InputDecoder::Settle(std::vector<InputEvent>& out) {
  switch (state_) {
    case State::kEsc:
      EmitPendingKey("\x1b", out);
      return;
    case State::kSequence:
      if (pending_.size() == 2) {
        EmitPendingKey(Extended(pending_[1] == 'O' ? kAltO : kAltBracket), out);
      } else if (pending_[2] == '<') {
        Reset();  // an unfinished mouse report
      } else {
        EmitPendingKey({}, out);
      }
      return;
    case State::kBracket:
    case State::kUtf8:
      EmitPendingKey({}, out);
      return;
    case State::kOldMouse:
    case State::kSkipping:
    case State::kGround:
      Reset();
      return;
  }
}

// The pending bytes are one key with `text`.
void InputDecoder::EmitPendingKey(std::string text, std::vector<InputEvent>& out) {
  EmitKey(std::move(text), pending_, out);
  Reset();
}

void InputDecoder::Reset() {
  pending_.clear();
  state_ = State::kGround;
}

}  // namespace terminal
