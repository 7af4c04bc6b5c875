// What the terminal's input means once decoded: keystrokes, mouse reports and
// cursor position reports.  Plain values; no decoding here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace terminal {

// A mouse button as a report names it: the low two bits of its b.
enum class Button { kLeft = 0, kMiddle = 1, kRight = 2, kNone = 3 };

// A key as a console back end took it, in the console's own numbers: the
// Windows console's key record (virtual key, scan code, UTF-16 character,
// control key state).
struct KeyRecordToken {
  std::uint16_t virtual_key = 0;
  std::uint16_t scan_code = 0;
  char16_t character = 0;
  std::uint32_t control_keys = 0;
  bool operator==(const KeyRecordToken&) const = default;
};

// What a back end needs to hand a key back at the end: the VT back end's
// bytes, or a console's key record.
using HandBackToken = std::variant<std::string, KeyRecordToken>;

// A keystroke.  `text` is the PC key text: one byte for a key that yields a
// character, or "\0" followed by the PC extended code (F1 is "\0\x3b"); it is
// empty for a key the PC keyboard has no text for: an unknown sequence, an
// Alt combination without a PC code, a character with no code page 437 byte,
// invalid UTF-8.  Such a key is still an event, so the caller sees that a key
// went down.  A byte below 80h is its own text, except that Backspace (7Fh
// or 08h) is 08h and NUL (Ctrl+@) is the PC's "\0\x03".  `hand_back` is
// the key as its back end took it, so that the end can hand it back as the
// key it came as (HandBackToken).
struct KeyEvent {
  std::string text;
  HandBackToken hand_back;
  bool operator==(const KeyEvent&) const = default;
};

// The VT back end's token: exactly the bytes the terminal sent for the key;
// empty for a key of another back end.
inline std::string_view HandBackBytes(const KeyEvent& key) {
  const auto* bytes = std::get_if<std::string>(&key.hand_back);
  return bytes != nullptr ? std::string_view(*bytes) : std::string_view();
}

// A mouse report, SGR (ESC [ < b ; x ; y M|m) or old style (ESC [ M b x y with
// each value + 32).  Column and row are 1-based, already clamped to 80 and 25.
// `button` is the low two bits of b.  Wheel reports (b + 64) and reports of
// the extra buttons 8-11 (b + 128) produce no event.
struct MouseReport {
  enum class Kind { kPress, kRelease, kMotion };
  Kind kind = Kind::kMotion;
  Button button = Button::kNone;
  bool names_button = true;  // false for an old-style release: all buttons up
  int column = 1;
  int row = 1;
  bool operator==(const MouseReport&) const = default;
};

// The answer to ESC [ 6 n: ESC [ row ; column R.
struct CursorReport {
  int row = 0;
  int column = 0;
  bool operator==(const CursorReport&) const = default;
};

using InputEvent = std::variant<KeyEvent, MouseReport, CursorReport>;

// A byte of redirected standard input: one taken, none ready now, or the end.
enum class InputByte { kByte, kNone, kEnd };

}  // namespace terminal
