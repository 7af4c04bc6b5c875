// Exhausted memory in the real program: under a limit on its address space,
// and with an impossible array that throws past the new-handler, it shows
// the German failure report, awaits one key and ends with status 0, the
// terminal handed back (and nothing on standard error, the harness checks).
// Too little memory for the start itself ends it with one German line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "tests/e2e/program_steps.h"
#include "tests/e2e/tmux.h"

namespace e2e {
namespace {

struct MemoryCase {
  std::string how;       // MAUSMENU_TEST_CRASH
  std::string launcher;  // e.g. a memory limit
};

void PrintTo(const MemoryCase& c, std::ostream* out) { *out << "MAUSMENU_TEST_CRASH=" << c.how; }

// The report's three lines, wherever the cursor put them.
bool ShowsReport(const Screen& screen) {
  for (int row = 1; row + 2 <= kRows; ++row) {
    if (screen.Row(row) == "Nicht genuegend Speicher" && screen.Row(row + 1).empty() &&
        screen.Row(row + 2) == "Weiter mit beliebiger Taste") {
      return true;
    }
  }
  return false;
}

class OutOfMemory : public ::testing::TestWithParam<MemoryCase> {};

TEST_P(OutOfMemory, ShowsTheReportAwaitsOneKeyAndEndsWithStatusZero) {
  if (UnderWrapper()) GTEST_SKIP() << "a wrapper such as valgrind keeps its own memory";
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's shadow memory does not fit under a memory limit";
#endif
  TmuxProgram program({.crashable = true,
                       .env = "MAUSMENU_TEST_CRASH=" + GetParam().how,
                       .launcher = GetParam().launcher});
  ASSERT_TRUE(ReachMenu(program));
  program.SendBytes(SgrPress(Button::kRight, 60, 20));
  ASSERT_TRUE(program.WaitUntil(ShowsReport, "the report of exhausted memory"));
  EXPECT_TRUE(program.ProgramRunning()) << "it awaits a key";
  program.SendKeys({"k"});
  ASSERT_TRUE(program.WaitForEnd());
  EXPECT_EQ(program.ExitStatus(), 0);
  ExpectHandedBack(program);
  EXPECT_EQ(program.Leftover(), "") << "the awaited key was taken";
}

INSTANTIATE_TEST_SUITE_P(Ways, OutOfMemory,
                         ::testing::Values(MemoryCase{"memory", "prlimit --as=268435456"},
                                           MemoryCase{"bad_alloc", ""}),
                         [](const auto& param_info) { return param_info.param.how; });

struct StartRun {
  int status = -1;  // as waitpid gives it
  std::string errors;
};

// The program with no terminal and no input, its address space limited to
// `limit_kb`.
StartRun RunWithAddressSpace(long limit_kb) {
  int errors_pipe[2];
  if (::pipe2(errors_pipe, O_CLOEXEC) != 0) return {};
  const std::string program = ProgramBinary();
  const pid_t child = ::fork();
  if (child == 0) {
    ::setsid();
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(errors_pipe[1], STDERR_FILENO);
    const rlimit limit{static_cast<rlim_t>(limit_kb) * 1024, static_cast<rlim_t>(limit_kb) * 1024};
    ::setrlimit(RLIMIT_AS, &limit);
    ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(errors_pipe[1]);
  StartRun run;
  char buffer[512];
  for (ssize_t count; (count = ::read(errors_pipe[0], buffer, sizeof buffer)) > 0;) {
    run.errors.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(errors_pipe[0]);
  ::waitpid(child, &run.status, 0);
  return run;
}

// Whether the system loader gave up before the program ran: too little
// room for its shared libraries, or for the first thread's TLS (which of
// the two a limit hits depends on the binary's size, so on the build type).
bool LoaderGaveUp(const std::string& errors) {
  return errors.find("error while loading shared libraries") != std::string::npos ||
         errors.find("cannot allocate TLS data structures for initial thread") != std::string::npos;
}

// From too little memory to load the program up to enough to run it: every
// start either runs (to the end of its empty input, or through the report
// on standard output: nothing on standard error, status 0), or ends at once
// with the one German line on standard error and status 1, never with the
// runtime's English abort.  Too little to load it at all is the system
// loader's message, not the program's.
TEST(OutOfMemoryAtStart, EndsWithOneGermanLineAndNoRuntimeText) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's shadow memory does not fit under a memory limit";
#endif
  int reports = 0;
  for (long limit_kb = 3072; limit_kb <= 12288; limit_kb += 64) {
    const StartRun run = RunWithAddressSpace(limit_kb);
    if (LoaderGaveUp(run.errors)) continue;
    const bool reported = run.errors == "Nicht genuegend Speicher\n";
    reports += reported;
    EXPECT_TRUE(reported || run.errors.empty())
        << limit_kb << " KB: " << ::testing::PrintToString(run.errors);
    const int expected_status = reported ? 1 : 0;
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == expected_status)
        << limit_kb << " KB: status " << run.status;
  }
  EXPECT_GT(reports, 0) << "no limit lets the program load and not start";
}

}  // namespace
}  // namespace e2e
