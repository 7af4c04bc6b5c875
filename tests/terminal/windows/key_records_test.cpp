// Console key records as PC keystrokes: the key table as on a PC, through
// the same key x modifier codes the terminal build uses.
#include "terminal/windows/key_records.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using terminal::windows::KeyRecord;
using terminal::windows::KeyText;
namespace win = terminal::windows;

constexpr std::uint32_t kAlt = win::kLeftAlt;
constexpr std::uint32_t kCtrl = win::kLeftCtrl;
constexpr std::uint32_t kShift = win::kShiftPressed;
// Windows reports AltGr as right Alt together with left Ctrl. The pair has to be told from a real
// Alt or Ctrl, or the typed character would be lost to a key code.
constexpr std::uint32_t kAltGr = win::kRightAlt | win::kLeftCtrl;
// Set on the grey cursor keys and absent on the keypad's, which share their virtual keys.
constexpr std::uint32_t kGrey = win::kEnhancedKey;

// Leaves key_down at its default, which is down; tests that need a key-up clear it themselves.
KeyRecord Key(std::uint16_t virtual_key, char16_t ch, std::uint32_t control_keys = 0) {
  KeyRecord record;
  record.virtual_key = virtual_key;
  record.unicode_char = ch;
  record.control_keys = control_keys;
  return record;
}

// A key without a character is a zero byte and a code. The braces make a string of two chars, so
// the zero does not end it. Codes above 127 keep their byte through the cast: 133 becomes 0x85.
std::string Ext(int code) { return std::string{'\0', static_cast<char>(code)}; }

struct KeyCase {
  const char* what;
  KeyRecord record;
  // An empty string and no value differ: the first is a keystroke that has no text, the second is
  // no keystroke at all.
  std::optional<std::string> text;
};

class KeyTable : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyTable, GivesThePcKeyText) {
  EXPECT_EQ(KeyText(GetParam().record), GetParam().text) << GetParam().what;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Characters, KeyTable, ::testing::Values(
    KeyCase{"a", Key('A', u'a'), "a"},
    KeyCase{"Shift+a", Key('A', u'A', kShift), "A"},
    KeyCase{"ae as its code page 437 byte", Key(0xde, u'ä'), "\x84"},
    KeyCase{"a character code page 437 lacks", Key('E', u'€', kAltGr), ""},
    KeyCase{"AltGr types its character", Key('Q', u'@', kAltGr), "@"},
    KeyCase{"Ctrl+C is a key", Key('C', u'\x03', kCtrl), "\x03"},
    KeyCase{"Enter", Key(0x0d, u'\r'), "\r"},
    KeyCase{"Ctrl+Enter", Key(0x0d, u'\n', kCtrl), "\n"},
    KeyCase{"Esc", Key(0x1b, u'\x1b'), "\x1b"},
    KeyCase{"Backspace", Key(0x08, u'\b'), "\b"},
    KeyCase{"Tab", Key(0x09, u'\t'), "\t"},
    KeyCase{"Shift+Tab", Key(0x09, u'\t', kShift), Ext(15)},
    KeyCase{"keypad 7 with Num Lock", Key(0x67, u'7'), "7"},
    KeyCase{"Ctrl+@", Key('2', 0, kCtrl | kShift), Ext(3)}));

