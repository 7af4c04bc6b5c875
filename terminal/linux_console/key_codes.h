// The console's keyboard in medium-raw mode as PC keystrokes.  Medium-raw
// sends one byte per key event: the key code (1-127), bit 7 set on release;
// a key code above 127 comes as three bytes (00h or 80h, then the code's
// high and low seven bits, each with bit 7 set).  The kernel tracks nothing
// in this mode: the modifiers and the lock keys are tracked here, and the
// keymap (keymap.h) gives each key's meaning, so the user's layout holds.
// Pure.
#pragma once

#include <bitset>
#include <cstdint>
#include <optional>
#include <string>

#include "terminal/input_events.h"
#include "terminal/linux_console/keymap.h"

namespace terminal::linux_console {

// The lock keys' state, and the console's LED bits that show it
// (KDSETLED: Scroll Lock 1, Num Lock 2, Caps Lock 4).
struct Locks {
  bool scroll = false;
  bool num = false;
  bool caps = false;
  bool operator==(const Locks&) const = default;
  std::uint8_t LedBits() const { return static_cast<std::uint8_t>(scroll | num << 1 | caps << 2); }
  static Locks FromLedBits(std::uint8_t bits) {
    return {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
  }
};

// What one byte of medium-raw input gave.
struct KeyCodeResult {
  // A key went down: any key, the modifiers and the lock keys alone
  // included; never a release.
  bool key_down = false;
  // The keystroke, for a key that is one (not a modifier or lock key, not a
  // console switch).  Its token is the bytes the console would have sent
  // for the key in its normal mode.
  std::optional<KeyEvent> key;
  // Ctrl+Alt+F1...F12: the console (1-12) to switch to.
  std::optional<int> switch_to_console;
};

class KeyCodes {
 public:
  // `unicode`: the console's normal mode sends characters in UTF-8 (else
  // as Latin-1 bytes).  `locks`: the lock state at start.
  KeyCodes(const Keymap& keymap, bool unicode, Locks locks)
      : keymap_(keymap), unicode_(unicode), locks_(locks) {}

  // One byte of medium-raw input.  A release of a key never seen pressed
  // (the Enter that started the program) gives nothing; a press of a key
  // held (the typematic repeat) gives its keystroke again, but toggles no
  // lock.
  KeyCodeResult Take(std::uint8_t byte);

  // The lock state, for the LEDs.
  Locks CurrentLocks() const { return locks_; }

 private:
  struct Held {
    bool shift = false;
    bool altgr = false;
    bool ctrl = false;
    bool alt = false;
  };
  Held HeldModifiers() const;
  KeyCodeResult Press(int code, bool repeat);
  bool ToggleLock(Keysym keysym);
  Keysym KeysymFor(int code, const Held& held) const;
  std::string CharacterText(char32_t code_point, const Held& held) const;
  std::string NormalModeBytes(Keysym keysym, const Held& held) const;
  std::string CharacterBytes(char32_t code_point) const;

  const Keymap& keymap_;
  const bool unicode_;
  Locks locks_;
  std::bitset<kKeyCodes> down_;
  // The bytes still to come of a key code above 127.
  int long_code_bytes_ = 0;
};

}  // namespace terminal::linux_console
