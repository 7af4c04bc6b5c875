// Job control and inherited state, in a session of the test's own
// (job_session.h): stops and continues inside the bounded waits, a stopped
// job killed, background and orphaned starts, a blocked signal mask and a
// terminal file left non-blocking.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <string>

#include "tests/e2e/job_session.h"
#include "tests/e2e/tmux.h"
#include "tests/support/mouse_reports.h"

namespace e2e {
namespace {

constexpr std::string_view kQuestion = "\x1b[6n";
constexpr std::string_view kMouseOff = "\x1b[?1000l";
constexpr std::string_view kCursorShown = "\x1b[?25h";

// The start screen's and the menu's words, each sent as one run.
constexpr std::string_view kStartWord = "initialisiert";
constexpr std::string_view kMenuWord = "gewuenschte";
constexpr std::string_view kNoMouseWord = "gefunden";

// valgrind does not stop its program on SIGTSTP or SIGTTOU: a test that
// needs the job stopped says nothing under a wrapper.
constexpr std::string_view kNoStopUnderWrapper = "a wrapper such as valgrind does not stop";

// Answers the start question as a UTF-8 terminal does.
::testing::AssertionResult AnswerStartQuestion(JobSession& session) {
  if (auto asked = session.WaitForOutput(kQuestion); !asked) return asked;
  session.Type("\x1b[5;2R");
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult ReachMenu(JobSession& session) {
  if (auto answered = AnswerStartQuestion(session); !answered) return answered;
  if (auto shown = session.WaitForOutput(kStartWord); !shown) return shown;
  const std::size_t mark = session.Output().size();
  session.Type("x");
  return session.WaitForOutput(kMenuWord, mark);
}

// A press on the menu's last entry, which ends the program.
void ClickEnd(JobSession& session) { session.Type(SgrPress(Button::kLeft, 21, 7)); }

void ExpectEndedWithStatus(const JobSession& session, int status) {
  EXPECT_TRUE(session.End().exited) << "ended by signal " << session.End().value;
  EXPECT_EQ(session.End().value, status);
  EXPECT_TRUE(SameSettings(session.Settings(), session.SettingsBefore()));
}

::testing::AssertionResult BecomesRaw(JobSession& session) {
  for (int i = 0; i < 1000; ++i) {
    session.Pump();
    if (IsRaw(session.Settings())) return ::testing::AssertionSuccess();
    ::usleep(2000);
  }
  return ::testing::AssertionFailure() << "still not in raw mode after 2 s";
}

// SIGTSTP from outside and SIGCONT soon after, while the start question
// waits for an answer that never comes (TERM=dumb: the mouse wait follows).
TEST(StopInsideABoundedWait, TheStartQuestionGoesOnInRawModeAndStaysBounded) {
  if (UnderWrapper()) GTEST_SKIP() << kNoStopUnderWrapper;
  JobSession session({.term = "dumb"});
  ASSERT_TRUE(session.WaitForOutput(kQuestion));
  ::kill(session.ProgramPid(), SIGTSTP);
  ASSERT_TRUE(session.WaitForStop());
  ::kill(session.ProgramPid(), SIGCONT);
  ASSERT_TRUE(BecomesRaw(session));
  ASSERT_TRUE(session.WaitForOutput(kNoMouseWord));
  ::usleep(300'000);  // a key counts once the question's time is over
  session.Type("x");
  ASSERT_TRUE(session.WaitForEnd()) << "the key ends the wait";
  ExpectEndedWithStatus(session, 0);
}

// The same inside the end's drain, whose answer never comes: raw mode is
// back while the drain still waits, and the end comes without a key.
TEST(StopInsideABoundedWait, TheEndsDrainGoesOnInRawModeAndStaysBounded) {
  if (UnderWrapper()) GTEST_SKIP() << kNoStopUnderWrapper;
  JobSession session;
  ASSERT_TRUE(ReachMenu(session));
  const std::size_t mark = session.Output().size();
  ClickEnd(session);
  ASSERT_TRUE(session.WaitForOutput(kQuestion, mark));
  ::kill(session.ProgramPid(), SIGTSTP);
  ASSERT_TRUE(session.WaitForStop());
  ::kill(session.ProgramPid(), SIGCONT);
  EXPECT_TRUE(BecomesRaw(session)) << "inside the drain";
  ASSERT_TRUE(session.WaitForEnd(3000));
  ExpectEndedWithStatus(session, 0);
}

// SIGTSTP from outside right after a question, its answer 70 ms later, as
// over a link with that round trip: the stop comes only once the answer is
// in, so the shell, which reads the terminal after the stop, finds nothing
// of it (before, its next command began with the answer's "2R" or ";2R").
::testing::AssertionResult StopBeforeTheAnswer(JobSession& session, std::string_view answer) {
  ::kill(session.ProgramPid(), SIGTSTP);
  ::usleep(70'000);
  session.Type(answer);
  if (auto stopped = session.WaitForStop(); !stopped) return stopped;
  if (auto taken = session.TakeTerminal(); !taken) return taken;
  if (const std::string leftover = session.LeftoverInput(); !leftover.empty()) {
    return ::testing::AssertionFailure() << "the shell reads " << Escaped(leftover);
  }
  session.Foreground();
  return ::testing::AssertionSuccess();
}

TEST(StopBeforeTheAnswer, ToTheStartQuestionLeavesTheShellNothingAndFgGoesOn) {
  if (UnderWrapper()) GTEST_SKIP() << kNoStopUnderWrapper;
  JobSession session;
  ASSERT_TRUE(session.WaitForOutput(kQuestion));
  ASSERT_TRUE(StopBeforeTheAnswer(session, "\x1b[2;2R"));
  ASSERT_TRUE(BecomesRaw(session));
  ASSERT_TRUE(session.WaitForOutput(kStartWord));
  const std::size_t mark = session.Output().size();
  session.Type("x");
  ASSERT_TRUE(session.WaitForOutput(kMenuWord, mark)) << "the answer was no key";
  ClickEnd(session);
  ASSERT_TRUE(session.WaitForEnd());
  ExpectEndedWithStatus(session, 0);
  EXPECT_EQ(Escaped(session.LeftoverInput()), "");
}

TEST(StopBeforeTheAnswer, ToTheEndsDrainQuestionLeavesTheShellNothingAndFgEnds) {
  if (UnderWrapper()) GTEST_SKIP() << kNoStopUnderWrapper;
  JobSession session;
  ASSERT_TRUE(ReachMenu(session));
  const std::size_t mark = session.Output().size();
  ClickEnd(session);
  ASSERT_TRUE(session.WaitForOutput(kQuestion, mark));
  ASSERT_TRUE(StopBeforeTheAnswer(session, "\x1b[7;22R"));
  ASSERT_TRUE(session.WaitForEnd());
  ExpectEndedWithStatus(session, 0);
  EXPECT_EQ(Escaped(session.LeftoverInput()), "");
}

class SignalInsideABoundedWait : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    if (UnderWrapper()) GTEST_SKIP() << "CPU time under a wrapper says nothing";
  }
};

// A request signal inside the 200 ms of the start question costs no CPU
// time: the wait sleeps on.
TEST_P(SignalInsideABoundedWait, TheStartQuestionDoesNotSpin) {
  JobSession session({.term = "dumb"});
  ASSERT_TRUE(session.WaitForOutput(kQuestion));
  ::kill(session.ProgramPid(), GetParam());
  ASSERT_TRUE(session.WaitForOutput(kNoMouseWord));
  ::usleep(400'000);  // the question's time is over, the mouse wait sleeps
  EXPECT_LT(session.CpuTicks(), 8) << "clock ticks of 10 ms since the start";
}

TEST_P(SignalInsideABoundedWait, TheEndsDrainDoesNotSpin) {
  JobSession session;
  ASSERT_TRUE(ReachMenu(session));
  ::usleep(100'000);
  const long ticks_at_menu = session.CpuTicks();
  const std::size_t mark = session.Output().size();
  ClickEnd(session);
  ASSERT_TRUE(session.WaitForOutput(kQuestion, mark));
  ::kill(session.ProgramPid(), GetParam());
  ASSERT_TRUE(session.WaitForEnd());
  ExpectEndedWithStatus(session, 0);
  EXPECT_LT(session.End().cpu_ms - ticks_at_menu * 10, 80) << "ms of CPU time from the click on";
}

INSTANTIATE_TEST_SUITE_P(Requests, SignalInsideABoundedWait, ::testing::Values(SIGWINCH, SIGCONT),
                         [](const auto& param_info) {
                           return param_info.param == SIGWINCH ? "SIGWINCH" : "SIGCONT";
                         });

// bash's kill %1 on a stopped job: SIGTERM, then SIGCONT.  The program ends
// by SIGTERM and writes nothing over the shell, which has the terminal
// (with tostop, a write would stop it again).
class KillOfAStoppedJob : public ::testing::TestWithParam<bool> {};

TEST_P(KillOfAStoppedJob, EndsItBySigtermAndWritesNothing) {
  if (UnderWrapper()) GTEST_SKIP() << kNoStopUnderWrapper;
  JobSession session({.tostop = GetParam()});
  ASSERT_TRUE(ReachMenu(session));
  ::kill(session.ProgramPid(), SIGTSTP);
  ASSERT_TRUE(session.WaitForStop());
  ASSERT_TRUE(session.TakeTerminal());
  const std::size_t mark = session.Output().size();
  EXPECT_TRUE(SameSettings(session.Settings(), session.SettingsBefore())) << "restored at the stop";
  ::kill(session.ProgramPid(), SIGTERM);
  ::kill(session.ProgramPid(), SIGCONT);
  ASSERT_TRUE(session.WaitForEnd(3000));
  EXPECT_FALSE(session.End().exited);
  EXPECT_EQ(session.End().value, SIGTERM);
  session.PumpFor(std::chrono::milliseconds(50));
  EXPECT_EQ(Escaped(session.Output().substr(mark)), "");
  EXPECT_TRUE(SameSettings(session.Settings(), session.SettingsBefore()));
}

INSTANTIATE_TEST_SUITE_P(Tostop, KillOfAStoppedJob, ::testing::Bool(), [](const auto& param_info) {
  return param_info.param ? "TostopOn" : "TostopOff";
});

// Started as (mausmenu &): no shell can stop it, raw mode is refused.
TEST(OrphanedBackgroundJob, EndsAtOnceHavingDrawnAndAskedNothing) {
  JobSession session({.start = JobOptions::Start::kOrphaned});
  ASSERT_TRUE(session.WaitForEnd(3000));
  EXPECT_TRUE(session.End().exited);
  EXPECT_NE(session.End().value, 0);
  session.PumpFor(std::chrono::milliseconds(50));
  EXPECT_EQ(Escaped(session.Output()), "");
  EXPECT_TRUE(SameSettings(session.Settings(), session.SettingsBefore()));
}

// Started as mausmenu &: it stops on its first terminal change, before it
// has written anything, and runs as usual once brought to the foreground.
TEST(BackgroundJob, StopsBeforeItDrawsAndRunsOnceInTheForeground) {
  if (UnderWrapper()) GTEST_SKIP() << kNoStopUnderWrapper;
  JobSession session({.start = JobOptions::Start::kBackground});
  ASSERT_TRUE(session.WaitForStop());
  EXPECT_TRUE(session.Stopped());
  EXPECT_EQ(Escaped(session.Output()), "");
  session.Foreground();
  ASSERT_TRUE(ReachMenu(session));
  ClickEnd(session);
  ASSERT_TRUE(session.WaitForEnd());
  ExpectEndedWithStatus(session, 0);
}

// The parent blocked every signal: the handled ones arrive all the same.
TEST(InheritedSignalMask, IsOpenForTheSignalsTheProgramHandles) {
  JobSession session({.all_signals_blocked = true});
  ASSERT_TRUE(ReachMenu(session));
  const std::size_t mark = session.Output().size();
  ::kill(session.ProgramPid(), SIGWINCH);
  EXPECT_TRUE(session.WaitForOutput(kMenuWord, mark, 2000)) << "repainted";
  ::kill(session.ProgramPid(), SIGTERM);
  ASSERT_TRUE(session.WaitForEnd(2000));
  EXPECT_FALSE(session.End().exited);
  EXPECT_EQ(session.End().value, SIGTERM);
  EXPECT_TRUE(SameSettings(session.Settings(), session.SettingsBefore()));
}

// The shell's terminal file is non-blocking and the terminal falls behind
// (nobody reads it while repaints pile up): the end's restore still
// arrives whole, and the shared file flags stay as they were.
TEST(NonBlockingTerminal, LosesNoOutputAndKeepsTheSharedFlags) {
  JobSession session({.nonblocking = true});
  ASSERT_TRUE(ReachMenu(session));
  const int flags = session.ShellFlags();
  ASSERT_NE(flags & O_NONBLOCK, 0);
  session.PauseReading(true);
  for (int i = 0; i < 300; ++i) {
    ::kill(session.ProgramPid(), SIGWINCH);
    ::usleep(2000);
  }
  const std::size_t mark = session.Output().size();
  ClickEnd(session);
  ::usleep(500'000);
  session.PauseReading(false);
  ASSERT_TRUE(session.WaitForEnd());
  session.PumpFor(std::chrono::milliseconds(50));
  ExpectEndedWithStatus(session, 0);
  const std::string tail = session.Output().substr(mark);
  EXPECT_NE(tail.find(kMouseOff), std::string::npos) << "mouse reporting switched off";
  EXPECT_NE(tail.rfind(kCursorShown), std::string::npos) << "cursor shown";
  EXPECT_EQ(session.ShellFlags(), flags);
}

}  // namespace
}  // namespace e2e
