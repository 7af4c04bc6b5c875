/*
 * Builds a US and a German keymap in memory, as tables of keysyms indexed by key code, for tests
 * of the Linux console. The US map is laid down in two steps, the keys common to both layouts and
 * then the character rows. The German map starts as a copy of the US one and overwrites the keys
 * that differ, so a later setting wins over an earlier one. Each map is built on the first call of
 * its accessor and shared as a constant from then on.
 */
#include "tests/support/keymap_fixture.h"

#include <string_view>

namespace test_support {
namespace {

using namespace terminal::linux_console;

// The characters of a row of keys, plain and shifted, from key code `first`.
struct KeyRow {
  int first;
  std::string_view plain;
  // Must be as long as `plain`, since SetRows reads both with the same index.
  std::string_view shifted;
};
// clang-format off
constexpr KeyRow US_ROWS[] = {
    {2, "1234567890-=", "!@#$%^&*()_+"},
    {16, "qwertyuiop[]", "QWERTYUIOP{}"},
    {30, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
    {43, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
    {57, " ", " "},
};
// clang-format on

Keysym CharacterKeysym(unsigned char ch) {
  // Letters get a type of their own because Caps Lock acts on them and not on digits or
  // punctuation.
  const bool letter = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
  return MakeKeysym(letter ? kTypeLetter : kTypeLatin, ch);
}

void Set(Keymap& keymap, KeymapTable table, int code, Keysym keysym) {
  // The code is used directly as an index, so it must lie within the table.
  keymap.tables[table][static_cast<std::size_t>(code)] = keysym;
}
void SetAll(Keymap& keymap, int code, Keysym keysym) {
  // The same keysym in all four tables keeps a key's meaning whichever modifier is held, including
  // that of Shift, Ctrl and AltGr themselves.
  for (const KeymapTable table : {kPlainTable, kShiftTable, kAltGrTable, kCtrlTable}) {
    Set(keymap, table, code, keysym);
  }
}

// The keys every layout here shares: Esc, Backspace, Tab, Enter, the
// modifiers and locks, the function, cursor and keypad keys.
void SetCommonKeys(Keymap& keymap) {
  SetAll(keymap, 1, MakeKeysym(kTypeLatin, 0x1b));
  SetAll(keymap, 14, MakeKeysym(kTypeLatin, 0x7f));
  SetAll(keymap, 15, MakeKeysym(kTypeLatin, '\t'));
  SetAll(keymap, 28, MakeKeysym(kTypeSpec, kSpecEnter));
  SetAll(keymap, 42, MakeKeysym(kTypeShift, kModifierShift));
  SetAll(keymap, 54, MakeKeysym(kTypeShift, kModifierShift));
  SetAll(keymap, 29, MakeKeysym(kTypeShift, kModifierCtrl));
  SetAll(keymap, 97, MakeKeysym(kTypeShift, kModifierCtrl));
  SetAll(keymap, 56, MakeKeysym(kTypeShift, kModifierAlt));
  SetAll(keymap, 100, MakeKeysym(kTypeShift, kModifierAltGr));
  SetAll(keymap, 58, MakeKeysym(kTypeSpec, kSpecCapsLock));
  SetAll(keymap, 69, MakeKeysym(kTypeSpec, kSpecNumLock));
  SetAll(keymap, 70, MakeKeysym(kTypeSpec, kSpecScrollLock));
  for (int f = 0; f < 10; ++f)
    SetAll(keymap, 59 + f, MakeKeysym(kTypeFn, static_cast<std::uint8_t>(f)));
  // F1 to F10 fill codes 59 to 68, and 69 and 70 are the locks, so F11 and F12 are set apart.
  SetAll(keymap, 87, MakeKeysym(kTypeFn, 10));
  SetAll(keymap, 88, MakeKeysym(kTypeFn, 11));
  // Home Find, PgUp Prior, End Select, PgDn Next, Ins Insert, Del Remove.
  for (const auto& [code, fn] :
       {std::pair{102, 20}, {104, 24}, {107, 23}, {109, 25}, {110, 21}, {111, 22}}) {
    SetAll(keymap, code, MakeKeysym(kTypeFn, static_cast<std::uint8_t>(fn)));
  }
  // The cursor values run down 0, left 1, right 2, up 3.
  for (const auto& [code, cur] : {std::pair{108, 0}, {105, 1}, {106, 2}, {103, 3}}) {
    SetAll(keymap, code, MakeKeysym(kTypeCur, static_cast<std::uint8_t>(cur)));
  }
  // 7 8 9 - 4 5 6 + 1 2 3 0 .
  constexpr std::uint8_t kPad[] = {7, 8, 9, kPadMinus, 4, 5, 6, kPadPlus, 1, 2, 3, 0, kPadDot};
  // Codes 71 to 83 take the entries in order, so code 71 is keypad 7 and code 83 the dot.
  for (int at = 0; at < 13; ++at) SetAll(keymap, 71 + at, MakeKeysym(kTypePad, kPad[at]));
  SetAll(keymap, 96, MakeKeysym(kTypePad, kPadEnter));
  SetAll(keymap, 98, MakeKeysym(kTypePad, kPadSlash));
  SetAll(keymap, 55, MakeKeysym(kTypePad, kPadStar));
  // A kTypeFn value is the position in this list: F12 has 11, "\x1b[24~", and Home has 20,
  // "\x1b[1~". Moving an entry changes what keys send.
  keymap.function_strings = {"\x1b[[A",  "\x1b[[B",  "\x1b[[C",  "\x1b[[D",  "\x1b[[E",  "\x1b[17~",
                             "\x1b[18~", "\x1b[19~", "\x1b[20~", "\x1b[21~", "\x1b[23~", "\x1b[24~",
                             "\x1b[25~", "\x1b[26~", "\x1b[28~", "\x1b[29~", "\x1b[31~", "\x1b[32~",
                             "\x1b[33~", "\x1b[34~", "\x1b[1~",  "\x1b[2~",  "\x1b[3~",  "\x1b[4~",
                             "\x1b[5~",  "\x1b[6~"};
}

void SetRows(Keymap& keymap) {
  for (const KeyRow& row : US_ROWS) {
    for (std::size_t at = 0; at < row.plain.size(); ++at) {
      // Keys of a row have consecutive codes: 'd' is at index 2 of the row from 30, so its code is
      // 32.
      const int code = row.first + static_cast<int>(at);
      const auto plain = static_cast<unsigned char>(row.plain[at]);
      Set(keymap, kPlainTable, code, CharacterKeysym(plain));
      Set(keymap, kShiftTable, code, CharacterKeysym(static_cast<unsigned char>(row.shifted[at])));
      // Letters alone get a control character, counted from 'a' as 1: 'c' on code 46 gives 3.
      if (plain >= 'a' && plain <= 'z') {
        Set(keymap, kCtrlTable, code,
            MakeKeysym(kTypeLatin, static_cast<std::uint8_t>(plain - 'a' + 1)));
      }
    }
  }
  Set(keymap, kCtrlTable, 57, MakeKeysym(kTypeLatin, 0));  // Ctrl+Space: NUL
}

Keymap MakeUs() {
  Keymap keymap;
  SetCommonKeys(keymap);
  SetRows(keymap);
  return keymap;
}

Keymap MakeGerman() {
  Keymap keymap = MakeUs();
  // `plain` must be a lower-case ASCII letter, as the control character is computed from it.
  const auto letter = [&](int code, unsigned char plain, unsigned char shifted) {
    Set(keymap, kPlainTable, code, CharacterKeysym(plain));
    Set(keymap, kShiftTable, code, CharacterKeysym(shifted));
    Set(keymap, kCtrlTable, code,
        MakeKeysym(kTypeLatin, static_cast<std::uint8_t>(plain - 'a' + 1)));
  };
  // Code 21 is Y and code 44 Z on the US map. Swapping them moves their control characters too, so
  // code 21 now gives 26 with Ctrl.
  letter(21, 'z', 'Z');
  letter(44, 'y', 'Y');
  // ä and Ä as Unicode keysyms (code point XOR F000h), ö and Ö as Latin-1 letters.
  Set(keymap, kPlainTable, 40, 0xe4 ^ 0xf000);
  Set(keymap, kShiftTable, 40, 0xc4 ^ 0xf000);
  Set(keymap, kPlainTable, 39, MakeKeysym(kTypeLetter, 0xf6));
  Set(keymap, kShiftTable, 39, MakeKeysym(kTypeLetter, 0xd6));
  // Code 16 is the Q key and code 8 the 7 key; their plain and shifted entries stay as on the US
  // map.
  Set(keymap, kAltGrTable, 16, MakeKeysym(kTypeLatin, '@'));
  Set(keymap, kAltGrTable, 8, MakeKeysym(kTypeLatin, '{'));
  return keymap;
}

}  // namespace

const Keymap& UsKeymap() {
  static const Keymap keymap = MakeUs();
  return keymap;
}

const Keymap& GermanKeymap() {
  static const Keymap keymap = MakeGerman();
  return keymap;
}

}  // namespace test_support
