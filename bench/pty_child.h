// A child process on a pseudo-terminal of its own, and what /proc tells
// about it, for the benchmarks that drive the whole program.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/pty_screen.h"

namespace bench {

inline constexpr int kStepTimeoutMs = 5000;

std::int64_t NowNs();
void SleepUs(long microseconds);
// Prints what failed and ends the benchmark with status 1.
[[noreturn]] void Fail(const std::string& what);

struct PtyChild {
  pid_t pid = -1;
  int master = -1;
  PtyScreen screen;
  std::uint64_t bytes_read = 0;
};

// Starts `argv` on a new pseudo-terminal of 80x25 with TERM=xterm-256color
// and COLORTERM as given (null: unset).  The master is non-blocking.
PtyChild Spawn(const std::vector<std::string>& argv, const char* colorterm);
// The same with TERM and the window size as given.
PtyChild Spawn(const std::vector<std::string>& argv, const char* colorterm, const char* term,
               int columns, int rows);
// Changes the window size; the child gets SIGWINCH.
void Resize(PtyChild& child, int columns, int rows);
// Reads what has arrived, feeding the screen.  Returns the bytes read.
std::size_t ReadAvailable(PtyChild& child);
// Reads until `done` holds; false after timeout_ms without it.
bool PumpUntil(PtyChild& child, const std::function<bool()>& done, int timeout_ms = kStepTimeoutMs);
// Reads until nothing has come for quiet_ms.
void PumpQuiet(PtyChild& child, int quiet_ms);
// Writes all of `bytes`, reading the child's output meanwhile.
void Send(PtyChild& child, std::string_view bytes);
// Reads until `text` stands at (row, column); fails the benchmark naming
// `step` when it does not come.
void Expect(PtyChild& child, int row, int column, std::string_view text, const char* step);
// Ends the child and returns its resource use.
rusage Finish(PtyChild& child);

// CPU time used so far, in ns (the scheduler's own count).
std::int64_t CpuNs(pid_t pid);
// A "Name: value" line of /proc/PID/status, as a number.
std::int64_t StatusField(pid_t pid, const std::string& name);
std::int64_t ContextSwitches(pid_t pid);
// The bytes the process has written so far (wchar of /proc/PID/io).
std::int64_t BytesWritten(pid_t pid);

}  // namespace bench
