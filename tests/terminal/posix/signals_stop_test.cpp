// A stop while the terminal owes the answer to the program's question, on a
// pseudo-terminal whose terminal side the test holds: the wait itself,
// driven in-process, and the stop handler in a child that the test stops,
// answers and continues.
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

#include "terminal/posix/owed_answer.h"
#include "terminal/posix/signals.h"
#include "tests/support/escaped.h"

namespace {

using namespace std::chrono_literals;
using test_support::Escaped;

// A pseudo-terminal in raw mode: `master` is the terminal's side, `slave`
// the program's, read without waiting (VMIN 0).
struct RawPty {
  int master = -1;
  int slave = -1;
  RawPty() {
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return;
    const char* name = ::ptsname(master);
    slave = name == nullptr ? -1 : ::open(name, O_RDWR | O_NOCTTY);
    termios raw{};
    if (slave < 0 || ::tcgetattr(slave, &raw) != 0) return;
    ::cfmakeraw(&raw);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(slave, TCSANOW, &raw);
  }
  ~RawPty() {
    if (slave >= 0) ::close(slave);
    if (master >= 0) ::close(master);
  }
  bool Open() const { return slave >= 0; }
  void Type(std::string_view bytes) const { (void)!::write(master, bytes.data(), bytes.size()); }
  // What is left in the program's input, without waiting longer than 50 ms.
  std::string Unread() const {
    std::string bytes;
    char buffer[4096];
    pollfd entry{slave, POLLIN, 0};
    while (::poll(&entry, 1, 50) > 0) {
      const ssize_t count = ::read(slave, buffer, sizeof buffer);
      if (count <= 0) break;
      bytes.append(buffer, static_cast<std::size_t>(count));
    }
    return bytes;
  }
};

std::string TakeAllKept() {
  std::string kept(terminal::posix::KeptInputBytes(), '\0');
  kept.resize(terminal::posix::TakeKeptInput(kept.data(), kept.size()));
  return kept;
}

// The wait as the stop handler runs it, on the test's own thread.
class OwedAnswerWait : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty_.Open());
    terminal::posix::SetOwedAnswerInput(pty_.slave);
    TakeAllKept();
  }
  void TearDown() override {
    terminal::posix::SetOwedAnswerInput(-1);
    terminal::posix::SetAnswerOwedUntil(terminal::posix::kNoAnswerOwed);
  }
  // Waits with an answer owed for `owed_ms`; how long the wait took.
  std::chrono::milliseconds Wait(std::int64_t owed_ms) {
    terminal::posix::SetAnswerOwedUntil(terminal::posix::MonotonicMs() + owed_ms);
    sigset_t none;
    sigemptyset(&none);
    const auto start = std::chrono::steady_clock::now();
    terminal::posix::WaitForOwedAnswer(none);
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start);
  }
  RawPty pty_;
};

struct Stream {
  std::string_view bytes;
  bool answers;
};

// Everything typed is there before the wait: it ends at once on the
// answer in any form, and waits its whole time when none is among them;
// either way every byte read is kept, in order.
TEST_F(OwedAnswerWait, EndsOnTheAnswerInEachFormNotOnAKeyAndKeepsEveryByte) {
  const Stream streams[] = {
      {"\x1b[2;2R", true},
      {"\x9b"
       "2;2R",
       true},
      {"\xc2\x9b"
       "2;81R",
       true},
      {"x\x1b[A\x1b[2;2Rafter", true},
      {"2;2R", false},
      {"\x1b[1;2R", false},  // Shift+F3
      {"\xc4\x9b"
       "2;2R",
       false},
  };
  for (const Stream& stream : streams) {
    pty_.Type(stream.bytes);
    std::this_thread::sleep_for(20ms);
    const auto took = Wait(300);
    if (stream.answers) {
      EXPECT_LT(took, 150ms) << Escaped(stream.bytes);
    } else {
      EXPECT_GE(took, 290ms) << Escaped(stream.bytes);
    }
    EXPECT_EQ(Escaped(TakeAllKept()), Escaped(stream.bytes));
    EXPECT_EQ(Escaped(pty_.Unread()), "");
  }
}

// Keys typed first, the answer 60 ms later and keys at once after it: the
// wait ends with the answer, before its time, and the bytes after it that
// it did not read stay in the terminal's input, behind the kept ones.
TEST_F(OwedAnswerWait, AnAnswerInPiecesAfterKeysEndsItBeforeItsTime) {
  std::thread terminal_side([this] {
    pty_.Type("k");
    std::this_thread::sleep_for(60ms);
    pty_.Type("\x1b[2");
    std::this_thread::sleep_for(20ms);
    pty_.Type(";2R");
    std::this_thread::sleep_for(100ms);
    pty_.Type("later");
  });
  const auto took = Wait(1000);
  terminal_side.join();
  EXPECT_GE(took, 75ms);
  EXPECT_LT(took, 500ms);
  EXPECT_EQ(Escaped(TakeAllKept()), Escaped("k\x1b[2;2R"));
  EXPECT_EQ(Escaped(pty_.Unread()), "later");
  EXPECT_LT(Wait(0), 20ms) << "once read, the answer is owed no more";
}

