// Medium-raw key codes through a keymap as PC keystrokes, each with the
// bytes the console would have sent for it; the key-downs, the locks and
// the console switches they give.
#include "terminal/linux_console/key_codes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/escaped.h"
#include "tests/support/keymap_fixture.h"

namespace {

using namespace test_support::key_code;
using terminal::linux_console::KeyCodeResult;
using terminal::linux_console::KeyCodes;
using terminal::linux_console::Keymap;
using terminal::linux_console::Locks;
using test_support::Escaped;

// A press and its release.
std::vector<int> Tap(int code) { return {code, code | kRelease}; }
// `codes` pressed in order, the last one tapped, then all released.
std::vector<int> Chord(std::vector<int> held, int last) {
  // The held keys stay down until the last key has been released. Chord({kLeftShift}, kA) gives
  // Shift down, A down, A up, Shift up.
  std::vector<int> bytes = held;
  bytes.push_back(last);
  bytes.push_back(last | kRelease);
  for (const int code : held) bytes.push_back(code | kRelease);
  return bytes;
}

// The keystrokes `bytes` give, as "text=bytes" with both escaped, one per key.
std::string Keys(const Keymap& keymap, const std::vector<int>& bytes, bool unicode = true) {
  // The decoder starts with the locks off and nothing held, so a row that needs Caps Lock or Num
  // Lock has to press it first.
  KeyCodes codes(keymap, unicode, Locks{});
  std::string keys;
  for (const int byte : bytes) {
    const KeyCodeResult result = codes.Take(static_cast<std::uint8_t>(byte));
    // Many bytes complete no keystroke, among them releases, modifiers, locks and the first bytes
    // of a long key code. They leave no trace in the text, so a row made of them expects an empty
    // string.
    if (!result.key) continue;
    if (!keys.empty()) keys += ' ';
    // The left half is what a PC program reads, the right half what the console would have sent.
    // F1 is 00h and 3Bh, which is ';', on the left and ESC [[A on the right. Keypad 5 without Num
    // Lock has an empty left half but still counts as a key.
    keys += Escaped(result.key->text) + "=" + Escaped(terminal::HandBackBytes(*result.key));
  }
  return keys;
}

// The key constants name places on the US keyboard, so on the German keymap kZ types "y", and
// Alt+Z is made with kY. A key code above 127 takes three bytes: 00h (80h for a release), then the
// upper and the lower seven bits, both with the top bit set. 81h and 83h thus mean 1 * 128 + 3 =
// 131. Such a key gives no keystroke here, and the A after it shows that the decoder has taken
// exactly three bytes.
struct KeyCase {
  const char* name;
  const Keymap& keymap;
  std::vector<int> bytes;
  std::string keys;
};

// clang-format off
const KeyCase KEY_CASES[] = {
    {"a letter", test_support::UsKeymap(), Tap(kA), "a=a"},
    {"Shift and a letter", test_support::UsKeymap(), Chord({kLeftShift}, kA), "A=A"},
    {"the US layout's z and y", test_support::UsKeymap(), {kZ, kZ | kRelease, kY}, "z=z y=y"},
    {"the German layout's y and z", test_support::GermanKeymap(), {kZ, kZ | kRelease, kY},
     "y=y z=z"},
    {"ä, a Unicode keysym", test_support::GermanKeymap(), Tap(kAdiaeresis), "\\x84=\\xc3\\xa4"},
    {"Shift+ö, a Latin-1 letter", test_support::GermanKeymap(), Chord({kLeftShift}, kOdiaeresis),
     "\\x99=\\xc3\\x96"},
    {"AltGr+Q on the German layout", test_support::GermanKeymap(), Chord({kRightAlt}, kQ), "@=@"},
    {"AltGr+7 on the German layout", test_support::GermanKeymap(), Chord({kRightAlt}, kSeven),
     "{={"},
    {"Caps Lock: letters", test_support::UsKeymap(), {kCapsLock, kA, kA | kRelease, kOne},
     "A=A 1=1"},
    {"Caps Lock and Shift", test_support::UsKeymap(),
     {kCapsLock, kCapsLock | kRelease, kLeftShift, kA}, "a=a"},
    {"F1", test_support::UsKeymap(), Tap(kF1), "\\x00;=\\x1b[[A"},
    {"Shift+F1", test_support::UsKeymap(), Chord({kLeftShift}, kF1), "\\x00T=\\x1b[[A"},
    {"Ctrl+F1", test_support::UsKeymap(), Chord({kLeftCtrl}, kF1), "\\x00^=\\x1b[[A"},
    {"Alt+F1", test_support::UsKeymap(), Chord({kLeftAlt}, kF1), "\\x00h=\\x1b[[A"},
    {"F12", test_support::UsKeymap(), Tap(kF12), "\\x00\\x86=\\x1b[24~"},
    {"Up", test_support::UsKeymap(), Tap(kUp), "\\x00H=\\x1b[A"},
    {"Ctrl+Left", test_support::UsKeymap(), Chord({kLeftCtrl}, kLeft), "\\x00s=\\x1b[D"},
    {"Alt+Home", test_support::UsKeymap(), Chord({kLeftAlt}, kHome), "\\x00\\x97=\\x1b[1~"},
    {"Del", test_support::UsKeymap(), Tap(kDelete), "\\x00S=\\x1b[3~"},
    {"keypad 8, Num Lock off", test_support::UsKeymap(), Tap(kPad8), "\\x00H=\\x1b[A"},
    {"keypad 8, Num Lock on", test_support::UsKeymap(), {kNumLock, kPad8}, "8=8"},
    {"keypad 5, Num Lock off", test_support::UsKeymap(), Tap(kPad5), "=\\x1b[G"},
    {"Alt+X", test_support::UsKeymap(), Chord({kLeftAlt}, kX), "\\x00-=\\x1bx"},
    {"Alt+Z on the German layout", test_support::GermanKeymap(), Chord({kLeftAlt}, kY),
     "\\x00,=\\x1bz"},
    {"Alt+1", test_support::UsKeymap(), Chord({kLeftAlt}, kOne), "\\x00x=\\x1b1"},
    {"Ctrl+C", test_support::UsKeymap(), Chord({kLeftCtrl}, kC), "\\x03=\\x03"},
    {"Ctrl+Space", test_support::UsKeymap(), Chord({kLeftCtrl}, kSpace), "\\x00\\x03=\\x00"},
    {"Backspace", test_support::UsKeymap(), Tap(kBackspace), "\\x08=\\x7f"},
    {"Enter", test_support::UsKeymap(), Tap(kEnter), "\\x0d=\\x0d"},
    {"Esc", test_support::UsKeymap(), Tap(kEsc), "\\x1b=\\x1b"},
    {"Shift+Tab", test_support::UsKeymap(), Chord({kLeftShift}, kTab), "\\x00\\x0f=\\x09"},
    {"the typematic repeat", test_support::UsKeymap(), {kA, kA, kA | kRelease}, "a=a a=a"},
    {"the release of the Enter that started it", test_support::UsKeymap(),
     {kEnter | kRelease, kA}, "a=a"},
    {"modifiers and locks alone", test_support::UsKeymap(),
     {kLeftShift, kLeftCtrl, kLeftAlt, kRightAlt, kCapsLock, kNumLock, kScrollLock}, ""},
    {"Ctrl+Alt+F2 switches consoles", test_support::UsKeymap(), Chord({kLeftCtrl, kLeftAlt}, kF2),
     ""},
    {"a key code above 127", test_support::UsKeymap(), {0x00, 0x81, 0x83, kA}, "a=a"},
    {"a key code above 127 released", test_support::UsKeymap(), {0x80, 0x81, 0x83, kA}, "a=a"},
};
// clang-format on

TEST(KeyCodes, GiveThePcKeystrokesAndTheConsolesBytes) {
  for (const KeyCase& test : KEY_CASES) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(Keys(test.keymap, test.bytes), test.keys);
  }
}

