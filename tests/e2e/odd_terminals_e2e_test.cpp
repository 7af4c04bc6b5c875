// Odd and vanishing terminals in tmux: standard input redirected, closed or
// at its end; no terminal at all; the pane killed; small windows and bursts
// of resizes; a terminal that stops reading; a flood of garbage.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "tests/e2e/program_steps.h"
#include "tests/e2e/tmux.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

// A file that is removed again with the test.
class TempFile {
 public:
  explicit TempFile(const std::string& content) {
    char name[] = "/tmp/mausmenu-e2e-input-XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd >= 0) ::close(fd);
    path_ = name;
    std::ofstream(path_, std::ios::binary) << content;
  }
  ~TempFile() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// CPU time the program uses in `span` while nothing happens: a waiting
// program uses none, a spinning one all of it.
long IdleTicks(const TmuxProgram& program, std::chrono::milliseconds span = 500ms) {
  const long before = program.ProgramCpuTicks();
  std::this_thread::sleep_for(span);
  return program.ProgramCpuTicks() - before;
}
constexpr long kSpinningTicks = 10;  // of the about 50 in half a second

struct InputCase {
  std::string name;
  std::string redirect;
};

void PrintTo(const InputCase& c, std::ostream* out) { *out << c.name << " (" << c.redirect << ")"; }

class InputWithoutKeys : public ::testing::TestWithParam<InputCase> {};

// The confirming wait's first PollKey finds standard input at its end: the
// program ends as by EndProgram.
TEST_P(InputWithoutKeys, EndsTheProgramAtTheFirstLookForAKey) {
  TmuxProgram program({.redirect = GetParam().redirect});
  ASSERT_TRUE(program.WaitForEnd());
  EXPECT_EQ(program.ExitStatus(), 0);
  EXPECT_EQ(program.Capture().AllText(), StartScreenText());
  ExpectHandedBack(program);
}

INSTANTIATE_TEST_SUITE_P(Redirected, InputWithoutKeys,
                         ::testing::Values(InputCase{"DevNull", "</dev/null"},
                                           InputCase{"Closed", "<&-"}),
                         [](const auto& param_info) { return param_info.param.name; });

// Keys from a file, the mouse from the terminal; the end of the file ends the
// program at the next look for a key.
TEST(InputFromAFile, GivesItsBytesAsKeysAndItsEndEndsTheProgram) {
  TempFile keys("x");
  TmuxProgram program({.redirect = "<" + keys.path()});
  ASSERT_TRUE(program.WaitUntil(
      [](const Screen& screen) { return screen.AllText() == MenuScreenText(); }, "the menu"));
  program.SendBytes(SgrPress(Button::kLeft, 5, 3));
  ASSERT_TRUE(program.WaitForEnd());
  EXPECT_EQ(program.ExitStatus(), 0);
  EXPECT_EQ(program.Capture().Row(1), " Du hast Aufraeumen gew\xc3\xa4hlt");
  ExpectHandedBack(program);
}

TEST(OutputRedirected, StillDrawsOnTheTerminal) {
  TmuxProgram program({.redirect = ">/dev/null"});
  ASSERT_TRUE(ReachMenu(program));
  program.SendBytes(SgrPress(Button::kLeft, 21, 7));
  ASSERT_TRUE(program.WaitForEnd());
  EXPECT_EQ(program.ExitStatus(), 0);
  ExpectHandedBack(program);
}

// No controlling terminal: the screen goes to standard output as escape
// sequences, which here is still the pane; keys come from the file.
TEST(NoTerminal, FindsNoMouseAndEndsAtTheFirstByte) {
  TempFile keys("x");
  TmuxProgram program({.redirect = "<" + keys.path(), .launcher = "setsid"});
  ASSERT_TRUE(program.WaitForEnd());
  EXPECT_EQ(program.ExitStatus(), 0);
  EXPECT_EQ(program.Capture().AllText(), ScreenText({{1, kNoMouse}}));
  EXPECT_EQ(program.SettingsAfter(), program.SettingsBefore());
  EXPECT_EQ(MouseModes(program), kReportingOff);
}

TEST(NoTerminal, EndsAtTheEndOfItsInput) {
  TmuxProgram program({.redirect = "</dev/null", .launcher = "setsid"});
  ASSERT_TRUE(program.WaitForEnd());
  EXPECT_EQ(program.ExitStatus(), 0);
  EXPECT_EQ(program.Capture().AllText(), ScreenText({{1, kNoMouse}}));
}

// The pane goes away under the program: it hangs up and ends.
TEST(VanishingTerminal, EndsTheProgramWhenThePaneIsKilled) {
  TmuxProgram program;
  ASSERT_TRUE(ReachMenu(program));
  const int pid = program.ProgramPid();
  ASSERT_GT(pid, 1);
  program.KillPane();
  EXPECT_TRUE(program.WaitForProgramGone());
}

TEST(VanishingTerminal, EndsTheProgramWhenThePaneIsKilledWithInputRedirected) {
  // NUL bytes without end: each is a key, so the menu comes at once.
  TmuxProgram program({.redirect = "</dev/zero"});
  ASSERT_TRUE(WaitForMenuWithPointer(program, "the menu"));
  program.KillPane();
  EXPECT_TRUE(program.WaitForProgramGone());
}

std::string SmallNotice(int columns) {
  return std::string("Bitte das Fenster auf mindestens 80 x 24 Zeichen vergroessern")
      .substr(0, static_cast<std::size_t>(columns));
}

TEST(SmallWindow, ShowsTheNoticeAndTheScreenAgainOnceLargeEnough) {
  TmuxProgram program;
  ASSERT_TRUE(ReachMenu(program));
  program.Resize(60, 20);
  ASSERT_TRUE(program.WaitUntil(
      [](const Screen& screen) {
        return screen.AllText() == ScreenText({{1, SmallNotice(60)}});
      },
      "the notice alone"));
  program.Resize(80, 25);
  ASSERT_TRUE(WaitForMenuWithPointer(program, "the menu again"));
  EXPECT_LT(IdleTicks(program), kSpinningTicks);
  program.SendBytes(SgrPress(Button::kLeft, 5, 3));
  EXPECT_TRUE(program.WaitForText(24, 12, kReturnBar));
}

TEST(ResizeBurst, LeavesTheRightScreenAndAnIdleProgram) {
  TmuxProgram program;
  ASSERT_TRUE(ReachMenu(program));
  for (int i = 0; i < 200; ++i) program.Resize(60 + i % 40, 15 + i % 20);
  const int pid = program.ProgramPid();
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(::kill(pid, SIGWINCH), 0);
  program.Resize(80, 25);
  ASSERT_TRUE(WaitForMenuWithPointer(program, "the menu after the burst"));
  EXPECT_LT(IdleTicks(program), kSpinningTicks);
  program.SendBytes(SgrPress(Button::kLeft, 21, 7));
  ASSERT_TRUE(program.WaitForEnd());
  EXPECT_EQ(program.ExitStatus(), 0);
  ExpectHandedBack(program);
}

// Stops the tmux server, so that nobody reads the pane's output, until the
// guard is resumed or gone.  No tmux command may run meanwhile.
class StoppedServer {
 public:
  explicit StoppedServer(int pid) : pid_(pid) { stopped_ = pid_ > 1 && ::kill(pid_, SIGSTOP) == 0; }
  ~StoppedServer() { Resume(); }
  void Resume() {
    if (stopped_) ::kill(pid_, SIGCONT);
    stopped_ = false;
  }
  bool stopped() const { return stopped_; }

