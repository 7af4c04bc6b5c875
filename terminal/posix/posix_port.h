// The real terminal: standard input if it is a terminal, else /dev/tty,
// else none.  Owns the terminal settings; installs the signal handlers
// (signals.h) that put them back on every way out.
#pragma once

#include "terminal/vt/vt_port.h"

namespace terminal::posix {

class PosixPort final : public vt::VtPort {
 public:
  // Finds the terminal, remembers its settings and installs the handlers.
  PosixPort();
  ~PosixPort() override;
  PosixPort(const PosixPort&) = delete;
  PosixPort& operator=(const PosixPort&) = delete;

  bool HasTerminal() const override { return tty_in_ >= 0; }
  bool InputRedirected() const override { return input_redirected_; }
  std::optional<std::string> Env(const char* name) const override;
  std::optional<std::string> LocaleCodeset() const override;
  void EnterRawMode() override;
  void RestoreMode() override;
  vt::WindowSize Size() override;
  ReadResult ReadTerminal(char* buffer, std::size_t capacity) override;
  ReadResult ReadInput(char* buffer, std::size_t capacity) override;
  int UnreadTerminalBytes() override;
  bool InputReady() override;
  void Write(std::string_view bytes) override;
  bool HandBack(std::string_view bytes) override;
  void SetSignalRestore(std::string_view bytes) override;
  void OweAnswerUntil(std::optional<std::int64_t> until_ms) override;
  void Wait(bool watch_terminal, bool watch_input, int timeout_ms) override;
  bool SetWakeBytes(int bytes) override;
  std::int64_t NowMs() override;
  vt::PortSignals TakeSignals() override;
  [[noreturn]] void Exit(int status) override;

  // The terminal's descriptor (-1: none), for the ioctls of a device it is.
  int TerminalFd() const { return tty_in_; }
  // One more descriptor every Wait that watches the terminal watches too
  // (-1: none): the Linux console's gpm connection.
  void SetExtraWaitFd(int fd) { extra_wait_fd_ = fd; }

 private:
  // VMIN in raw mode: read() never waits.
  static constexpr int kRawVmin = 0;
  // The exit status when the terminal refuses raw mode to a program that is
  // not in its foreground and cannot be stopped.
  static constexpr int kNotInForegroundStatus = 1;

  int tty_in_ = -1;
  int tty_out_ = -1;
  // What the terminal is read through: a non-blocking description of its
  // own (owned), else tty_in_.
  int read_fd_ = -1;
  bool owns_read_fd_ = false;
  bool owns_tty_in_ = false;
  bool owns_tty_out_ = false;
  bool input_redirected_ = true;
  bool raw_ = false;  // raw mode is in force
  // How many waiting bytes count as input for Wait (SetWakeBytes).
  int wake_bytes_ = 1;
  bool hung_up_ = false;  // a wait's poll found the terminal hung up
  int extra_wait_fd_ = -1;
};

}  // namespace terminal::posix
