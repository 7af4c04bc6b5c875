// Input in tmux that must not become keys: a mouse report split over a slow
// link, a late answer to a cursor position request, an old-style report with
// a control byte among its three.  The mouse test screen shows it: any key
// ends it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/e2e/program_steps.h"
#include "tests/e2e/tmux.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

// The test screen, opened by a click on "Maus testen" (column 10, row 6).
bool ShowsTestScreen(const Screen& screen) { return screen.Row(5) == kTestHeading; }

bool ShowsLeftButton(const Screen& screen, const std::string& value) {
  return screen.Text(7, 1, 21) == "  Linke Maustaste: " + value;
}

// Reports what went wrong once the input has had time to act: a key would
// have ended the test screen and put the return bar on row 24.
void ExpectTestScreenStillStands(const TmuxProgram& program) {
  std::this_thread::sleep_for(100ms);
  const Screen screen = program.Capture();
  EXPECT_TRUE(ShowsTestScreen(screen)) << "a key ended the test screen:\n" << screen.Dump();
  EXPECT_EQ(screen.Text(24, 12, 56), std::string(56, ' ')) << "a key ended the test screen";
}

// The test screen's key, the bar's Esc, and the terminal handed back.
void EndFromTheTestScreen(TmuxProgram& program) {
  program.SendKeys({"x"});
  ASSERT_TRUE(program.WaitForText(24, 12, kReturnBar));
  program.SendKeys({"Escape"});
  ASSERT_TRUE(program.WaitForEnd());
  EXPECT_EQ(program.ExitStatus(), 0);
  ExpectHandedBack(program);
}

// A slow link: each report arrives in two parts with a pause of more than
// an Esc's 25 ms between them.  The press still opens the test screen, the
// release still shows as up, and no part of either becomes a key.
TEST(SlowLink, AReportSplitByAPauseArrivesWholeAndNoPartOfItIsAKey) {
  TmuxProgram program;
  ASSERT_TRUE(ReachMenu(program));
  // (tmux takes a ';' that ends an argument for its command separator, so no
  // part ends in one.)
  const auto send_split = [&program](const std::string& report, std::size_t at) {
    program.SendBytes(report.substr(0, at));
    std::this_thread::sleep_for(30ms);
    program.SendBytes(report.substr(at));
  };
  send_split(SgrPress(Button::kLeft, 10, 6), 6);  // ESC [ < 0 ; 1 | 0 ; 6 M
  ASSERT_TRUE(program.WaitUntil(
      [](const Screen& screen) { return ShowsTestScreen(screen) && ShowsLeftButton(screen, "-1"); },
      "the test screen with the left button down"));
  send_split(SgrRelease(Button::kLeft, 10, 6), 9);  // ESC [ < 0 ; 1 0 ; 6 | m
  send_split(SgrMotion(Button::kNone, 61, 20), 3);  // ESC [ < | 35 ; 61 ; 20 M
  ASSERT_TRUE(program.WaitUntil(
      [](const Screen& screen) {
        return ShowsTestScreen(screen) && ShowsLeftButton(screen, " 0") &&
               screen.Text(8, 1, 18) == "  X-Position:  480";
      },
      "the test screen with the button up at (480, 152)"));
  ExpectTestScreenStillStands(program);
  EndFromTheTestScreen(program);
}

struct StrayCase {
  const char* name;
  std::string bytes;
};

void PrintTo(const StrayCase& c, std::ostream* out) { *out << Escaped(c.bytes); }

class StrayInput : public ::testing::TestWithParam<StrayCase> {};

// Sent while the test screen stands, then a motion report: the pointer
// moves, and the test screen is still there.
TEST_P(StrayInput, IsNoKey) {
  TmuxProgram program;
  ASSERT_TRUE(ReachMenu(program));
  program.SendBytes(SgrPress(Button::kLeft, 10, 6));
  ASSERT_TRUE(program.WaitUntil(
      [](const Screen& screen) { return ShowsTestScreen(screen) && ShowsLeftButton(screen, "-1"); },
      "the test screen with the left button down"));
  program.SendBytes(SgrRelease(Button::kLeft, 10, 6));
  ASSERT_TRUE(program.WaitUntil(
      [](const Screen& screen) { return ShowsTestScreen(screen) && ShowsLeftButton(screen, " 0"); },
      "the test screen with the buttons up"));
  program.SendBytes(GetParam().bytes + SgrMotion(Button::kNone, 61, 20));
  ASSERT_TRUE(program.WaitUntil(
      [](const Screen& screen) { return screen.Text(8, 1, 18) == "  X-Position:  480"; },
      "the pointer at (480, 152)"));
  ExpectTestScreenStillStands(program);
  EndFromTheTestScreen(program);
}

INSTANTIATE_TEST_SUITE_P(
    Input, StrayInput,
    ::testing::Values(StrayCase{"LateCursorAnswerAtTheTop", "\x1b[1;1R"},
                      StrayCase{"OldReportWithAControlByteFirst", "\x1b[M\x01!!"},
                      StrayCase{"OldReportWithAControlByteInTheMiddle", "\x1b[M!\x1f!"}),
    [](const ::testing::TestParamInfo<StrayCase>& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace e2e
