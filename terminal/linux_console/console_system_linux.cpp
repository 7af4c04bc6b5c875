#include "terminal/linux_console/console_system_linux.h"

#include <linux/kd.h>
#include <linux/keyboard.h>
#include <linux/vt.h>
#include <sys/ioctl.h>

#include <array>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "terminal/posix/signals.h"

namespace terminal::linux_console {
namespace {

// What the signal handlers put back, kept where they reach it.
volatile std::sig_atomic_t restore_fd = -1;
volatile std::sig_atomic_t restore_mode = 0;
volatile std::sig_atomic_t restore_flags = 0;

// Async-signal-safe: the keyboard mode and lock flags as found at start.
void RestoreKeyboardFromHandler() {
  if (restore_fd < 0) return;
  ::ioctl(restore_fd, KDSKBMODE, static_cast<int>(restore_mode));
  ::ioctl(restore_fd, KDSKBLED, static_cast<long>(restore_flags));
}

}  // namespace

bool IsLinuxConsole(int fd) {
  int mode = 0;
  return fd >= 0 && ::ioctl(fd, KDGKBMODE, &mode) == 0;
}

LinuxConsoleSystem::LinuxConsoleSystem(std::unique_ptr<posix::PosixPort> tty)
    : tty_(std::move(tty)), fd_(tty_->TerminalFd()) {
  int mode = K_UNICODE;
  if (::ioctl(fd_, KDGKBMODE, &mode) == 0) start_mode_ = mode;
  unicode_ = start_mode_ == K_UNICODE;
  char flags = 0;
  if (::ioctl(fd_, KDGKBLED, &flags) == 0) start_flags_ = static_cast<std::uint8_t>(flags & 7);
  restore_mode = start_mode_;
  restore_flags = start_flags_;
}

LinuxConsoleSystem::~LinuxConsoleSystem() {
  CloseMouse();
  RestoreMode();
}

// Read before the mode changes: in medium-raw the kernel hides the Unicode
// keysyms.  A table the keymap lacks reads as holes.
Keymap LinuxConsoleSystem::ReadKeymap() {
  Keymap keymap;
  for (std::size_t table = 0; table < KERNEL_TABLE_NUMBERS.size(); ++table) {
    for (int code = 1; code < kKeyCodes; ++code) {
      kbentry entry{};
      entry.kb_table = static_cast<unsigned char>(KERNEL_TABLE_NUMBERS[table]);
      entry.kb_index = static_cast<unsigned char>(code);
      if (::ioctl(fd_, KDGKBENT, &entry) == 0) {
        keymap.tables[table][static_cast<std::size_t>(code)] = entry.kb_value;
      }
    }
  }
  for (int function = 0; function < 64; ++function) {
    kbsentry entry{};
    entry.kb_func = static_cast<unsigned char>(function);
    std::string text;
    if (::ioctl(fd_, KDGKBSENT, &entry) == 0) {
      entry.kb_string[sizeof entry.kb_string - 1] = 0;
      text = reinterpret_cast<const char*>(entry.kb_string);
    }
    keymap.function_strings.push_back(std::move(text));
  }
  return keymap;
}

// The lock flags: the LEDs follow them.
void LinuxConsoleSystem::SetLeds(std::uint8_t bits) {
  ::ioctl(fd_, KDSKBLED, static_cast<long>(bits & 7));
}

// The bytes typed before are read out first: KDSKBMODE empties the tty's
// input.
void LinuxConsoleSystem::EnterMediumRaw() {
  tty_->EnterRawMode();
  restore_fd = fd_;
  posix::SetDeviceRestore(RestoreKeyboardFromHandler);
  std::array<char, 256> buffer{};
  for (;;) {
    const ReadResult result = tty_->ReadTerminal(buffer.data(), buffer.size());
    if (result.status != ReadStatus::kData) break;
    typed_ahead_.append(buffer.data(), result.count);
  }
  ::ioctl(fd_, KDSKBMODE, K_MEDIUMRAW);
  keyboard_restored_ = false;
}

// Every KDSKBMODE empties the tty's input, a mode set again included: once
// only, so that keys handed back after it stay.
void LinuxConsoleSystem::RestoreKeyboard() {
  if (keyboard_restored_) return;
  ::ioctl(fd_, KDSKBMODE, start_mode_);
  ::ioctl(fd_, KDSKBLED, static_cast<long>(start_flags_));
  keyboard_restored_ = true;
}

void LinuxConsoleSystem::RestoreMode() {
  RestoreKeyboard();
  tty_->RestoreMode();
}

ConsoleSize LinuxConsoleSystem::Size() {
  const vt::WindowSize size = tty_->Size();
  return {size.columns, size.rows};
}

void LinuxConsoleSystem::ActivateConsole(int number) {
  if (number >= 1 && number <= 63) ::ioctl(fd_, VT_ACTIVATE, number);
}

ConsoleSignals LinuxConsoleSystem::TakeSignals() {
  const vt::PortSignals signals = tty_->TakeSignals();
  return {signals.resized, signals.continued};
}

void LinuxConsoleSystem::Exit(int status) {
  CloseMouse();
  RestoreMode();
  tty_->Exit(status);
  std::abort();  // Exit does not return
}

}  // namespace terminal::linux_console
