// Signals from outside, crashes, and stopping and going on, in tmux: the
// terminal is handed back as it was found every time.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <string>

#include "tests/e2e/program_steps.h"
#include "tests/e2e/tmux.h"

namespace e2e {
namespace {

struct SignalCase {
  std::string name;
  int signal;
  // valgrind keeps SIGSTKFLT and SIGRTMAX for itself: they never reach the
  // program under it.
  bool passes_wrapper = true;
};

void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }

class SignalAtTheMenu : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SignalAtTheMenu, EndsTheProgramByThatSignalAndRestoresTheTerminal) {
  if (UnderWrapper() && !GetParam().passes_wrapper) GTEST_SKIP() << "the wrapper keeps the signal";
  TmuxProgram program;
  ASSERT_TRUE(ReachMenu(program));
  ASSERT_EQ(MouseModes(program), kReportingOn);
  ASSERT_TRUE(program.Signal(GetParam().signal));
  ASSERT_TRUE(program.WaitForEnd());
  EXPECT_EQ(program.ExitStatus(), 128 + GetParam().signal);
  ExpectHandedBack(program);
  const Screen screen = program.Capture();
  EXPECT_EQ(screen.AllText(), MenuScreenText());
  // The pointer's cell in its own colours again, like the blank cell beside it.
  EXPECT_EQ(screen.Attr(kCentreRow, kCentreColumn), screen.Attr(kCentreRow, kCentreColumn - 1))
      << screen.Dump();
}

// Every catchable signal whose default action ends the process.
INSTANTIATE_TEST_SUITE_P(
    FromOutside, SignalAtTheMenu,
    ::testing::Values(SignalCase{"SIGTERM", SIGTERM}, SignalCase{"SIGHUP", SIGHUP},
                      SignalCase{"SIGINT", SIGINT}, SignalCase{"SIGQUIT", SIGQUIT},
                      SignalCase{"SIGPIPE", SIGPIPE}, SignalCase{"SIGUSR1", SIGUSR1},
                      SignalCase{"SIGUSR2", SIGUSR2}, SignalCase{"SIGALRM", SIGALRM},
                      SignalCase{"SIGVTALRM", SIGVTALRM}, SignalCase{"SIGPROF", SIGPROF},
                      SignalCase{"SIGXCPU", SIGXCPU}, SignalCase{"SIGXFSZ", SIGXFSZ},
                      SignalCase{"SIGSYS", SIGSYS}, SignalCase{"SIGTRAP", SIGTRAP},
                      SignalCase{"SIGIO", SIGIO}, SignalCase{"SIGPWR", SIGPWR},
                      SignalCase{"SIGSTKFLT", SIGSTKFLT, false}, SignalCase{"SIGRTMIN", SIGRTMIN},
                      SignalCase{"SIGRTMAX", SIGRTMAX, false}),
    [](const auto& param_info) { return param_info.param.name; });

struct CrashCase {
  std::string how;  // MAUSMENU_TEST_CRASH
  int signal;
};

void PrintTo(const CrashCase& c, std::ostream* out) { *out << "MAUSMENU_TEST_CRASH=" << c.how; }

class Crash : public ::testing::TestWithParam<CrashCase> {};

// The crash build crashes at the first look that finds the right button down.
TEST_P(Crash, RestoresTheTerminalAndEndsByTheSignal) {
  if (UnderWrapper()) GTEST_SKIP() << "a wrapper reports the crash itself";
  TmuxProgram program({.crashable = true, .env = "MAUSMENU_TEST_CRASH=" + GetParam().how});
  ASSERT_TRUE(ReachMenu(program));
  ASSERT_EQ(MouseModes(program), kReportingOn);
  program.SendBytes(SgrPress(Button::kRight, 60, 20));
  ASSERT_TRUE(program.WaitForEnd());
  EXPECT_EQ(program.ExitStatus(), 128 + GetParam().signal);
  ExpectHandedBack(program);
}