 private:
  int pid_;
  bool stopped_ = false;
};

// Repaints until the pane's output is full and the program waits in write:
// each SIGWINCH is a full repaint.
::testing::AssertionResult FillTheOutput(TmuxProgram& program) {
  const int pid = program.ProgramPid();
  for (int i = 0; i < 400; ++i) {
    ::kill(pid, SIGWINCH);
    std::this_thread::sleep_for(5ms);
  }
  // Blocked in write, it uses no CPU however many signals come.
  if (program.ProgramState() != 'S') {
    return ::testing::AssertionFailure() << "state " << program.ProgramState();
  }
  const long ticks = IdleTicks(program);
  if (ticks >= kSpinningTicks) return ::testing::AssertionFailure() << ticks << " ticks";
  return ::testing::AssertionSuccess();
}

// At the menu with the pane's client stopped: the terminal no longer reads,
// and repaints have filled its output until the program waits in write.
class TerminalThatStopsReading : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ReachMenu(program));
    server = std::make_unique<StoppedServer>(program.ServerPid());
    ASSERT_TRUE(server->stopped());
    EXPECT_TRUE(FillTheOutput(program));
  }
  // Two signals the program may find on its way out, 100 ms apart.
  void SignalTwice(int first, int second) {
    ::kill(program.ProgramPid(), first);
    std::this_thread::sleep_for(100ms);
    ::kill(program.ProgramPid(), second);  // may find it ended already
    std::this_thread::sleep_for(100ms);
  }
  TmuxProgram program;
  std::unique_ptr<StoppedServer> server;
};

