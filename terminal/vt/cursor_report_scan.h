// Finds the end of a cursor position report, the answer to ESC [ 6 n, in a
// stream of bytes fed one at a time, for a reader that cannot decode whole
// (a signal handler: no allocation, no lock, no clock).  The report is
// ESC [ row ; column R, with ESC [ also in its 8-bit forms, 9Bh and, in
// UTF-8, C2 9Bh; each field 1 to 5 digits, neither 0.  Bytes that are not
// one frame such as keys typed before it (ESC [ 2 4 ~, "2;2R" without its
// ESC [, a UTF-8 character ending in 9Bh, ESC [ 2 ; 2 ; 2 R) never end it.
// A report on row 1 has the form of F1 to F4 with a modifier
// (ESC [ 1 ; m R): it is framed, but not taken for the answer.
#pragma once

#include <cstdint>

namespace terminal::vt {

class CursorReportScan {
 public:
  static constexpr std::uint8_t kEscape = 0x1b;
  static constexpr std::uint8_t kCsi8Bit = 0x9b;  // ESC [ as one C1 byte
  static constexpr std::uint8_t kUtf8C1Lead = 0xc2;
  static constexpr int kMaxDigits = 5;

  // True when `byte` ends a cursor position report on a row other than 1.
  constexpr bool Feed(std::uint8_t byte) {
    switch (state_) {
      case State::kGround: return Ground(byte);
      case State::kEscape: return Escape(byte);
      case State::kAfterC1Lead: return AfterC1Lead(byte);
      case State::kUtf8Rest: return Utf8Rest(byte);
      case State::kFields: return Fields(byte);
      case State::kOtherSequence: return OtherSequence(byte);
    }
    return false;
  }

 private:
  enum class State : std::uint8_t {
    kGround,
    kEscape,         // after ESC
    kAfterC1Lead,    // after C2, which 9Bh makes ESC [
    kUtf8Rest,       // inside a UTF-8 character, `utf8_left_` bytes to come
    kFields,         // after ESC [: the digits and the ';'
    kOtherSequence,  // a control sequence that is no report, up to its end
  };

  constexpr bool Ground(std::uint8_t byte) {
    if (byte == kEscape) {
      state_ = State::kEscape;
    } else if (byte == kCsi8Bit) {
      BeginFields();
    } else if (byte == kUtf8C1Lead) {
      state_ = State::kAfterC1Lead;
    } else if (byte >= 0xc3 && byte <= 0xf4) {
      utf8_left_ = byte < 0xe0 ? 1 : byte < 0xf0 ? 2 : 3;
      state_ = State::kUtf8Rest;
    }
    return false;
  }

  constexpr bool Escape(std::uint8_t byte) {
    if (byte == '[') {
      BeginFields();
      return false;
    }
    state_ = State::kGround;
    return Ground(byte);
  }

  constexpr bool AfterC1Lead(std::uint8_t byte) {
    if (byte == kCsi8Bit) {
      BeginFields();
      return false;
    }
    state_ = State::kGround;
    return IsUtf8Continuation(byte) ? false : Ground(byte);
  }

  constexpr bool Utf8Rest(std::uint8_t byte) {
    if (!IsUtf8Continuation(byte)) {
      state_ = State::kGround;
      return Ground(byte);
    }
    if (--utf8_left_ == 0) state_ = State::kGround;
    return false;
  }

  // Fields: row ; column, each of 1 to kMaxDigits digits.
  constexpr bool Fields(std::uint8_t byte) {
    if (byte >= '0' && byte <= '9' && digits_ < kMaxDigits) {
      value_[field_] = value_[field_] * 10 + (byte - '0');
      ++digits_;
      return false;
    }
    if (byte == ';' && field_ == 0 && digits_ > 0) {
      field_ = 1;
      digits_ = 0;
      return false;
    }
    if (byte == 'R' && field_ == 1 && digits_ > 0) {
      state_ = State::kGround;
      return value_[0] > 1 && value_[1] > 0;
    }
    return OtherSequence(byte);
  }

  // A control sequence ends with its final byte (40h to 7Eh); ESC or 9Bh
  // begins a new one, any other control byte cancels it.
  constexpr bool OtherSequence(std::uint8_t byte) {
    state_ = State::kOtherSequence;
    if (byte >= 0x40 && byte <= 0x7e) {
      state_ = State::kGround;
    } else if (byte < 0x20 || byte == kCsi8Bit) {
      state_ = State::kGround;
      return Ground(byte);
    }
    return false;
  }

  constexpr void BeginFields() {
    state_ = State::kFields;
    field_ = 0;
    digits_ = 0;
    value_[0] = value_[1] = 0;
  }

  static constexpr bool IsUtf8Continuation(std::uint8_t byte) { return (byte & 0xc0) == 0x80; }

  State state_ = State::kGround;
  int utf8_left_ = 0;
  int field_ = 0;
  int digits_ = 0;
  int value_[2] = {0, 0};
};

}  // namespace terminal::vt
