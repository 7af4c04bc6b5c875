#include "terminal/windows/key_records.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "terminal/glyphs.h"
#include "terminal/pc_keys.h"

namespace terminal::windows {
namespace {

// Virtual key codes.
constexpr std::uint16_t kVkCancel = 0x03;  // Ctrl+Break
constexpr std::uint16_t kVkMenu = 0x12;    // Alt
constexpr std::uint16_t kVkOemPlus = 0xbb;
constexpr std::uint16_t kVkOemMinus = 0xbd;
constexpr std::uint16_t kVkNumpad0 = 0x60;
constexpr std::uint16_t kVkNumpad9 = 0x69;
// Ins, End, Down, PgDn, Left, Clear (the 5), Right, Home, Up, PgUp.
constexpr std::array<std::uint16_t, 10> kKeypadCursorKeys = {0x2d, 0x23, 0x28, 0x22, 0x25,
                                                             0x0c, 0x27, 0x24, 0x26, 0x21};

// Shift, Ctrl, Alt (each also left and right), the Windows keys, Caps Lock,
// Num Lock, Scroll Lock.
constexpr std::array<std::uint16_t, 14> kNoKeystroke = {0x10, 0x11, 0x12, 0xa0, 0xa1, 0xa2, 0xa3,
                                                        0xa4, 0xa5, 0x5b, 0x5c, 0x14, 0x90, 0x91};

struct NamedVirtualKey {
  std::uint16_t virtual_key;
  pc::NamedKey key;
};
// clang-format off
constexpr std::array<NamedVirtualKey, 22> kNamedKeys = {{
    {0x70, pc::kF1}, {0x71, pc::kF2}, {0x72, pc::kF3}, {0x73, pc::kF4}, {0x74, pc::kF5},
    {0x75, pc::kF6}, {0x76, pc::kF7}, {0x77, pc::kF8}, {0x78, pc::kF9}, {0x79, pc::kF10},
    {0x7a, pc::kF11}, {0x7b, pc::kF12},
    {0x24, pc::kHome}, {0x26, pc::kUp}, {0x21, pc::kPgUp}, {0x25, pc::kLeft},
    {0x27, pc::kRight}, {0x23, pc::kEnd}, {0x28, pc::kDown}, {0x22, pc::kPgDn},
    {0x2d, pc::kIns}, {0x2e, pc::kDel},
}};
// clang-format on

bool AltDown(std::uint32_t keys) { return (keys & (kLeftAlt | kRightAlt)) != 0; }
bool CtrlDown(std::uint32_t keys) { return (keys & (kLeftCtrl | kRightCtrl)) != 0; }
bool ShiftDown(std::uint32_t keys) { return (keys & kShiftPressed) != 0; }

// Alt before Ctrl before Shift, as the PC BIOS ranks them.
pc::Modifier ModifierOf(std::uint32_t keys) {
  if (AltDown(keys)) return pc::kAlt;
  if (CtrlDown(keys)) return pc::kCtrl;
  if (ShiftDown(keys)) return pc::kShift;
  return pc::kPlain;
}

std::optional<pc::NamedKey> NamedKeyOf(std::uint16_t virtual_key) {
  for (const NamedVirtualKey& named : kNamedKeys) {
    if (named.virtual_key == virtual_key) return named.key;
  }
  return std::nullopt;
}

// The character Alt is held with when the record carries none.
char32_t AltKeyOf(std::uint16_t virtual_key) {
  if ((virtual_key >= '0' && virtual_key <= '9') || (virtual_key >= 'A' && virtual_key <= 'Z')) {
    return virtual_key;
  }
  if (virtual_key == kVkOemMinus) return U'-';
  if (virtual_key == kVkOemPlus) return U'=';
  return 0;
}

// A record that carries a character.  Ctrl and Alt together are AltGr,
// which types characters.
std::string CharacterText(char16_t ch, std::uint32_t keys) {
  if (AltDown(keys) && !CtrlDown(keys)) return pc::AltText(ch);
  if (ch == u'\t' && ShiftDown(keys) && !CtrlDown(keys)) return pc::Extended(pc::kShiftTab);
  if (ch < 0x80) return std::string(1, static_cast<char>(ch));
  const std::optional<std::uint8_t> byte = Cp437FromCodePoint(ch);
  if (!byte) return {};
  return std::string(1, static_cast<char>(*byte));
}

// A digit on the numeric keypad, typed with Alt alone held: the digit keys
// (Num Lock on) or, Num Lock off, the keypad's cursor keys and its 5, which
// differ from the grey keys in lacking ENHANCED_KEY.
bool AltKeypadDigit(const KeyRecord& record) {
  const std::uint32_t keys = record.control_keys;
  if (!AltDown(keys) || CtrlDown(keys)) return false;
  const std::uint16_t key = record.virtual_key;
  if (key >= kVkNumpad0 && key <= kVkNumpad9) return true;
  if ((keys & kEnhancedKey) != 0) return false;
  return std::find(kKeypadCursorKeys.begin(), kKeypadCursorKeys.end(), key) !=
         kKeypadCursorKeys.end();
}

}  // namespace

std::optional<std::string> KeyText(const KeyRecord& record) {
  const std::uint32_t keys = record.control_keys;
  if (record.virtual_key == kVkCancel) return std::nullopt;
  if (std::find(kNoKeystroke.begin(), kNoKeystroke.end(), record.virtual_key) !=
      kNoKeystroke.end()) {
    return std::nullopt;
  }
  // The keypad's keys carry a character only with Num Lock on; the grey
  // keys never do.
  const std::optional<pc::NamedKey> named = NamedKeyOf(record.virtual_key);
  if (named && (record.unicode_char == 0 || (keys & kEnhancedKey) != 0)) {
    return pc::Extended(pc::PC_CODES[static_cast<std::size_t>(*named)].codes[ModifierOf(keys)]);
  }
  if (record.unicode_char != 0) return CharacterText(record.unicode_char, keys);
  if (AltDown(keys)) {
    const char32_t key = AltKeyOf(record.virtual_key);
    return key != 0 ? pc::AltText(key) : std::string();
  }
  if (CtrlDown(keys) && record.virtual_key == '2') return pc::Extended(pc::kCtrlAt);
  return std::string();
}

void KeyRecords::Append(const KeyRecord& record, std::vector<KeyEvent>& keys) {
  if (record.virtual_key == kVkMenu) {
    const bool typed_on_keypad = !record.key_down && keypad_digits_ && record.unicode_char != 0;
    keypad_digits_ = false;
    if (!typed_on_keypad) return;
    KeyRecord typed = record;
    typed.virtual_key = 0;
    typed.control_keys = 0;
    keys.push_back({CharacterText(record.unicode_char, 0), TokenOf(typed)});
    return;
  }
  if (!record.key_down) return;
  if (AltKeypadDigit(record)) {
    keypad_digits_ = true;
    return;
  }
  keypad_digits_ = false;
  const std::optional<std::string> text = KeyText(record);
  if (!text) return;
  for (int press = 0; press < std::max<int>(record.repeat_count, 1); ++press) {
    keys.push_back({*text, TokenOf(record)});
  }
}

bool IsKeyDown(const InputRecord& record) {
  const KeyRecord* key = std::get_if<KeyRecord>(&record);
  return key != nullptr && key->key_down;
}

}  // namespace terminal::windows
