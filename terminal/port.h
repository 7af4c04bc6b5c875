// The seam between the program and its process, the part every back end
// needs of the system whatever it draws on: the environment and the locale,
// redirected standard input, standard output, the clock, the exit.  Each
// back end's port adds what it needs of its own device (vt/vt_port.h: the
// Unix tty; windows/console_port.h: the Windows console).  Tests use
// in-memory ports fed with scripted input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace terminal {

enum class ReadStatus {
  kData,     // `count` bytes were read
  kNothing,  // nothing ready now
  kEnd,      // end of input, or an error: nothing will come any more
};

struct ReadResult {
  ReadStatus status = ReadStatus::kNothing;
  std::size_t count = 0;
};

// Every function but Exit has a neutral body: nothing to read, writes
// dropped, no time passing.  An implementation overrides what it provides.
class Port {
 public:
  virtual ~Port() = default;

  // Whether standard input is something other than the terminal.
  virtual bool InputRedirected() const { return false; }
  virtual std::optional<std::string> Env(const char* /*name*/) const { return std::nullopt; }
  // The codeset of the locale the environment sets for characters
  // (LC_ALL, LC_CTYPE, LANG), as the C library names it ("UTF-8",
  // "ISO-8859-1", "ANSI_X3.4-1968" for C/POSIX); none if it cannot be told.
  virtual std::optional<std::string> LocaleCodeset() const { return std::nullopt; }

  // Redirected standard input; does not wait.
  virtual ReadResult ReadInput(char* /*buffer*/, std::size_t /*capacity*/) { return {}; }
  // Whether redirected standard input has a byte ready or is at its end.
  virtual bool InputReady() { return false; }

  // Writes all of `bytes` to the terminal or, with none, to standard output.
  virtual void Write(std::string_view /*bytes*/) {}

  // Waits until the terminal or console input (watch_terminal) or standard
  // input (watch_input) has input or is at its end, a signal arrives, or
  // timeout_ms have passed (-1: no limit).
  virtual void Wait(bool /*watch_terminal*/, bool /*watch_input*/, int /*timeout_ms*/) {}
  virtual std::int64_t NowMs() { return 0; }

  // Ends the process with `status`.  The in-memory ports throw instead.
  [[noreturn]] virtual void Exit(int status) = 0;
};

}  // namespace terminal
