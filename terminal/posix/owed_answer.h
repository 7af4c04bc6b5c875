// A stop from outside while the terminal still owes the answer to the
// program's own question (ESC [ 6 n): the stop handler first waits for the
// answer, so that it never reaches the shell, and keeps every byte it read
// for the program, which reads them first once it runs again.  What the
// handler calls is async-signal-safe: poll, read, clock_gettime,
// sigprocmask and lock-free atomics, no allocation, no lock.
#pragma once

#include <signal.h>

#include <cstddef>
#include <cstdint>

namespace terminal::posix {

// The monotonic clock in ms: the port's NowMs and the owed answer's time.
std::int64_t MonotonicMs();

// The file description the wait reads the terminal through (-1: none);
// non-blocking, or a terminal in raw mode with VMIN 0.
void SetOwedAnswerInput(int fd);
// An answer is owed until `until_ms` (MonotonicMs); kNoAnswerOwed: none.
inline constexpr std::int64_t kNoAnswerOwed = -1;
void SetAnswerOwedUntil(std::int64_t until_ms);

// Room for the bytes the wait keeps.  When it is full the wait ends there:
// what it did not read stays in the terminal's input queue, in order, so
// that no byte is lost; only the answer, if still behind a flood that
// fills it, may then reach the shell.
inline constexpr std::size_t kKeptInputRoom = 4096;

// For the stop handler: while an answer is owed and its time is not over,
// reads the terminal into the kept bytes until a read has brought the
// answer (CursorReportScan), the time is over, the terminal has gone or
// the room is full; all the bytes of each read are kept, the answer and
// what came with it too.  Once it has read the answer none is owed any more.
// The signals in `let_through` are unblocked meanwhile and blocked again
// after it, so that a signal that ends the program still ends it at once.
void WaitForOwedAnswer(const sigset_t& let_through);

// The bytes the wait kept and the program has not taken yet.  No system
// call.
std::size_t KeptInputBytes();
// Takes up to `capacity` of them, oldest first, into `buffer`; how many.
// Safe against a stop handler that interrupts it: the handler only ever
// adds behind them.
std::size_t TakeKeptInput(char* buffer, std::size_t capacity);

}  // namespace terminal::posix
