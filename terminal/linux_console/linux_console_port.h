// What the Linux console back end needs of the system beyond the process's
// Port: the console's keyboard (its mode, keymap and LEDs), console
// switching, the mouse through gpm, the screen's size.  The real one is in
// the *_linux files; tests use an in-memory console fed with scripted key
// codes and gpm events.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "terminal/linux_console/gpm_events.h"
#include "terminal/linux_console/keymap.h"
#include "terminal/port.h"

namespace terminal::linux_console {

struct ConsoleSize {
  int columns = 80;
  int rows = 25;
};

// What the console's signals have asked for since the last TakeSignals.
struct ConsoleSignals {
  bool resized = false;
  bool continued = false;  // stopped and continued: medium-raw is on again
};

// Every function has a neutral body: no keys, no mouse, no signals.
class LinuxConsolePort : public Port {
 public:
  // The console's keymap, read at start before its keyboard mode changes.
  virtual Keymap ReadKeymap() { return {}; }
  // Whether the console's keyboard sent UTF-8 in the mode found at start.
  virtual bool UnicodeKeyboard() const { return true; }
  // The lock LEDs as found at start (Scroll Lock 1, Num Lock 2, Caps Lock 4).
  virtual std::uint8_t StartLeds() { return 0; }
  virtual void SetLeds(std::uint8_t /*bits*/) {}

  // The tty raw and the keyboard in medium-raw mode for the run.
  // RestoreKeyboard puts back the keyboard mode and the LEDs found at
  // start; a change of keyboard mode empties the tty's input, so keys are
  // handed back after it.  RestoreMode puts back the tty settings too.
  virtual void EnterMediumRaw() {}
  // The bytes the tty held when EnterMediumRaw came, typed in the
  // console's normal mode (the change of mode would have emptied them
  // out); each call gives them once.
  virtual std::string TakeTypedAhead() { return {}; }
  virtual void RestoreKeyboard() {}
  virtual void RestoreMode() {}
  virtual ConsoleSize Size() { return {}; }

  // Key code bytes; does not wait.
  virtual ReadResult ReadKeyCodes(char* /*buffer*/, std::size_t /*capacity*/) { return {}; }
  // Key code bytes that have arrived and are not read yet; -1 when the
  // console is gone.
  virtual int UnreadKeyCodeBytes() { return 0; }

  // gpm: whether it could be opened (it is running); the next event, none
  // when nothing is waiting; closed.
  virtual bool OpenMouse() { return false; }
  virtual std::optional<GpmEvent> ReadMouse() { return std::nullopt; }
  virtual void CloseMouse() {}

  // Shows console `number` (1-63).
  virtual void ActivateConsole(int /*number*/) {}

  // Puts `bytes` into the console's input; false where the system refuses.
  virtual bool HandBack(std::string_view /*bytes*/) { return false; }
  // The bytes a signal handler writes before it restores the console.
  virtual void SetSignalRestore(std::string_view /*bytes*/) {}
  virtual ConsoleSignals TakeSignals() { return {}; }
};

}  // namespace terminal::linux_console
