// What the VT back end needs of the system beyond the process's Port: the
// Unix tty (standard input, else /dev/tty).  The real one is
// posix::PosixPort; tests use an in-memory port fed with scripted bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "terminal/port.h"

namespace terminal::vt {

struct WindowSize {
  int columns = 0;
  int rows = 0;
};

// What signals have asked for since the last TakeSignals.
struct PortSignals {
  bool resized = false;    // the window size changed
  bool continued = false;  // the program was stopped and has been continued
};

// Every function has a neutral body: no terminal, nothing to read, no
// signals.  An implementation overrides what it provides.
class VtPort : public Port {
 public:
  // Whether there is a terminal (standard input, else /dev/tty).
  virtual bool HasTerminal() const { return false; }

  // Raw mode: no echo, no line editing, no signal keys, no flow control, no
  // CR/LF translation.  RestoreMode puts back the settings found at start and
  // leaves unread input where it is.
  virtual void EnterRawMode() {}
  virtual void RestoreMode() {}
  // 0x0: the size is unknown.
  virtual WindowSize Size() { return {}; }

  // Does not wait.
  virtual ReadResult ReadTerminal(char* /*buffer*/, std::size_t /*capacity*/) { return {}; }
  // Bytes that have arrived at the terminal and are not read yet; -1 when
  // the terminal is gone.
  virtual int UnreadTerminalBytes() { return 0; }

  // Puts `bytes` back into the terminal's input; false where the system refuses.
  virtual bool HandBack(std::string_view /*bytes*/) { return false; }
  // The bytes a signal handler writes before it restores the settings and ends.
  virtual void SetSignalRestore(std::string_view /*bytes*/) {}
  // The terminal owes an answer to the program's question until `until_ms`
  // (NowMs's clock; none: no answer owed).  A stop from outside meanwhile
  // first waits for it, at most until then, so that it never reaches the
  // shell; the bytes read while waiting are read again first after the
  // continue, in order.
  virtual void OweAnswerUntil(std::optional<std::int64_t> /*until_ms*/) {}

  // From now on Wait counts the terminal as having input only once `bytes`
  // (1 to kMostWakeBytes) are waiting; 1 is how it counts in raw mode.
  // False where the system cannot count so; the count then stays at 1.
  static constexpr int kMostWakeBytes = 255;
  virtual bool SetWakeBytes(int /*bytes*/) { return false; }
  virtual PortSignals TakeSignals() { return {}; }
};

// The VT back end with no terminal, on a process's Port (the Windows
// console's, when the program has no console): the screen goes to standard
// output as bytes, keys come from standard input only.
class NoTerminalPort final : public VtPort {
 public:
  explicit NoTerminalPort(Port& process) : process_(process) {}

  bool InputRedirected() const override { return process_.InputRedirected(); }
  std::optional<std::string> Env(const char* name) const override { return process_.Env(name); }
  std::optional<std::string> LocaleCodeset() const override { return process_.LocaleCodeset(); }
  ReadResult ReadInput(char* buffer, std::size_t capacity) override {
    return process_.ReadInput(buffer, capacity);
  }
  bool InputReady() override { return process_.InputReady(); }
  void Write(std::string_view bytes) override { process_.Write(bytes); }
  void Wait(bool /*watch_terminal*/, bool watch_input, int timeout_ms) override {
    process_.Wait(false, watch_input, timeout_ms);
  }
  std::int64_t NowMs() override { return process_.NowMs(); }
  [[noreturn]] void Exit(int status) override {
    process_.Exit(status);
    std::abort();  // Exit does not return
  }

 private:
  Port& process_;
};

}  // namespace terminal::vt