TEST_F(OwedAnswerWait, WithNoAnswerOwedReadsNothing) {
  pty_.Type("k");
  terminal::posix::SetAnswerOwedUntil(terminal::posix::kNoAnswerOwed);
  sigset_t none;
  sigemptyset(&none);
  terminal::posix::WaitForOwedAnswer(none);
  EXPECT_EQ(terminal::posix::KeptInputBytes(), 0u);
  EXPECT_LT(Wait(-1), 20ms) << "a time already over";
  EXPECT_EQ(terminal::posix::KeptInputBytes(), 0u);
  EXPECT_EQ(Escaped(pty_.Unread()), "k");
}

// A flood fills the room: the wait ends there, and what it did not read,
// the answer too, stays in the terminal's input in order.  Taken, the room
// is free again.
TEST_F(OwedAnswerWait, AFullRoomEndsItAndLosesNoByte) {
  const std::string flood(terminal::posix::kKeptInputRoom + 100, 'a');
  std::thread terminal_side([&] {
    pty_.Type(flood);
    pty_.Type("\x1b[2;2R");
  });
  std::this_thread::sleep_for(50ms);
  const auto took = Wait(1000);
  terminal_side.join();
  EXPECT_LT(took, 500ms);
  const std::string kept = TakeAllKept();
  EXPECT_EQ(kept, flood.substr(0, terminal::posix::kKeptInputRoom));
  EXPECT_EQ(Escaped(pty_.Unread()), Escaped(std::string(100, 'a') + "\x1b[2;2R"));
}

// The child: the handlers on the pseudo-terminal, an answer owed for 2 s;
// tells `ready` and, once continued, writes the bytes the port would read
// first to `kept_out`.
[[noreturn]] void OweAnswerAndWait(const RawPty& pty, int ready, int kept_out) {
  ::setpgid(0, 0);  // a group of its own, which its parent's session can stop
  termios settings{};
  ::tcgetattr(pty.slave, &settings);
  terminal::posix::EnableSignalHandling(pty.slave, &settings, pty.slave);
  terminal::posix::SetSignalRestoreBytes("RESTORED");
  terminal::posix::SetOwedAnswerInput(pty.slave);
  terminal::posix::SetAnswerOwedUntil(terminal::posix::MonotonicMs() + 2000);
  (void)!::write(ready, "r", 1);
  while (!terminal::posix::TakeSignalRequests().continued) ::pause();
  const std::string kept = TakeAllKept();
  (void)!::write(kept_out, kept.data(), kept.size());
  std::_Exit(0);
}

class StopHandler : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty_.Open());
    ASSERT_EQ(::pipe(ready_), 0);
    ASSERT_EQ(::pipe(kept_), 0);
    child_ = ::fork();
    ASSERT_GE(child_, 0);
    if (child_ == 0) OweAnswerAndWait(pty_, ready_[1], kept_[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready_[0], &byte, 1), 1);
  }
  void TearDown() override {
    if (child_ > 0 && ::waitpid(child_, nullptr, WNOHANG) == 0) {
      ::kill(child_, SIGKILL);
      ::waitpid(child_, nullptr, 0);
    }
    for (const int fd : {ready_[0], ready_[1], kept_[0], kept_[1]}) ::close(fd);
  }
  // Waits up to 3 s for the child to stop or end; its status, 0 if neither.
  int WaitForChild(int options) {
    int status = 0;
    for (int i = 0; i < 300; ++i) {
      if (::waitpid(child_, &status, options | WNOHANG) == child_) return status;
      std::this_thread::sleep_for(10ms);
    }
    return 0;
  }
  RawPty pty_;
  pid_t child_ = -1;
  int ready_[2] = {-1, -1};
  int kept_[2] = {-1, -1};
};

TEST_F(StopHandler, StopsOnlyOnceTheAnswerIsInAndGivesItsBytesBackAfterTheContinue) {
  const auto start = std::chrono::steady_clock::now();
  ::kill(child_, SIGTSTP);
  pty_.Type("k");
  std::this_thread::sleep_for(80ms);
  const auto answered = std::chrono::steady_clock::now();
  pty_.Type("\x1b[2;2R");
  const int status = WaitForChild(WUNTRACED);
  if (WIFEXITED(status)) GTEST_SKIP() << "the system dropped the stop (an orphaned group)";
  ASSERT_TRUE(WIFSTOPPED(status));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms) << "not the whole 2 s";
  EXPECT_GE(std::chrono::steady_clock::now(), answered);
  EXPECT_EQ(Escaped(pty_.Unread()), "") << "what the shell would read";
  ::kill(child_, SIGCONT);
  ASSERT_TRUE(WIFEXITED(WaitForChild(0)));
  char kept[64];
  const ssize_t count = ::read(kept_[0], kept, sizeof kept);
  ASSERT_GT(count, 0);
  EXPECT_EQ(Escaped(std::string(kept, static_cast<std::size_t>(count))), Escaped("k\x1b[2;2R"));
}

// The ending signals are blocked while the stop handler runs: one that
// comes during its wait must still end the program then, restored.
TEST_F(StopHandler, ASignalThatEndsTheProgramEndsItDuringTheWait) {
  const auto start = std::chrono::steady_clock::now();
  ::kill(child_, SIGTSTP);
  std::this_thread::sleep_for(50ms);
  ::kill(child_, SIGTERM);
  const int status = WaitForChild(0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1000ms) << "before the answer's time";
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  char written[64];
  const ssize_t count = ::read(pty_.master, written, sizeof written);
  ASSERT_GT(count, 0);
  EXPECT_EQ(Escaped(std::string(written, static_cast<std::size_t>(count))), "\\x18RESTORED");
}

}  // namespace
