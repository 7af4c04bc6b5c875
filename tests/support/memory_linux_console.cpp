/*
 * Plays a Linux console from memory. Wait moves one scripted step at a time into the unread key
 * codes and mouse events, and the read methods drain those. Resizes and continues are noted as
 * pending signals until TakeSignals collects them. The keyboard mode and the tty mode are tracked
 * apart, since the keyboard can be restored first.
 */
#include "tests/support/memory_linux_console.h"

#include <algorithm>
#include <cstring>

#include "tests/support/memory_port.h"

namespace test_support {

using terminal::ReadResult;
using terminal::ReadStatus;

void MemoryLinuxConsole::EnterMediumRaw() {
  medium_raw = tty_raw = true;
  // Keys typed earlier move to what TakeTypedAhead returns, and the source is cleared so that
  // entering again does not deliver them twice.
  typed_ahead_ += typed_before_medium_raw;
  typed_before_medium_raw.clear();
}

void MemoryLinuxConsole::RestoreKeyboard() {
  // RestoreMode calls this too; without the return it would wipe bytes handed back since an
  // earlier RestoreKeyboard.
  if (!medium_raw) return;
  handed_back.clear();
  medium_raw = false;
  leds = start_leds;
}

void MemoryLinuxConsole::RestoreMode() {
  RestoreKeyboard();
  tty_raw = false;
}

namespace {

ReadResult TakeFrom(std::string& unread, char* buffer, std::size_t capacity) {
  if (unread.empty()) return {};
  const std::size_t count = std::min(capacity, unread.size());
  std::memcpy(buffer, unread.data(), count);
  unread.erase(0, count);
  return {ReadStatus::kData, count};
}

}  // namespace

ReadResult MemoryLinuxConsole::ReadKeyCodes(char* buffer, std::size_t capacity) {
  // A lost console hides even key codes that have already arrived.
  if (console_gone) return {ReadStatus::kEnd, 0};
  return TakeFrom(key_codes_unread, buffer, capacity);
}

ReadResult MemoryLinuxConsole::ReadInput(char* buffer, std::size_t capacity) {
  const ReadResult result = TakeFrom(input_unread, buffer, capacity);
  // The end shows only after the last unread byte has been taken.
  if (result.status == ReadStatus::kNothing && input_ended) return {ReadStatus::kEnd, 0};
  return result;
}

std::optional<terminal::linux_console::GpmEvent> MemoryLinuxConsole::ReadMouse() {
  if (!mouse_open || mouse_unread.empty()) return std::nullopt;
  const terminal::linux_console::GpmEvent event = mouse_unread.front();
  mouse_unread.pop_front();
  return event;
}

terminal::linux_console::ConsoleSignals MemoryLinuxConsole::TakeSignals() {
  const terminal::linux_console::ConsoleSignals signals = pending_signals_;
  pending_signals_ = {};
  return signals;
}

std::optional<std::string> MemoryLinuxConsole::Env(const char* name) const {
  const auto found = env.find(name);
  if (found == env.end()) return std::nullopt;
  return found->second;
}

void MemoryLinuxConsole::Wait(bool watch_terminal, bool watch_input, int /*timeout_ms*/) {
  ++waits;
  // Mouse events end a wait only while the mouse is open; ReadMouse would not deliver them
  // otherwise.
  if (watch_terminal && (!key_codes_unread.empty() || (mouse_open && !mouse_unread.empty())))
    return;
  if (watch_input && InputReady()) return;
  if (script.empty()) throw ScriptExhausted{};
  const Step step = script.front();
  script.pop_front();
  key_codes_unread += step.key_codes;
  mouse_unread.insert(mouse_unread.end(), step.mouse.begin(), step.mouse.end());
  if (step.continued) {
    // Set directly, not through RestoreKeyboard, so the LEDs and the bytes handed back stay, and a
    // later RestoreKeyboard does nothing until medium-raw is entered again.
    medium_raw = false;
    pending_signals_.continued = true;
  }
  if (step.resize) {
    size = step.new_size;
    pending_signals_.resized = true;
  }
}

void MemoryLinuxConsole::Exit(int status) { throw ProgramEnded{status}; }

}  // namespace test_support
