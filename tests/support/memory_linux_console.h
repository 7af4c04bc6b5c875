// An in-memory Linux console for tests: scripted key codes and gpm events
// released step by step as the program waits, and a record of what the
// program wrote, handed back and set.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "terminal/linux_console/linux_console_port.h"
#include "tests/support/keymap_fixture.h"

namespace test_support {

class MemoryLinuxConsole final : public terminal::linux_console::LinuxConsolePort {
 public:
  struct Step {
    std::string key_codes;
    std::vector<terminal::linux_console::GpmEvent> mouse;
    bool resize = false;
    terminal::linux_console::ConsoleSize new_size{80, 25};
    // Stopped and continued: the stop handler restored the keyboard.
    bool continued = false;
  };

  // Set up before the run.
  terminal::linux_console::Keymap keymap = UsKeymap();
  bool gpm_running = true;
  std::uint8_t start_leds = 0;
  bool input_redirected = false;
  std::string input_unread;
  bool input_ended = false;
  terminal::linux_console::ConsoleSize size{80, 25};
  std::map<std::string, std::string> env = {{"TERM", "linux"}};
  std::deque<Step> script;
  std::string key_codes_unread;  // arrived, not read yet
  // In the tty's input, typed in the normal mode, when medium-raw begins.
  std::string typed_before_medium_raw;
  std::deque<terminal::linux_console::GpmEvent> mouse_unread;
  bool console_gone = false;

  // Observed during the run.
  std::string written;
  std::size_t writes = 0;
  std::string handed_back;
  // Bytes handed back after RestoreMode: the tty echoes them at once, ahead
  // of the shell's prompt.
  bool handed_back_after_restore = false;
  bool tty_raw = false;
  std::string signal_restore;
  bool medium_raw = false;
  bool mouse_open = false;
  std::uint8_t leds = 0;
  std::vector<int> consoles_activated;
  int waits = 0;

  // Script helpers: each adds one step.
  void Press(std::string key_codes) {
    script.push_back({std::move(key_codes), {}, false, {}, false});
  }
  void Move(terminal::linux_console::GpmEvent event) {
    script.push_back({"", {event}, false, {}, false});
  }

  terminal::linux_console::Keymap ReadKeymap() override { return keymap; }
  std::uint8_t StartLeds() override { return leds = start_leds; }
  void SetLeds(std::uint8_t bits) override { leds = bits; }
  void EnterMediumRaw() override;
  std::string TakeTypedAhead() override { return std::move(typed_ahead_); }
  // Once only, as the real port does: the kernel drops the tty's input, and
  // with it what was handed back so far, on every change of keyboard mode.
  void RestoreKeyboard() override;
  void RestoreMode() override;
  terminal::linux_console::ConsoleSize Size() override { return size; }
  terminal::ReadResult ReadKeyCodes(char* buffer, std::size_t capacity) override;
  int UnreadKeyCodeBytes() override {
    return console_gone ? -1 : static_cast<int>(key_codes_unread.size());
  }
  bool OpenMouse() override { return mouse_open = gpm_running; }
  std::optional<terminal::linux_console::GpmEvent> ReadMouse() override;
  void CloseMouse() override { mouse_open = false; }
  void ActivateConsole(int number) override { consoles_activated.push_back(number); }
  bool HandBack(std::string_view bytes) override {
    handed_back += bytes;
    handed_back_after_restore = handed_back_after_restore || !tty_raw;
    return true;
  }
  void SetSignalRestore(std::string_view bytes) override { signal_restore = bytes; }
  terminal::linux_console::ConsoleSignals TakeSignals() override;

  bool InputRedirected() const override { return input_redirected; }
  std::optional<std::string> Env(const char* name) const override;
  terminal::ReadResult ReadInput(char* buffer, std::size_t capacity) override;
  bool InputReady() override { return !input_unread.empty() || input_ended; }
  void Write(std::string_view bytes) override {
    written += bytes;
    ++writes;
  }
  // Ends at once when what is watched has input; otherwise releases the
  // next step, or throws ScriptExhausted (memory_port.h) when none is left.
  void Wait(bool watch_terminal, bool watch_input, int timeout_ms) override;
  [[noreturn]] void Exit(int status) override;

 private:
  terminal::linux_console::ConsoleSignals pending_signals_;
  std::string typed_ahead_;
};

}  // namespace test_support
