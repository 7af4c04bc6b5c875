// The console's keymap as the kernel hands it out (KDGKBENT, KDGKBSENT):
// for each key code 1-127, per table, a keysym.  Plain data; the real one is
// read from the console, tests build their own.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace terminal::linux_console {

// A keysym: its type in the high byte, its value in the low one
// (KTYP << 8 | KVAL).  A keymap loaded in Unicode mode holds characters
// beyond Latin-1 as the code point XOR F000h, so that every keysym of 1000h
// or more is a Unicode character.
using Keysym = std::uint16_t;

// The keysym types.
enum KeysymType : std::uint8_t {
  kTypeLatin = 0,   // a Latin-1 character
  kTypeFn = 1,      // a function key: its string is function_strings[value]
  kTypeSpec = 2,    // Enter, the lock keys, ... (the kSpec* values)
  kTypePad = 3,     // the numeric keypad (the kPad* values)
  kTypeDead = 4,    // a dead key
  kTypeCons = 5,    // switch to console value + 1
  kTypeCur = 6,     // a cursor key: down, left, right, up
  kTypeShift = 7,   // a modifier (the kModifier* values)
  kTypeMeta = 8,    // ESC and a character
  kTypeAscii = 9,   // a digit typed on the keypad with Alt
  kTypeLock = 10,   // a modifier lock
  kTypeLetter = 11  // a Latin-1 letter: Caps Lock applies
};

// Values of kTypeSpec.
inline constexpr std::uint8_t kSpecHole = 0;
inline constexpr std::uint8_t kSpecEnter = 1;
inline constexpr std::uint8_t kSpecCapsLock = 7;
inline constexpr std::uint8_t kSpecNumLock = 8;
inline constexpr std::uint8_t kSpecScrollLock = 9;  // the kernel's "hold"
inline constexpr std::uint8_t kSpecBareNumLock = 19;
// Values of kTypeShift.
inline constexpr std::uint8_t kModifierShift = 0;
inline constexpr std::uint8_t kModifierAltGr = 1;
inline constexpr std::uint8_t kModifierCtrl = 2;
inline constexpr std::uint8_t kModifierAlt = 3;
inline constexpr std::uint8_t kModifierShiftLeft = 4;
inline constexpr std::uint8_t kModifierShiftRight = 5;
inline constexpr std::uint8_t kModifierCtrlLeft = 6;
inline constexpr std::uint8_t kModifierCtrlRight = 7;
// Values of kTypePad beyond the digits 0-9.
inline constexpr std::uint8_t kPadPlus = 10;
inline constexpr std::uint8_t kPadMinus = 11;
inline constexpr std::uint8_t kPadStar = 12;
inline constexpr std::uint8_t kPadSlash = 13;
inline constexpr std::uint8_t kPadEnter = 14;
inline constexpr std::uint8_t kPadComma = 15;
inline constexpr std::uint8_t kPadDot = 16;

constexpr Keysym MakeKeysym(std::uint8_t type, std::uint8_t value) {
  return static_cast<Keysym>(type << 8 | value);
}
// The kernel's "no key here".
inline constexpr Keysym kNoKeysym = MakeKeysym(kTypeSpec, kSpecHole);

// Key codes 1-127 (0 is none).
inline constexpr int kKeyCodes = 128;

// The tables read: the kernel numbers them by the modifiers held (Shift 1,
// AltGr 2, Ctrl 4); these four are the ones the program uses.
enum KeymapTable : std::uint8_t { kPlainTable, kShiftTable, kAltGrTable, kCtrlTable };
inline constexpr std::array<int, 4> KERNEL_TABLE_NUMBERS = {0, 1, 2, 4};

struct Keymap {
  Keymap() {
    for (auto& table : tables) table.fill(kNoKeysym);
  }
  std::array<std::array<Keysym, kKeyCodes>, 4> tables{};
  // The strings of the function keys, by kTypeFn value (KDGKBSENT).
  std::vector<std::string> function_strings;

  Keysym At(KeymapTable table, int code) const {
    if (code <= 0 || code >= kKeyCodes) return kNoKeysym;
    return tables[table][static_cast<std::size_t>(code)];
  }
};

}  // namespace terminal::linux_console