// The modifier picks the code: F1 is 59, with Shift 84, with Ctrl 94 and with Alt 104. Alt wins
// over Shift, so Alt+Shift+F11 gives Alt's 139. Shift leaves Up at 72, and Home gives its code
// with or without the enhanced bit.
INSTANTIATE_TEST_SUITE_P(NamedKeys, KeyTable, ::testing::Values(
    KeyCase{"F1", Key(0x70, 0), Ext(59)},
    KeyCase{"Shift+F1", Key(0x70, 0, kShift), Ext(84)},
    KeyCase{"Ctrl+F1", Key(0x70, 0, kCtrl), Ext(94)},
    KeyCase{"Alt+F1", Key(0x70, 0, kAlt), Ext(104)},
    KeyCase{"F10", Key(0x79, 0), Ext(68)},
    KeyCase{"F11", Key(0x7a, 0), Ext(133)},
    KeyCase{"F12", Key(0x7b, 0), Ext(134)},
    KeyCase{"Shift+F12", Key(0x7b, 0, kShift), Ext(136)},
    KeyCase{"Alt+F11", Key(0x7a, 0, kAlt | kShift), Ext(139)},
    KeyCase{"grey Up", Key(0x26, 0, kGrey), Ext(72)},
    KeyCase{"Shift+grey Up is Up", Key(0x26, 0, kGrey | kShift), Ext(72)},
    KeyCase{"Ctrl+Left", Key(0x25, 0, kGrey | kCtrl), Ext(115)},
    KeyCase{"Alt+PgDn", Key(0x22, 0, kGrey | kAlt), Ext(161)},
    KeyCase{"keypad Home without Num Lock", Key(0x24, 0), Ext(71)},
    KeyCase{"grey Del", Key(0x2e, 0, kGrey), Ext(83)},
    KeyCase{"Ctrl+Ins", Key(0x2d, 0, kGrey | kCtrl), Ext(146)}));

// The code follows the key and not the character: W gives 17 even when the record carries no
// character. A key without an Alt code gives an empty text, not the character it would type alone.
INSTANTIATE_TEST_SUITE_P(AltKeys, KeyTable, ::testing::Values(
    KeyCase{"Alt+q", Key('Q', u'q', win::kLeftAlt), Ext(16)},
    KeyCase{"right Alt+m", Key('M', u'm', win::kRightAlt), Ext(50)},
    KeyCase{"Alt+Shift+Z", Key('Z', u'Z', kAlt | kShift), Ext(44)},
    KeyCase{"Alt+1", Key('1', u'1', kAlt), Ext(120)},
    KeyCase{"Alt+0", Key('0', u'0', kAlt), Ext(129)},
    KeyCase{"Alt+= by its key", Key(0xbb, 0, kAlt), Ext(131)},
    KeyCase{"Alt+letter without a character", Key('W', 0, kAlt), Ext(17)},
    KeyCase{"Alt with a key the table lacks", Key(0xde, u'ä', kAlt), ""}));

// These must give no value, where an empty text would still count as a keystroke. Ctrl+Break has
// virtual key 0x03 and no character, unlike Ctrl+C, which comes as the C key with character 3.
INSTANTIATE_TEST_SUITE_P(NoKeystroke, KeyTable, ::testing::Values(
    KeyCase{"Shift alone", Key(0x10, 0, kShift), std::nullopt},
    KeyCase{"Ctrl alone", Key(0x11, 0, kCtrl), std::nullopt},
    KeyCase{"Alt alone", Key(0x12, 0, kAlt), std::nullopt},
    KeyCase{"Caps Lock", Key(0x14, 0), std::nullopt},
    KeyCase{"Num Lock", Key(0x90, 0, kGrey), std::nullopt},
    KeyCase{"Ctrl+Break", Key(0x03, 0, kCtrl | kGrey), std::nullopt}));
// clang-format on

TEST(Keystrokes, AKeyDownGivesItsTextRepeatCountTimesAndAKeyUpNone) {
  KeyRecord record = Key('X', u'x');
  // Windows can fold a held key into one record with a count, so one record may stand for several
  // keystrokes.
  record.repeat_count = 3;
  win::KeyRecords translator;
  std::vector<terminal::KeyEvent> keys;
  translator.Append(record, keys);
  ASSERT_EQ(keys.size(), 3u);
  for (const auto& key : keys) EXPECT_EQ(key.text, "x");
  record.key_down = false;
  translator.Append(record, keys);
  // Append only adds to the list, so the three from before are still there and the key-up brought
  // nothing.
  EXPECT_EQ(keys.size(), 3u) << "a key-up is no keystroke";
}

