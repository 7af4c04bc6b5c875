// The terminal's encoding in tmux, which decodes UTF-8: the answer to the
// start's probe keeps UTF-8 whatever the locale says.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/program_steps.h"
#include "tests/e2e/tmux.h"

namespace e2e {
namespace {

TEST(Encoding, AUtf8TerminalUnderTheCLocaleGetsUtf8AndNoStrayCells) {
  TmuxProgram program({.env = "LANG=C LC_ALL=C"});
  ASSERT_TRUE(ReachMenu(program));
  program.SendBytes(SgrPress(Button::kLeft, 21, 4));
  ASSERT_TRUE(program.WaitUntil(
      [](const Screen& screen) {
        return screen.AllText() ==
               ScreenText({{1, " Du hast Schlafen gew\xC3\xA4hlt"}, {24, ReturnBarRow()}});
      },
      "the answer in UTF-8 and the bar, nothing else"));
  program.SendBytes(SgrRelease(Button::kLeft, 21, 4));
  program.SendKeys({"x"});
  ASSERT_TRUE(WaitForMenu(program));
}

}  // namespace
}  // namespace e2e
