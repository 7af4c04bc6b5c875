// The real Linux console: the tty through the Unix system layer
// (posix_port.h), the keyboard's mode, keymap and lock flags through the
// console's ioctls, console switching, and the mouse through libgpm where
// the build has it.  The keyboard mode and lock flags found at start are
// put back at every end: the normal one, and every signal's (through the
// system layer's device restore).
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "terminal/linux_console/linux_console_port.h"
#include "terminal/posix/posix_port.h"

namespace terminal::linux_console {

// Whether the terminal `fd` is a Linux virtual console: KDGKBMODE succeeds
// on it (a pseudo-terminal refuses it).
bool IsLinuxConsole(int fd);

class LinuxConsoleSystem final : public LinuxConsolePort {
 public:
  explicit LinuxConsoleSystem(std::unique_ptr<posix::PosixPort> tty);
  ~LinuxConsoleSystem() override;
  LinuxConsoleSystem(const LinuxConsoleSystem&) = delete;
  LinuxConsoleSystem& operator=(const LinuxConsoleSystem&) = delete;

  Keymap ReadKeymap() override;
  bool UnicodeKeyboard() const override { return unicode_; }
  std::uint8_t StartLeds() override { return start_flags_; }
  void SetLeds(std::uint8_t bits) override;
  void EnterMediumRaw() override;
  std::string TakeTypedAhead() override { return std::move(typed_ahead_); }
  void RestoreKeyboard() override;
  void RestoreMode() override;
  ConsoleSize Size() override;
  ReadResult ReadKeyCodes(char* buffer, std::size_t capacity) override {
    return tty_->ReadTerminal(buffer, capacity);
  }
  int UnreadKeyCodeBytes() override { return tty_->UnreadTerminalBytes(); }
  bool OpenMouse() override;
  std::optional<GpmEvent> ReadMouse() override;
  void CloseMouse() override;
  void ActivateConsole(int number) override;
  bool HandBack(std::string_view bytes) override { return tty_->HandBack(bytes); }
  void SetSignalRestore(std::string_view bytes) override { tty_->SetSignalRestore(bytes); }
  ConsoleSignals TakeSignals() override;

  bool InputRedirected() const override { return tty_->InputRedirected(); }
  std::optional<std::string> Env(const char* name) const override { return tty_->Env(name); }
  ReadResult ReadInput(char* buffer, std::size_t capacity) override {
    return tty_->ReadInput(buffer, capacity);
  }
  bool InputReady() override { return tty_->InputReady(); }
  void Write(std::string_view bytes) override { tty_->Write(bytes); }
  void Wait(bool watch_terminal, bool watch_input, int timeout_ms) override {
    tty_->Wait(watch_terminal, watch_input, timeout_ms);
  }
  std::int64_t NowMs() override { return tty_->NowMs(); }
  [[noreturn]] void Exit(int status) override;

 private:
  std::unique_ptr<posix::PosixPort> tty_;
  int fd_ = -1;
  int start_mode_ = 0;
  // True until medium-raw is entered, and once the keyboard is put back.
  bool keyboard_restored_ = true;
  std::string typed_ahead_;
  bool unicode_ = true;
  std::uint8_t start_flags_ = 0;
  bool mouse_open_ = false;
};

}  // namespace terminal::linux_console