TEST_F(TerminalThatStopsReading, TheProgramGoesOnWhenItReadsAgain) {
  EXPECT_TRUE(program.ProgramRunning());
  server->Resume();
  ASSERT_TRUE(WaitForMenuWithPointer(program, "the menu once the terminal reads again"));
  GoesOnToTheEnd(program);
}

TEST_F(TerminalThatStopsReading, ASignalStillEndsTheProgram) {
  ::kill(program.ProgramPid(), SIGTERM);
  EXPECT_TRUE(program.WaitForProgramGone(3000)) << "with the terminal still not reading";
}

TEST_F(TerminalThatStopsReading, ASignalRestoresWhatGetsThroughOnceItReadsAgain) {
  ::kill(program.ProgramPid(), SIGTERM);
  std::this_thread::sleep_for(100ms);
  server->Resume();
  ASSERT_TRUE(program.WaitForEnd());
  EXPECT_EQ(program.ExitStatus(), 128 + SIGTERM);
  ExpectHandedBack(program);
}

// A second, different signal comes while the first one's handler waits for
// the stalled terminal: the program ends by the first, and the shell's
// terminal keeps its file flags (no O_NONBLOCK) and settings.
TEST_F(TerminalThatStopsReading, ASecondSignalLeavesTheShellsTerminalAsItWas) {
  SignalTwice(SIGTERM, SIGINT);
  server->Resume();
  ASSERT_TRUE(program.WaitForEnd());
  EXPECT_EQ(program.ExitStatus(), 128 + SIGTERM) << "ended by the first signal";
  ExpectHandedBack(program);
}

// SIGKILL, which no handler sees, while the handler of SIGTERM would wait
// for the stalled terminal.
TEST_F(TerminalThatStopsReading, SigkillDuringTheRestoreLeavesTheShellsTerminalAsItWas) {
  SignalTwice(SIGTERM, SIGKILL);
  server->Resume();
  ASSERT_TRUE(program.WaitForEnd());
  ExpectHandedBack(program);
}

// Random bytes that never form a mouse report (no ESC [ M, no ESC [ <), so
// that the flood itself clicks nothing.
std::string Garbage(std::size_t size) {
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> byte(0, 255);
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    char next = static_cast<char>(byte(random));
    if (i >= 2 && bytes[i - 2] == '\x1b' && bytes[i - 1] == '[' && (next == 'M' || next == '<')) {
      next = 'x';
    }
    bytes[i] = next;
  }
  return bytes;
}

TEST(Flood, OfTenMegabytesLeavesTheMenuResponsiveAndTheMemoryBounded) {
  TmuxProgram program;
  ASSERT_TRUE(ReachMenu(program));
  const long memory_before = program.ProgramPeakMemoryKb();
  // Under a wrapper such as valgrind a tenth of it, to keep the run short.
  TempFile flood(Garbage((UnderWrapper() ? 1 : 10) * 1024 * 1024));
  program.SendFile(flood.path());
  program.SendBytes("\x1b\x1b" + SgrMotion(Button::kNone, 60, 20));
  ASSERT_TRUE(program.WaitUntil(
      [](const Screen& screen) {
        return screen.AllText() == MenuScreenText() && screen.Attr(20, 60) == kPointerOnBlack;
      },
      "the pointer moved by the report after the flood", 120'000));
  const long memory_after = program.ProgramPeakMemoryKb();
  EXPECT_LT(memory_after - memory_before, 16 * 1024)
      << "KiB of peak memory before " << memory_before << ", after " << memory_after;
  // The next click selects the end entry, whatever keys the flood queued.
  program.SendBytes(SgrPress(Button::kLeft, 21, 7));
  ASSERT_TRUE(program.WaitForEnd());
  EXPECT_EQ(program.ExitStatus(), 0);
  EXPECT_EQ(program.SettingsAfter(), program.SettingsBefore());
  EXPECT_EQ(MouseModes(program), kReportingOff);
}

}  // namespace
}  // namespace e2e
