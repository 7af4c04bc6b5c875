/*
 * Compares the buttons an event holds with those last told, through one table of member pointers,
 * so that each difference becomes a report and the new state the next baseline.
 */
#include "terminal/button_reports.h"

#include <array>

namespace terminal {
namespace {

struct ButtonOf {
  bool HeldButtons::*held;
  Button button;
};
// The order the reports of one event come in.
constexpr std::array<ButtonOf, 3> kButtons = {{
    {&HeldButtons::left, Button::kLeft},
    {&HeldButtons::right, Button::kRight},
    {&HeldButtons::middle, Button::kMiddle},
}};

}  // namespace

void ButtonReports::Append(HeldButtons held, int column, int row,
                           std::vector<MouseReport>& reports) {
  MouseReport report;
  report.column = column;
  report.row = row;
  bool changed = false;
  for (const ButtonOf& button : kButtons) {
    const bool down = held.*button.held;
    // Left told and only right held now gives a left release, then a right press, both at the new
    // cell.
    if (down == told_.*button.held) continue;
    report.kind = down ? MouseReport::Kind::kPress : MouseReport::Kind::kRelease;
    report.button = button.button;
    reports.push_back(report);
    changed = true;
  }
  told_ = held;
  if (changed) return;
  report.kind = MouseReport::Kind::kMotion;
  report.button = Button::kNone;
  for (const ButtonOf& button : kButtons) {
    if (held.*button.held) {
      report.button = button.button;
      break;
    }
  }
  // The copies pushed earlier are unaffected by reusing this one object.
  reports.push_back(report);
}

}  // namespace terminal
