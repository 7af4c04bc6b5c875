// The seam between the program and the operating system's terminal: the few
// things the program needs of it.  The real one is PosixPort; tests use an
// in-memory port fed with scripted input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace terminal {

struct WindowSize {
  int columns = 0;
  int rows = 0;
};

enum class ReadStatus {
  kData,     // `count` bytes were read
  kNothing,  // nothing ready now
  kEnd,      // end of input, or an error: nothing will come any more
};

struct ReadResult {
  ReadStatus status = ReadStatus::kNothing;
  std::size_t count = 0;
};

// What signals have asked for since the last TakeSignals.
struct PortSignals {
  bool resized = false;    // the window size changed
  bool continued = false;  // the program was stopped and has been continued
};

// Every function but Exit has a neutral body: no terminal, nothing to read,
// writes dropped, no time passing, no signals.  An implementation overrides
// what it provides.
class Port {
 public:
  virtual ~Port() = default;

  // Whether there is a terminal (standard input, else /dev/tty).
  virtual bool HasTerminal() const { return false; }
  // Whether standard input is something other than the terminal.
  virtual bool InputRedirected() const { return false; }
  virtual std::optional<std::string> Env(const char* /*name*/) const { return std::nullopt; }
  // The codeset of the locale the environment sets for characters
  // (LC_ALL, LC_CTYPE, LANG), as the C library names it ("UTF-8",
  // "ISO-8859-1", "ANSI_X3.4-1968" for C/POSIX); none if it cannot be told.
  virtual std::optional<std::string> LocaleCodeset() const { return std::nullopt; }

  // Raw mode: no echo, no line editing, no signal keys, no flow control, no
  // CR/LF translation.  RestoreMode puts back the settings found at start and
  // leaves unread input where it is.
  virtual void EnterRawMode() {}
  virtual void RestoreMode() {}
  // 0x0: the size is unknown.
  virtual WindowSize Size() { return {}; }

  // Neither read waits.
  virtual ReadResult ReadTerminal(char* /*buffer*/, std::size_t /*capacity*/) { return {}; }
  virtual ReadResult ReadInput(char* /*buffer*/, std::size_t /*capacity*/) { return {}; }
  // Bytes that have arrived at the terminal and are not read yet; -1 when
  // the terminal is gone.
  virtual int UnreadTerminalBytes() { return 0; }
  // Whether redirected standard input has a byte ready or is at its end.
  virtual bool InputReady() { return false; }

  // Writes all of `bytes` to the terminal or, with none, to standard output.
  virtual void Write(std::string_view /*bytes*/) {}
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

  // Waits until the terminal (watch_terminal) or standard input (watch_input)
  // has input or is at its end, a signal arrives, or timeout_ms have passed
  // (-1: no limit).
  virtual void Wait(bool /*watch_terminal*/, bool /*watch_input*/, int /*timeout_ms*/) {}
  // From now on Wait counts the terminal as having input only once `bytes`
  // (1 to kMostWakeBytes) are waiting; 1 is how it counts in raw mode.
  // False where the system cannot count so; the count then stays at 1.
  static constexpr int kMostWakeBytes = 255;
  virtual bool SetWakeBytes(int /*bytes*/) { return false; }
  virtual std::int64_t NowMs() { return 0; }
  virtual PortSignals TakeSignals() { return {}; }

  // Ends the process with `status`.  The in-memory port throws instead.
  [[noreturn]] virtual void Exit(int status) = 0;
};

}  // namespace terminal
