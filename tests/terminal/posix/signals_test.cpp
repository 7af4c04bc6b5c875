// The signal handlers on a pseudo-terminal whose reading side the test
// holds and leaves unread: the restore still gets through, the shell's file
// description keeps its flags, and the settings go back.
#include "terminal/posix/signals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/support/escaped.h"

namespace {

using namespace std::chrono_literals;
using test_support::Escaped;

// A pseudo-terminal: `master` is the terminal's side, `slave` the program's
// (and, shared with the program, the shell's) file description.
struct Pty {
  int master = -1;
  int slave = -1;
  ~Pty() {
    if (slave >= 0) ::close(slave);
    if (master >= 0) ::close(master);
  }
};

bool OpenPty(Pty& pty) {
  pty.master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (pty.master < 0 || ::grantpt(pty.master) != 0 || ::unlockpt(pty.master) != 0) return false;
  const char* name = ::ptsname(pty.master);
  pty.slave = name == nullptr ? -1 : ::open(name, O_RDWR | O_NOCTTY);
  return pty.slave >= 0;
}

// Everything the terminal's side can read until nothing more comes for 200 ms.
std::string ReadAll(int master) {
  std::string bytes;
  char buffer[4096];
  pollfd entry{master, POLLIN, 0};
  while (::poll(&entry, 1, 200) > 0 && (entry.revents & POLLIN) != 0) {
    const ssize_t count = ::read(master, buffer, sizeof buffer);
    if (count <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(count));
  }
  return bytes;
}

// The child: handlers on the pseudo-terminal, raw settings, the restore
// bytes set, then output until the terminal takes not one byte more (through a
// description of its own, so the shared one stays as it was).  Writes how
// many bytes wait to `ready` and waits for the signals.
[[noreturn]] void StallAndWait(const Pty& pty, int ready) {
  termios shell_settings{};
  ::tcgetattr(pty.slave, &shell_settings);
  terminal::posix::EnableSignalHandling(pty.slave, &shell_settings, pty.slave);
  termios raw = shell_settings;
  ::cfmakeraw(&raw);
  ::tcsetattr(pty.slave, TCSANOW, &raw);
  terminal::posix::SetSignalRestoreBytes("\x1b[?1000lRESTORED");
  const int filler = ::open(::ptsname(pty.master), O_WRONLY | O_NOCTTY | O_NONBLOCK);
  const std::string frame(4096, 'x');
  std::size_t filled = 0;
  // The terminal's side takes bytes over a moment later: full is when not a
  // byte more fits after a pause.
  do {
    for (ssize_t written; (written = ::write(filler, frame.data(), frame.size())) > 0;) {
      filled += static_cast<std::size_t>(written);
    }
    while (::write(filler, "x", 1) > 0) ++filled;
    std::this_thread::sleep_for(20ms);
  } while (::write(filler, "x", 1) > 0 && ++filled > 0);
  (void)!::write(ready, &filled, sizeof filled);
  for (;;) ::pause();
}

// SIGTERM with the terminal not reading, then SIGINT and SIGKILL while a
// handler that waited for the terminal would still wait.
TEST(SignalHandlers, ThroughAStalledTerminalSendTheRestoreAfterCanAndLeaveTheShellsTerminal) {
  Pty pty;
  ASSERT_TRUE(OpenPty(pty));
  termios before{};
  ASSERT_EQ(::tcgetattr(pty.slave, &before), 0);
  const int flags_before = ::fcntl(pty.slave, F_GETFL);
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) StallAndWait(pty, ready[1]);
  std::size_t filled = 0;
  ASSERT_EQ(::read(ready[0], &filled, sizeof filled), static_cast<ssize_t>(sizeof filled));
  ::close(ready[0]);
  ::close(ready[1]);

  ::kill(child, SIGTERM);
  std::this_thread::sleep_for(50ms);
  ::kill(child, SIGINT);
  std::this_thread::sleep_for(50ms);
  ::kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);

  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM) << "ended by the first signal, on its own";
  EXPECT_EQ(::fcntl(pty.slave, F_GETFL), flags_before) << "O_NONBLOCK is " << O_NONBLOCK;
  termios after{};
  ASSERT_EQ(::tcgetattr(pty.slave, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  // The stalled output discarded but for what the terminal's side had taken
  // already (its line discipline holds 4096 bytes), which may end inside a
  // sequence; then the restore whole, after CAN.
  const std::string received = ReadAll(pty.master);
  const std::string restore = "\x18\x1b[?1000lRESTORED";
  constexpr std::size_t kTakenAlready = 4096;
  EXPECT_GT(filled, 2 * kTakenAlready);
  EXPECT_LE(received.size(), kTakenAlready + restore.size()) << filled << " bytes were waiting";
  ASSERT_GE(received.size(), restore.size());
  EXPECT_EQ(Escaped(received.substr(received.size() - restore.size())), Escaped(restore));
  EXPECT_EQ(received.find('\x18'), received.size() - restore.size()) << "sent once";
}

}  // namespace
