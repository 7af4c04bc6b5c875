/*
 * Runs a program on a pseudo-terminal and drives it from the master side. Spawn yields the pid and
 * the master; ReadAvailable moves output from there into child.screen and counts it, and
 * PumpUntil, PumpQuiet, Send and Expect reach the screen through it. Nothing reads in the
 * background, so the screen is only as fresh as the last of these calls. The /proc readers need
 * the process to exist, so they belong before Finish, which kills and reaps it.
 */
#include "bench/pty_child.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>

namespace bench {

std::int64_t NowNs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void SleepUs(long microseconds) {
  // tv_nsec must stay below one second, hence the split: 5000000 becomes 5 s and 0 ns, 200 becomes
  // 0 s and 200000 ns.
  const timespec pause{microseconds / 1000000, (microseconds % 1000000) * 1000};
  ::nanosleep(&pause, nullptr);
}

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "pty_bench: %s\n", what.c_str());
  std::exit(1);
}

PtyChild Spawn(const std::vector<std::string>& argv, const char* colorterm) {
  return Spawn(argv, colorterm, "xterm-256color", 80, 25);
}

PtyChild Spawn(const std::vector<std::string>& argv, const char* colorterm, const char* term,
               int columns, int rows) {
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  PtyChild child;
  // The size goes in with the fork, so the child's first size query already sees it.
  child.pid = ::forkpty(&child.master, nullptr, nullptr, &size);
  if (child.pid < 0) Fail("forkpty failed");
  if (child.pid == 0) {
    ::setenv("TERM", term, 1);
    if (colorterm != nullptr)
      ::setenv("COLORTERM", colorterm, 1);
    else
      ::unsetenv("COLORTERM");
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    // execv needs the closing null. It returns only on failure, and _exit then leaves without
    // flushing stdio buffers copied from the parent.
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::fcntl(child.master, F_SETFL, ::fcntl(child.master, F_GETFL) | O_NONBLOCK);
  return child;
}

void Resize(PtyChild& child, int columns, int rows) {
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  if (::ioctl(child.master, TIOCSWINSZ, &size) != 0) Fail("TIOCSWINSZ failed");
}

std::size_t ReadAvailable(PtyChild& child) {
  std::size_t total = 0;
  char buffer[65536];
  for (;;) {
    const ssize_t count = ::read(child.master, buffer, sizeof buffer);
    // With the master non-blocking, an empty buffer gives -1 and ends the loop. A child that has
    // ended stops it too, so a total of 0 does not tell the two apart.
    if (count <= 0) break;
    child.screen.Feed(std::string_view(buffer, static_cast<std::size_t>(count)));
    child.bytes_read += static_cast<std::uint64_t>(count);
    total += static_cast<std::size_t>(count);
  }
  return total;
}

bool PumpUntil(PtyChild& child, const std::function<bool()>& done, int timeout_ms) {
  const std::int64_t give_up = NowNs() + std::int64_t{timeout_ms} * 1000000;
  while (!done()) {
    // Rounds down: with less than 1 ms left the wait counts as timed out. `done` is asked first,
    // so a condition that already holds succeeds even with a timeout of 0.
    const std::int64_t left_ms = (give_up - NowNs()) / 1000000;
    if (left_ms <= 0) return false;
    pollfd entry{child.master, POLLIN, 0};
    if (::poll(&entry, 1, static_cast<int>(left_ms)) > 0) ReadAvailable(child);
  }
  return true;
}

void PumpQuiet(PtyChild& child, int quiet_ms) {
  for (;;) {
    pollfd entry{child.master, POLLIN, 0};
    if (::poll(&entry, 1, quiet_ms) <= 0) return;
    // Once the child has ended, poll reports the hang-up at once with nothing to read; without
    // this return the loop would spin.
    if (ReadAvailable(child) == 0) return;
  }
}

void Send(PtyChild& child, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(child.master, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno != EAGAIN && errno != EINTR) Fail("write to the pty failed");
    pollfd entry{child.master, POLLIN | POLLOUT, 100};
    // Output is read while input waits for room: a child blocked on a full output buffer would
    // never get round to taking its input.
    if (::poll(&entry, 1, 100) > 0 && (entry.revents & POLLIN) != 0) ReadAvailable(child);
  }
}

void Expect(PtyChild& child, int row, int column, std::string_view text, const char* step) {
  if (!PumpUntil(child, [&] { return child.screen.Shows(row, column, text); })) {
    Fail(std::string("timed out waiting for ") + step + ": row " + std::to_string(row) +
         " shows \"" + child.screen.Text(row, 1, 80) + "\"");
  }
}

rusage Finish(PtyChild& child) {
  ::kill(child.pid, SIGKILL);
  // SIGKILL cannot be caught, so the child gets no chance to write closing output.
  int status = 0;
  rusage usage{};
  ::wait4(child.pid, &status, 0, &usage);
  ::close(child.master);
  return usage;
}

std::int64_t CpuNs(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/schedstat");
  std::int64_t run_ns = 0;
  // Only the first number of the line is wanted; it stays 0 when the file cannot be read.
  file >> run_ns;
  return run_ns;
}

std::int64_t StatusField(pid_t pid, const std::string& name) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(file, line)) {
    // Matching from position 0 keeps "voluntary_ctxt_switches" from finding the "nonvoluntary"
    // line, and the colon rules out longer names.
    if (line.rfind(name + ":", 0) == 0) return std::atoll(line.c_str() + name.size() + 1);
  }
  return -1;
}

std::int64_t ContextSwitches(pid_t pid) {
  return StatusField(pid, "voluntary_ctxt_switches") +
         StatusField(pid, "nonvoluntary_ctxt_switches");
}

std::int64_t BytesWritten(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/io");
  std::string line;
  while (std::getline(file, line)) {
    if (line.rfind("wchar:", 0) == 0) return std::atoll(line.c_str() + 6);
  }
  return -1;
}

}  // namespace bench
