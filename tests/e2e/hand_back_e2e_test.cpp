// Keys handed back at the end on a real pseudo-terminal (job_session.h),
// where the system takes them back (TIOCSTI) and where it refuses: a
// terminal that is not the program's controlling one, and no CAP_SYS_ADMIN.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>

#include "tests/e2e/job_session.h"
#include "tests/e2e/tmux.h"

namespace e2e {
namespace {

constexpr std::string_view kQuestion = "\x1b[6n";
constexpr std::string_view kNoMouseWord = "gefunden";
constexpr const char* kLegacyTiocsti = "/proc/sys/dev/tty/legacy_tiocsti";

// Whether TIOCSTI is refused to a process as the refusing case runs the
// program: in a session of its own, on a terminal not its controlling one,
// without CAP_SYS_ADMIN.  Tried on a terminal of its own.
bool HandBackRefusedWithoutSysAdmin() {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return false;
  const std::string slave_name = ::ptsname(master);
  const pid_t child = ::fork();
  if (child == 0) {
    ::setsid();
    const int slave = ::open(slave_name.c_str(), O_RDWR | O_NOCTTY);
    if (slave < 0 || !DropSysAdmin()) ::_exit(2);
    const char byte = 'x';
    ::_exit(::ioctl(slave, TIOCSTI, &byte) == 0 ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(master);
  return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

std::string LegacyTiocsti() {
  std::ifstream file(kLegacyTiocsti);
  std::string value;
  std::getline(file, value);
  return value;
}

struct HandBackCase {
  const char* name;
  JobOptions options;
  std::string next_reader_gets;
};

void PrintTo(const HandBackCase& c, std::ostream* out) { *out << c.name; }

class HandBack : public ::testing::TestWithParam<HandBackCase> {};

// Without a mouse: "a", typed before the terminal's answer, is read with
// it and kept; "b" ends the wait after "Maus nicht gefunden" and is never
// read.  Where keys are taken back the next reader gets both; where they
// are refused, the kept "a" is lost and the unread "b" stays.
TEST_P(HandBack, LeavesTheKeysNeverReadForTheNextReader) {
  const HandBackCase& c = GetParam();
  if (c.options.without_sys_admin && !HandBackRefusedWithoutSysAdmin()) {
    GTEST_SKIP() << "TIOCSTI is not refused here without CAP_SYS_ADMIN";
  }
  const std::string legacy_before = LegacyTiocsti();
  JobSession session(c.options);
  ASSERT_TRUE(session.WaitForOutput(kQuestion));
  session.Type("a\x1b[2;2R");
  ASSERT_TRUE(session.WaitForOutput(kNoMouseWord));
  session.PumpFor(std::chrono::milliseconds(300));  // the wait sleeps, counting the bytes there
  EXPECT_FALSE(session.Ended()) << "the kept key ended the wait";
  session.Type("b");
  ASSERT_TRUE(session.WaitForEnd());
  EXPECT_TRUE(session.End().exited);
  EXPECT_EQ(session.End().value, 0);
  EXPECT_EQ(Escaped(session.LeftoverInput()), c.next_reader_gets);
  EXPECT_TRUE(SameSettings(session.Settings(), session.SettingsBefore()));
  EXPECT_EQ(LegacyTiocsti(), legacy_before) << kLegacyTiocsti << " left as it was";
}

INSTANTIATE_TEST_SUITE_P(
    Keys, HandBack,
    ::testing::Values(HandBackCase{"TakenBack", {.term = "dumb"}, "ab"},
                      HandBackCase{"Refused",
                                   {.term = "dumb", .own_session = true, .without_sys_admin = true},
                                   "b"}),
    [](const auto& param_info) { return param_info.param.name; });

// A terminal that never answers the start question: 2 s after it the
// answer is no longer looked for, so the key that ends the wait after
// "Maus nicht gefunden" is never read and stays for the shell, also where
// keys are refused.
class SilentTerminalHandBack : public ::testing::TestWithParam<HandBackCase> {};

TEST_P(SilentTerminalHandBack, AKeyTypedAfterTwoSecondsStaysForTheShell) {
  const HandBackCase& c = GetParam();
  if (c.options.without_sys_admin && !HandBackRefusedWithoutSysAdmin()) {
    GTEST_SKIP() << "TIOCSTI is not refused here without CAP_SYS_ADMIN";
  }
  JobSession session(c.options);
  ASSERT_TRUE(session.WaitForOutput(kQuestion));
  const auto asked_at = std::chrono::steady_clock::now();
  ASSERT_TRUE(session.WaitForOutput(kNoMouseWord));
  session.PumpFor(std::chrono::duration_cast<std::chrono::milliseconds>(
      asked_at + std::chrono::milliseconds(2300) - std::chrono::steady_clock::now()));
  EXPECT_FALSE(session.Ended());
  session.Type("b");
  ASSERT_TRUE(session.WaitForEnd());
  EXPECT_TRUE(session.End().exited);
  EXPECT_EQ(session.End().value, 0);
  EXPECT_EQ(Escaped(session.LeftoverInput()), c.next_reader_gets);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, SilentTerminalHandBack,
    ::testing::Values(HandBackCase{"TakenBack", {.term = "dumb"}, "b"},
                      HandBackCase{"Refused",
                                   {.term = "dumb", .own_session = true, .without_sys_admin = true},
                                   "b"}),
    [](const auto& param_info) { return param_info.param.name; });

// A paste that ends the wait while the answer is still looked for (within
// the 2 s) is read to look for it, and kept whole: the shell gets all of
// it, in order.  (Handed back by TIOCSTI, which a terminal's input buffer
// bounds: Linux takes at most 4095 bytes while nothing reads them.)
class SilentTerminalPaste : public ::testing::TestWithParam<std::size_t> {};

TEST_P(SilentTerminalPaste, ReachesTheShellWhole) {
  std::string paste;
  for (std::size_t at = 0; at < GetParam(); ++at) paste += static_cast<char>('a' + at % 26);
  JobSession session({.term = "dumb"});
  ASSERT_TRUE(session.WaitForOutput(kNoMouseWord));
  // Past the question's 200 ms, from when the wait counts new bytes.
  session.PumpFor(std::chrono::milliseconds(500));
  EXPECT_FALSE(session.Ended());
  session.Type(paste);
  ASSERT_TRUE(session.WaitForEnd());
  EXPECT_TRUE(session.End().exited);
  EXPECT_EQ(session.End().value, 0);
  const std::string leftover = session.LeftoverInput();
  EXPECT_EQ(leftover.size(), paste.size());
  EXPECT_TRUE(leftover == paste) << "in order";
}

INSTANTIATE_TEST_SUITE_P(Lengths, SilentTerminalPaste, ::testing::Values(600, 3000));

}  // namespace
}  // namespace e2e
