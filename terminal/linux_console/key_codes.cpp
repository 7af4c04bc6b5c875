#include "terminal/linux_console/key_codes.h"

#include <array>

#include "terminal/glyphs.h"
#include "terminal/pc_keys.h"

namespace terminal::linux_console {
namespace {

constexpr int kKeypadFirst = 71;  // keypad 7 (Home)
constexpr int kKeypadLast = 83;   // keypad . (Del)

struct NamedKeyCode {
  int code;
  pc::NamedKey key;
};
// The key codes of the keys with a PC extended code: the PC's scan codes
// for F1-F12 and the keypad; the grey cursor and editing keys.
// clang-format off
constexpr std::array<NamedKeyCode, 32> NAMED_KEY_CODES = {{
    {59, pc::kF1}, {60, pc::kF2}, {61, pc::kF3}, {62, pc::kF4}, {63, pc::kF5}, {64, pc::kF6},
    {65, pc::kF7}, {66, pc::kF8}, {67, pc::kF9}, {68, pc::kF10}, {87, pc::kF11}, {88, pc::kF12},
    {102, pc::kHome}, {103, pc::kUp}, {104, pc::kPgUp}, {105, pc::kLeft}, {106, pc::kRight},
    {107, pc::kEnd}, {108, pc::kDown}, {109, pc::kPgDn}, {110, pc::kIns}, {111, pc::kDel},
    {71, pc::kHome}, {72, pc::kUp}, {73, pc::kPgUp}, {75, pc::kLeft}, {77, pc::kRight},
    {79, pc::kEnd}, {80, pc::kDown}, {81, pc::kPgDn}, {82, pc::kIns}, {83, pc::kDel},
}};
// clang-format on

// The function key numbers the kernel's keypad keys stand for with Num Lock
// off (Find, Insert, Remove, Select, Prior, Next), or a cursor key (-1 - its
// kTypeCur value), by kTypePad value 0-9, 15 and 16 (the comma and the
// dot); 0: the 5's own.
constexpr std::array<int, 17> PAD_WITHOUT_NUM_LOCK = {21, 23, -1, 25, -2, 0, -3, 20, -4,
                                                      24, 0,  0,  0,  0,  0, 22, 22};

std::uint8_t TypeOf(Keysym keysym) { return static_cast<std::uint8_t>(keysym >> 8); }
std::uint8_t ValueOf(Keysym keysym) { return static_cast<std::uint8_t>(keysym & 0xff); }
bool IsUnicode(Keysym keysym) { return keysym >= 0x1000; }
bool IsCharacter(Keysym keysym) {
  return IsUnicode(keysym) || TypeOf(keysym) == kTypeLatin || TypeOf(keysym) == kTypeLetter;
}
char32_t CodePointOf(Keysym keysym) {
  return IsUnicode(keysym) ? static_cast<char32_t>(keysym ^ 0xf000) : ValueOf(keysym);
}

std::optional<pc::NamedKey> NamedKeyOf(int code, bool num_lock) {
  if (num_lock && code >= kKeypadFirst && code <= kKeypadLast) return std::nullopt;
  for (const NamedKeyCode& named : NAMED_KEY_CODES) {
    if (named.code == code) return named.key;
  }
  return std::nullopt;
}

// F1-F12 as 1-12, else none.
std::optional<int> FunctionKeyNumber(int code) {
  if (code >= 59 && code <= 68) return code - 58;
  if (code == 87 || code == 88) return code - 76;
  return std::nullopt;
}

void AppendUtf8(std::string& out, char32_t code_point) {
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xc0 | code_point >> 6);
    out += static_cast<char>(0x80 | (code_point & 0x3f));
  } else {
    out += static_cast<char>(0xe0 | code_point >> 12);
    out += static_cast<char>(0x80 | (code_point >> 6 & 0x3f));
    out += static_cast<char>(0x80 | (code_point & 0x3f));
  }
}

}  // namespace

KeyCodeResult KeyCodes::Take(std::uint8_t byte) {
  if (long_code_bytes_ > 0) {
    --long_code_bytes_;
    return {};
  }
  const int code = byte & 0x7f;
  const bool release = (byte & 0x80) != 0;
  if (code == 0) {
    // A key code above 127: no PC key; its going down still counts.
    long_code_bytes_ = 2;
    KeyCodeResult result;
    result.key_down = !release;
    return result;
  }
  const bool held = down_[static_cast<std::size_t>(code)];
  down_[static_cast<std::size_t>(code)] = !release;
  if (release) return {};
  return Press(code, held);
}

KeyCodes::Held KeyCodes::HeldModifiers() const {
  Held held;
  for (int code = 1; code < kKeyCodes; ++code) {
    if (!down_[static_cast<std::size_t>(code)]) continue;
    const Keysym keysym = keymap_.At(kPlainTable, code);
    if (TypeOf(keysym) != kTypeShift) continue;
    switch (ValueOf(keysym)) {
      case kModifierShift:
      case kModifierShiftLeft:
      case kModifierShiftRight: held.shift = true; break;
      case kModifierAltGr: held.altgr = true; break;
      case kModifierCtrl:
      case kModifierCtrlLeft:
      case kModifierCtrlRight: held.ctrl = true; break;
      case kModifierAlt: held.alt = true; break;
      default: break;
    }
  }
  return held;
}