INSTANTIATE_TEST_SUITE_P(OnPurpose, Crash,
                         ::testing::Values(CrashCase{"segv", SIGSEGV}, CrashCase{"abort", SIGABRT}),
                         [](const auto& param_info) { return param_info.param.how; });

// The crash build without the variable is the program as shipped: a right
// click does nothing.
TEST(Crash, NeedsItsVariable) {
  TmuxProgram program({.crashable = true});
  ASSERT_TRUE(ReachMenu(program));
  program.SendBytes(SgrPress(Button::kRight, 60, 20) + SgrRelease(Button::kRight, 60, 20));
  ASSERT_TRUE(
      program.WaitUntil([](const Screen& screen) { return screen.Attr(20, 60) == kPointerOnBlack; },
                        "the pointer at the right click"));
  EXPECT_TRUE(program.ProgramRunning());
}

// Writes `bytes` straight to the pane's terminal, as another program would.
void Scribble(const TmuxProgram& program, const std::string& bytes) {
  std::ofstream(program.PaneTty(), std::ios::binary) << bytes;
}

// Under a shell with job control: stopped, then brought back with fg.
TEST(StopAndContinue, HandsTheTerminalBackWhileStoppedAndRepaintsAfter) {
  if (UnderWrapper()) GTEST_SKIP() << "a wrapper such as valgrind does not stop with the program";
  TmuxProgram program({.job_control = true});
  ASSERT_TRUE(ReachMenu(program));
  const std::string raw_settings = program.SettingsNow();
  ASSERT_NE(raw_settings, program.SettingsBefore());

  ASSERT_TRUE(program.Signal(SIGTSTP));
  ASSERT_TRUE(program.WaitForProgramState('T'));
  EXPECT_EQ(program.SettingsNow(), program.SettingsBefore()) << "settings while stopped";
  EXPECT_EQ(MouseModes(program), kReportingOff);
  EXPECT_EQ(program.QueryNumber("#{cursor_flag}"), 1) << "cursor shown while stopped";

  // Something else writes over the screen meanwhile.
  Scribble(program, "\x1b[H\x1b[2Jsomething else was here\r\n$ ");
  ASSERT_TRUE(program.WaitForText(1, 1, "something else"));

  program.Resume();  // fg: the terminal goes to the program again, then SIGCONT
  ASSERT_TRUE(WaitForMenuWithPointer(program, "the menu repainted whole"));
  EXPECT_EQ(MouseModes(program), kReportingOn);
  EXPECT_EQ(program.QueryNumber("#{cursor_flag}"), 0) << "cursor hidden again";
  EXPECT_EQ(program.SettingsNow(), raw_settings);

  // And it goes on as before.
  GoesOnToTheEnd(program);
}

// Without a shell that controls jobs the system drops the stop: the program
// runs on, and must not run on with the terminal handed back.
TEST(StopAndContinue, TakesTheTerminalAgainWhenTheStopIsDropped) {
  TmuxProgram program;
  ASSERT_TRUE(ReachMenu(program));
  const std::string raw_settings = program.SettingsNow();
  Scribble(program, "\x1b[H\x1b[2Jsomething else was here\r\n");
  ASSERT_TRUE(program.WaitForText(1, 1, "something else"));
  ASSERT_TRUE(program.Signal(SIGTSTP));
  ASSERT_TRUE(program.WaitUntil(
      [&](const Screen& screen) {
        return screen.AllText() == MenuScreenText() && MouseModes(program) == kReportingOn &&
               program.SettingsNow() == raw_settings;
      },
      "the menu repainted, mouse reporting and raw mode back"));
  EXPECT_EQ(program.QueryNumber("#{cursor_flag}"), 0) << "cursor hidden again";
  program.SendBytes(SgrPress(Button::kLeft, 21, 7));
  ASSERT_TRUE(program.WaitForEnd());
  EXPECT_EQ(program.ExitStatus(), 0);
  ExpectHandedBack(program);
}

}  // namespace
}  // namespace e2e