TEST(Keystrokes, ModifiersAndLocksAloneGiveNoneButGoDown) {
  win::KeyRecords translator;
  std::vector<terminal::KeyEvent> keys;
  // Shift carries its own bit while it goes down. It is no keystroke for the program, yet it
  // counts as a key going down.
  const KeyRecord shift = Key(0x10, 0, kShift);
  translator.Append(shift, keys);
  EXPECT_TRUE(keys.empty());
  EXPECT_TRUE(win::IsKeyDown(shift)) << "the key-down wait ends on it";
  KeyRecord up = shift;
  up.key_down = false;
  EXPECT_FALSE(win::IsKeyDown(up));
  // IsKeyDown takes any console record, and one that is not a key is never a key-down.
  EXPECT_FALSE(win::IsKeyDown(win::MouseRecord{}));
}

// Records as wine's console sends them for Alt+X: the Alt key-up still
// carries the character of the key pressed with it.
TEST(Keystrokes, AnAltReleaseCarryingTheCharacterOfAltLetterGivesNoSecondKey) {
  // Virtual key 0x12, up, with a character: the same form as the release that ends a keypad entry
  // in the next test. Only the records before it tell the two apart.
  KeyRecord alt_up = Key(0x12, u'x');
  alt_up.key_down = false;
  KeyRecord x_up = Key('X', 0);
  x_up.key_down = false;
  // One translator must see the whole sequence, since it has to remember what was pressed while
  // Alt was down.
  win::KeyRecords translator;
  std::vector<terminal::KeyEvent> keys;
  for (const KeyRecord& record : {Key(0x12, 0, kAlt), Key('X', u'x', kAlt), alt_up, x_up})
    translator.Append(record, keys);
  ASSERT_EQ(keys.size(), 1u);
  // 45 is the code of Alt+X, from its key-down. A second entry "x" would mean the release had been
  // taken for typed text.
  EXPECT_EQ(keys[0].text, Ext(45));
}

TEST(Keystrokes, TheAltReleaseEndingAKeypadCharacterCarriesIt) {
  // Alt+1, 3, 2 on the keypad: 132 is ä in code page 437.  With Num Lock off
  // the keypad's 1 and 3 are End and PgDn without ENHANCED_KEY.
  KeyRecord release = Key(0x12, u'ä');
  release.key_down = false;
  // The digits arrive as 0x61, then 0x22 (PgDn, for the 3) and 0x62. Taken as a named key, PgDn
  // with Alt would give a keystroke of its own.
  win::KeyRecords translator;
  std::vector<terminal::KeyEvent> keys;
  for (const KeyRecord& record :
       {Key(0x12, 0, kAlt), Key(0x61, 0, kAlt), Key(0x22, 0, kAlt), Key(0x62, 0, kAlt), release})
    translator.Append(record, keys);
  ASSERT_EQ(keys.size(), 1u) << "the digits give no keystrokes";
  EXPECT_EQ(keys[0].text, "\x84");
  // The token is not the Alt release itself. It holds the character with virtual key 0, so that
  // what is handed back stands for the typed character without the digits before it.
  const auto* back = std::get_if<terminal::KeyRecordToken>(&keys[0].hand_back);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->character, u'ä') << "handed back as the character it typed";
  EXPECT_EQ(back->virtual_key, 0);
}

TEST(Keystrokes, EachKeepsItsRecordToBeHandedBack) {
  KeyRecord record = Key(0x7b, 0, kShift | kGrey);
  // The text of a keystroke has no room for a scan code, so this value survives only if the token
  // carries it.
  record.scan_code = 0x58;
  win::KeyRecords translator;
  std::vector<terminal::KeyEvent> keys;
  translator.Append(record, keys);
  translator.Append(Key('A', u'a'), keys);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].hand_back, terminal::HandBackToken{win::TokenOf(record)});
  // The round trip must keep every field that the comparison looks at, the scan code and control
  // keys included.
  EXPECT_EQ(win::RecordOf(win::TokenOf(record)), record) << "handed back as the record it came as";
  // Each keystroke has the token of its own record, even when the list already held others.
  EXPECT_EQ(keys[1].hand_back, terminal::HandBackToken{win::TokenOf(Key('A', u'a'))});
}

}  // namespace
