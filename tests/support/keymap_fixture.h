// Keymaps as the console hands them out, for the Linux console back end's
// tests: a US layout and a German one (z and y swapped, the umlauts on their
// keys, AltGr+Q = @, ä held as a Unicode keysym, ö as a Latin-1 letter), with
// the kernel's default function-key strings.
#pragma once

#include "terminal/linux_console/keymap.h"

namespace test_support {

const terminal::linux_console::Keymap& UsKeymap();
const terminal::linux_console::Keymap& GermanKeymap();

// Key codes the tests press.
namespace key_code {
inline constexpr int kEsc = 1, kOne = 2, kSeven = 8, kBackspace = 14, kTab = 15, kQ = 16, kY = 21,
                     kEnter = 28, kLeftCtrl = 29, kA = 30, kOdiaeresis = 39, kAdiaeresis = 40,
                     kLeftShift = 42, kZ = 44, kX = 45, kC = 46, kLeftAlt = 56, kSpace = 57,
                     kCapsLock = 58, kF1 = 59, kF2 = 60, kNumLock = 69, kScrollLock = 70,
                     kPad8 = 72, kPad5 = 76, kF12 = 88, kRightAlt = 100, kHome = 102, kUp = 103,
                     kLeft = 105, kDelete = 111;
inline constexpr int kRelease = 0x80;
}  // namespace key_code

}  // namespace test_support