TEST(KeyCodes, HandCharactersBackAsLatin1WhereTheConsoleSendsNoUtf8) {
  // The keystroke is the same 84h as in the UTF-8 table; what changes is the handed-back part, one
  // byte E4h in place of C3h A4h.
  EXPECT_EQ(Keys(test_support::GermanKeymap(), Tap(kAdiaeresis), false), "\\x84=\\xe4");
}

// Each byte's key-down: every press, a modifier or lock alone included, and
// a repeat; never a release.
TEST(KeyCodes, EveryPressIsAKeyDownAndNoReleaseIs) {
  KeyCodes codes(test_support::UsKeymap(), true, Locks{});
  // The list opens with a release that has no press before it, holds A down for one repeat, and
  // ends with the three bytes of one long key code.
  const std::vector<int> bytes = {kEnter | kRelease,
                                  kLeftShift,
                                  kLeftShift | kRelease,
                                  kLeftCtrl,
                                  kLeftCtrl | kRelease,
                                  kA,
                                  kA,
                                  kA | kRelease,
                                  0x00,
                                  0x81,
                                  0x83};
  std::string downs;
  for (const int byte : bytes)
    downs += codes.Take(static_cast<std::uint8_t>(byte)).key_down ? 'D' : '-';
  // One mark per byte. The two D side by side are A and its repeat. The long code counts once, at
  // its 00h, and its other two bytes give '-' although 81h and 83h would look like releases on
  // their own.
  EXPECT_EQ(downs, "-D-D-DD-D--");
}

