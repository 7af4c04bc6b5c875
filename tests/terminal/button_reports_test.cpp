// A whole button state per event, told as press, release and motion reports.
#include "terminal/button_reports.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using terminal::Button;
using terminal::ButtonReports;
using terminal::HeldButtons;
using terminal::MouseReport;
using Kind = MouseReport::Kind;

// Column 7 and row 3 are the position of the second Append in the table test, so an expected
// report also checks that the new position is carried.
MouseReport Report(Kind kind, Button button) {
  MouseReport report;
  report.kind = kind;
  report.button = button;
  report.column = 7;
  report.row = 3;
  return report;
}

TEST(ButtonReports, TellsEachChangeOrOneMotion) {
  struct Case {
    std::string what;
    HeldButtons before, now;
    std::vector<MouseReport> reports;
  };
  const HeldButtons none{};
  // The flags stand in the order left, right, middle, as the names of these values and the
  // expected buttons show.
  const HeldButtons left{true, false, false};
  const HeldButtons left_right{true, true, false};
  const HeldButtons middle{false, false, true};
  const std::vector<Case> cases = {
      {"nothing held, nothing changed", none, none, {Report(Kind::kMotion, Button::kNone)}},
      {"left held still: it only moves", left, left, {Report(Kind::kMotion, Button::kLeft)}},
      {"left goes down", none, left, {Report(Kind::kPress, Button::kLeft)}},
      {"right joins it", left, left_right, {Report(Kind::kPress, Button::kRight)}},
      {"both up at once, left first",
       left_right,
       none,
       {Report(Kind::kRelease, Button::kLeft), Report(Kind::kRelease, Button::kRight)}},
      {"left up as middle goes down",
       left,
       middle,
       {Report(Kind::kRelease, Button::kLeft), Report(Kind::kPress, Button::kMiddle)}},
  };
  for (const Case& c : cases) {
    ButtonReports buttons;
    std::vector<MouseReport> reports;
    // The first call only brings the object to the state `before`, at another position, and its
    // reports are thrown away. In the cases where a button changes, the pointer moves from 1,1 to
    // 7,3 as well, yet no separate motion is expected.
    buttons.Append(c.before, 1, 1, reports);
    reports.clear();
    buttons.Append(c.now, 7, 3, reports);
    EXPECT_EQ(reports, c.reports) << c.what;
  }
}

TEST(ButtonReports, ResetForgetsTheButtonsTold) {
  ButtonReports buttons;
  std::vector<MouseReport> reports;
  buttons.Append({true, false, false}, 7, 3, reports);
  buttons.Reset();
  reports.clear();
  // The same state again would be a motion of the held button; after Reset it has to be told as a
  // new press.
  buttons.Append({true, false, false}, 7, 3, reports);
  EXPECT_EQ(reports, std::vector<MouseReport>{Report(Kind::kPress, Button::kLeft)});
}

}  // namespace
