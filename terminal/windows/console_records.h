// The console's input records and output cells as plain values: the fields
// of KEY_EVENT_RECORD, MOUSE_EVENT_RECORD, WINDOW_BUFFER_SIZE_RECORD and
// CHAR_INFO the program uses, with the console's own flag values, so that
// everything but the system calls is pure and runs on any system.
#pragma once

#include <cstdint>
#include <variant>

namespace terminal::windows {

// dwControlKeyState bits.
inline constexpr std::uint32_t kRightAlt = 0x0001;
inline constexpr std::uint32_t kLeftAlt = 0x0002;
inline constexpr std::uint32_t kRightCtrl = 0x0004;
inline constexpr std::uint32_t kLeftCtrl = 0x0008;
inline constexpr std::uint32_t kShiftPressed = 0x0010;
inline constexpr std::uint32_t kEnhancedKey = 0x0100;

// dwButtonState bits and dwEventFlags values.
inline constexpr std::uint32_t kLeftButton = 0x0001;
inline constexpr std::uint32_t kRightButton = 0x0002;
inline constexpr std::uint32_t kMiddleButton = 0x0004;
inline constexpr std::uint32_t kMouseWheeled = 0x0004;
inline constexpr std::uint32_t kMouseHWheeled = 0x0008;

// KEY_EVENT_RECORD.
struct KeyRecord {
  bool key_down = true;
  std::uint16_t repeat_count = 1;
  std::uint16_t virtual_key = 0;
  std::uint16_t scan_code = 0;
  char16_t unicode_char = 0;
  std::uint32_t control_keys = 0;
  bool operator==(const KeyRecord&) const = default;
};

// MOUSE_EVENT_RECORD; x and y in buffer coordinates.
struct MouseRecord {
  int x = 0;
  int y = 0;
  std::uint32_t buttons = 0;
  std::uint32_t control_keys = 0;
  std::uint32_t event_flags = 0;
  bool operator==(const MouseRecord&) const = default;
};

// WINDOW_BUFFER_SIZE_RECORD: the buffer's new size.
struct ResizeRecord {
  int columns = 0;
  int rows = 0;
  bool operator==(const ResizeRecord&) const = default;
};

// FOCUS_EVENT and MENU_EVENT records: nothing the program acts on.
struct OtherRecord {
  bool operator==(const OtherRecord&) const = default;
};

using InputRecord = std::variant<KeyRecord, MouseRecord, ResizeRecord, OtherRecord>;

// CHAR_INFO: a UTF-16 character and the attribute, PC style (foreground in
// the low nibble, background in the high one).
struct ConsoleCell {
  char16_t ch = u' ';
  std::uint16_t attributes = 0x07;
  bool operator==(const ConsoleCell&) const = default;
};

// A rectangle of cells, inclusive on all sides as SMALL_RECT is.
struct CellRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int Width() const { return right - left + 1; }
  int Height() const { return bottom - top + 1; }
  bool operator==(const CellRect&) const = default;
};

}  // namespace terminal::windows