TEST(KeyCodes, TheLocksToggleOnAPressButNotOnItsRepeat) {
  // The decoder takes over the lock state it is given, here Num Lock, instead of starting with the
  // locks off.
  KeyCodes codes(test_support::UsKeymap(), true, Locks::FromLedBits(2));
  EXPECT_EQ(codes.CurrentLocks().LedBits(), 2);  // Num Lock as found
  for (const int byte : {kCapsLock, kCapsLock, kCapsLock, kCapsLock | kRelease}) {
    codes.Take(static_cast<std::uint8_t>(byte));
  }
  // Num Lock keeps the state it started with, since a change to one lock must leave the others
  // alone.
  EXPECT_EQ(codes.CurrentLocks(), (Locks{.scroll = false, .num = true, .caps = true}));
  for (const int byte : {kScrollLock, kScrollLock | kRelease, kNumLock, kNumLock | kRelease}) {
    codes.Take(static_cast<std::uint8_t>(byte));
  }
  // The LED bits are 1 for Scroll Lock, 2 for Num Lock and 4 for Caps Lock. Scroll Lock has gone
  // on and Num Lock off while Caps Lock stayed on, so the sum is 1 + 4 = 5.
  EXPECT_EQ(codes.CurrentLocks().LedBits(), 5);
}

// Both modifiers are needed, in either order, and the console number is that of the function key.
// With just one of them held the result is empty, as F1 with Alt is an ordinary keystroke in the
// table above.
TEST(KeyCodes, CtrlAltWithAFunctionKeyAsksForItsConsole) {
  const struct {
    std::vector<int> held;
    int key;
    std::optional<int> console;
  } cases[] = {
      {{kLeftCtrl, kLeftAlt}, kF1, 1},
      {{kLeftAlt, kLeftCtrl}, kF12, 12},
      {{kLeftAlt}, kF1, std::nullopt},
      {{kLeftCtrl}, kF2, std::nullopt},
  };
  for (const auto& test : cases) {
    // A new decoder per case, because the held modifiers are not released at the end and would
    // otherwise count in the next one.
    KeyCodes codes(test_support::UsKeymap(), true, Locks{});
    for (const int code : test.held) codes.Take(static_cast<std::uint8_t>(code));
    // The request is read from the press of the function key itself; the results for the modifiers
    // before it are not looked at.
    EXPECT_EQ(codes.Take(static_cast<std::uint8_t>(test.key)).switch_to_console, test.console);
  }
}

}  // namespace
