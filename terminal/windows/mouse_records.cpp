/*
 * Compares each record's button bits with those kept from the record before and turns the
 * differences into reports. The kept bits belong to the object, so records must be passed in the
 * order they came. Several buttons changing in one record give several reports at the same cell,
 * in the order of the button table.
 */
#include "terminal/windows/mouse_records.h"

#include <algorithm>
#include <array>

#include "terminal/cell_grid.h"

namespace terminal::windows {
namespace {

struct ButtonBit {
  std::uint32_t bit;
  Button button;
};
constexpr std::array<ButtonBit, 3> kButtons = {{
    {kLeftButton, Button::kLeft},
    {kRightButton, Button::kRight},
    {kMiddleButton, Button::kMiddle},
}};

}  // namespace

void MouseRecords::Append(const MouseRecord& record, int origin_x, int origin_y,
                          std::vector<MouseReport>& reports) {
  if ((record.event_flags & (kMouseWheeled | kMouseHWheeled)) != 0) return;
  MouseReport report;
  // With origin_x 10, x = 12 gives column 3, while x = 5 gives -4 and is held at 1.
  report.column = std::clamp(record.x - origin_x + 1, 1, kColumns);
  report.row = std::clamp(record.y - origin_y + 1, 1, kRows);
  const std::uint32_t buttons = record.buttons & (kLeftButton | kRightButton | kMiddleButton);
  bool changed = false;
  for (const ButtonBit& button : kButtons) {
    const bool down = (buttons & button.bit) != 0;
    if (down == ((buttons_ & button.bit) != 0)) continue;
    report.kind = down ? MouseReport::Kind::kPress : MouseReport::Kind::kRelease;
    report.button = button.button;
    reports.push_back(report);
    changed = true;
  }
  buttons_ = buttons;
  if (changed) return;
  report.kind = MouseReport::Kind::kMotion;
  report.button = Button::kNone;
  for (const ButtonBit& button : kButtons) {
    if ((buttons & button.bit) != 0) {
      report.button = button.button;
      break;
    }
  }
  reports.push_back(report);
}

}  // namespace terminal::windows
