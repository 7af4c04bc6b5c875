#include "terminal/posix/owed_answer.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>

#include "terminal/vt/cursor_report_scan.h"

namespace terminal::posix {
namespace {

// The kept bytes, a ring written only by the stop handler (at `added`) and
// read only by the program (at `taken`); both counters only grow.  The
// handler never runs beside itself (its signal is blocked while it runs),
// and the program never interrupts it, so one writer and one reader, each
// touching only the bytes the other has finished with.
struct KeptInput {
  char bytes[kKeptInputRoom] = {};
  std::atomic<std::size_t> added{0};
  std::atomic<std::size_t> taken{0};
};

struct OwedAnswer {
  std::atomic<int> fd{-1};
  std::atomic<std::int64_t> until_ms{kNoAnswerOwed};
  KeptInput kept;
};
OwedAnswer owed_answer;

// One poll() waits at most this long, whatever time the answer was given.
constexpr std::int64_t kLongestWaitMs = 60 * 1000;

static_assert(std::atomic<std::int64_t>::is_always_lock_free, "read by a signal handler");
static_assert(std::atomic<std::size_t>::is_always_lock_free, "read by a signal handler");

// The free room that follows the kept bytes without wrapping; its size in
// `room`, 0 when full.
char* KeptRoom(std::size_t& room) {
  KeptInput& kept = owed_answer.kept;
  const std::size_t added = kept.added.load(std::memory_order_relaxed);
  const std::size_t used = added - kept.taken.load(std::memory_order_acquire);
  const std::size_t at = added % kKeptInputRoom;
  room = std::min(kKeptInputRoom - used, kKeptInputRoom - at);
  return kept.bytes + at;
}

// One read into the kept bytes, after poll() has found input ready within
// `wait_ms`; whether the answer came with it.  `ended` when the wait is
// over: nothing came in time, the terminal has gone, or the room is full.
bool ReadOnce(int fd, int wait_ms, vt::CursorReportScan& scan, bool& ended) {
  std::size_t room = 0;
  char* at = KeptRoom(room);
  pollfd entry{fd, POLLIN, 0};
  const int ready = room == 0 ? 0 : ::poll(&entry, 1, wait_ms);
  if (ready < 0 && errno == EINTR) return false;
  const ssize_t count = ready > 0 && (entry.revents & POLLIN) != 0 ? ::read(fd, at, room) : 0;
  if (count < 0 && (errno == EINTR || errno == EAGAIN)) return false;
  if (count <= 0) {
    ended = true;
    return false;
  }
  bool answered = false;
  for (ssize_t i = 0; i < count; ++i) {
    if (scan.Feed(static_cast<std::uint8_t>(at[i]))) answered = true;
  }
  owed_answer.kept.added.fetch_add(static_cast<std::size_t>(count), std::memory_order_release);
  return answered;
}

}  // namespace

std::int64_t MonotonicMs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void SetOwedAnswerInput(int fd) { owed_answer.fd.store(fd); }

void SetAnswerOwedUntil(std::int64_t until_ms) { owed_answer.until_ms.store(until_ms); }

void WaitForOwedAnswer(const sigset_t& let_through) {
  const int fd = owed_answer.fd.load();
  const std::int64_t until_ms = owed_answer.until_ms.load();
  if (fd < 0 || until_ms == kNoAnswerOwed) return;
  const int saved_errno = errno;
  sigset_t before;
  ::sigprocmask(SIG_UNBLOCK, &let_through, &before);
  vt::CursorReportScan scan;
  bool answered = false;
  bool ended = false;
  for (std::int64_t now = MonotonicMs(); !answered && !ended && now < until_ms;
       now = MonotonicMs()) {
    const std::int64_t wait_ms = std::min<std::int64_t>(until_ms - now, kLongestWaitMs);
    answered = ReadOnce(fd, static_cast<int>(wait_ms), scan, ended);
  }
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  if (answered) owed_answer.until_ms.store(kNoAnswerOwed);
  errno = saved_errno;
}

std::size_t KeptInputBytes() {
  const KeptInput& kept = owed_answer.kept;
  return kept.added.load(std::memory_order_acquire) - kept.taken.load(std::memory_order_relaxed);
}

std::size_t TakeKeptInput(char* buffer, std::size_t capacity) {
  KeptInput& kept = owed_answer.kept;
  const std::size_t taken = kept.taken.load(std::memory_order_relaxed);
  const std::size_t count = std::min(capacity, KeptInputBytes());
  for (std::size_t i = 0; i < count; ++i) buffer[i] = kept.bytes[(taken + i) % kKeptInputRoom];
  kept.taken.store(taken + count, std::memory_order_release);
  return count;
}

}  // namespace terminal::posix