KeyCodeResult KeyCodes::Press(int code, bool repeat) {
  KeyCodeResult result;
  result.key_down = true;
  const Keysym plain = keymap_.At(kPlainTable, code);
  if (TypeOf(plain) == kTypeShift) return result;
  if (ToggleLock(plain)) {
    if (repeat) ToggleLock(plain);  // held down: the lock stays as it was
    return result;
  }
  const Held held = HeldModifiers();
  const std::optional<int> function_key = FunctionKeyNumber(code);
  if (held.ctrl && held.alt && function_key) {
    result.switch_to_console = *function_key;
    return result;
  }
  const Keysym keysym = KeysymFor(code, held);
  std::string bytes = NormalModeBytes(keysym, held);
  if (const std::optional<pc::NamedKey> named = NamedKeyOf(code, locks_.num)) {
    const pc::Modifier modifier = held.alt     ? pc::kAlt
                                  : held.ctrl  ? pc::kCtrl
                                  : held.shift ? pc::kShift
                                               : pc::kPlain;
    const std::uint8_t pc_code = pc::PC_CODES[static_cast<std::size_t>(*named)].codes[modifier];
    result.key = KeyEvent{pc::Extended(pc_code), std::move(bytes)};
    return result;
  }
  std::string text;
  if (IsCharacter(keysym)) {
    text = CharacterText(CodePointOf(keysym), held);
  } else if (TypeOf(keysym) == kTypeSpec && ValueOf(keysym) == kSpecEnter) {
    text = "\r";
  } else if (TypeOf(keysym) == kTypePad && bytes.size() == 1) {
    text = bytes;  // a digit, an operator, Enter's CR
  }
  result.key = KeyEvent{std::move(text), std::move(bytes)};
  return result;
}

// Toggles the lock `keysym` names; false when it names none.
bool KeyCodes::ToggleLock(Keysym keysym) {
  if (TypeOf(keysym) != kTypeSpec) return false;
  switch (ValueOf(keysym)) {
    case kSpecCapsLock: locks_.caps = !locks_.caps; return true;
    case kSpecNumLock:
    case kSpecBareNumLock: locks_.num = !locks_.num; return true;
    case kSpecScrollLock: locks_.scroll = !locks_.scroll; return true;
    default: return false;
  }
}

// The keysym of `code` with `held`: Ctrl's table, else AltGr's, else
// Shift's (Caps Lock turning Shift round for letters), else the plain one.
Keysym KeyCodes::KeysymFor(int code, const Held& held) const {
  if (held.ctrl) return keymap_.At(kCtrlTable, code);
  if (held.altgr) return keymap_.At(kAltGrTable, code);
  const bool letter = TypeOf(keymap_.At(kPlainTable, code)) == kTypeLetter;
  const bool shifted = held.shift != (letter && locks_.caps);
  return keymap_.At(shifted ? kShiftTable : kPlainTable, code);
}

std::string KeyCodes::CharacterText(char32_t code_point, const Held& held) const {
  if (held.alt && !held.altgr) return pc::AltText(code_point);
  if (code_point == 0) return pc::Extended(pc::kCtrlAt);
  if (code_point == 0x7f) return "\x08";
  if (code_point == U'\t' && held.shift) return pc::Extended(pc::kShiftTab);
  if (code_point < 0x80) return std::string(1, static_cast<char>(code_point));
  const std::optional<std::uint8_t> byte = Cp437FromCodePoint(code_point);
  return byte ? std::string(1, static_cast<char>(*byte)) : std::string();
}

std::string KeyCodes::CharacterBytes(char32_t code_point) const {
  std::string bytes;
  if (unicode_) {
    AppendUtf8(bytes, code_point);
  } else if (code_point < 0x100) {
    bytes += static_cast<char>(code_point);
  }
  return bytes;
}

// What the console sends for `keysym` in its normal mode: a character (ESC
// first with Alt, the console's meta mode), a function key's string, a
// cursor key's ESC [ A-D, the keypad's character or, Num Lock off, its
// function or cursor key; nothing for the rest.
std::string KeyCodes::NormalModeBytes(Keysym keysym, const Held& held) const {
  const std::uint8_t value = ValueOf(keysym);
  const auto function_string = [&](std::size_t number) {
    return number < keymap_.function_strings.size() ? keymap_.function_strings[number]
                                                    : std::string();
  };
  const auto cursor = [](int direction) { return std::string("\x1b[") + "BDCA"[direction & 3]; };
  if (IsCharacter(keysym)) {
    const std::string bytes = CharacterBytes(CodePointOf(keysym));
    return held.alt && !bytes.empty() ? "\x1b" + bytes : bytes;
  }
  switch (TypeOf(keysym)) {
    case kTypeFn: return function_string(value);
    case kTypeCur: return cursor(value);
    case kTypeMeta: return "\x1b" + CharacterBytes(value);
    case kTypeSpec: return value == kSpecEnter ? "\r" : "";
    case kTypePad: break;
    default: return {};
  }
  if (value == kPadEnter) return "\r";
  if (value >= kPadPlus && value <= kPadSlash) return std::string(1, "+-*/"[value - kPadPlus]);
  const bool digit = value <= 9 || value == kPadDot || value == kPadComma;
  if (locks_.num && digit)
    return std::string(1, value <= 9         ? static_cast<char>('0' + value)
                          : value == kPadDot ? '.'
                                             : ',');
  if (value >= PAD_WITHOUT_NUM_LOCK.size()) return {};
  const int stands_for = PAD_WITHOUT_NUM_LOCK[value];
  if (stands_for < 0) return cursor(-1 - stands_for);
  return stands_for > 0 ? function_string(static_cast<std::size_t>(stands_for)) : "\x1b[G";
}

}  // namespace terminal::linux_console
