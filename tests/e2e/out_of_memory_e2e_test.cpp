// Exhausted memory in the real program: under a limit on its address space,
// and with an impossible array that throws past the new-handler, it shows
// the German failure report, awaits one key and ends with status 0, the
// terminal handed back (and nothing on standard error, the harness checks).
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace e2e
