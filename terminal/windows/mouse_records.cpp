/*
 * Decodes the held buttons of a console mouse record, turns its position into a grid cell and
 * leaves it to ButtonReports to append the reports.
 */
#include "terminal/windows/mouse_records.h"

#include <algorithm>

#include "terminal/cell_grid.h"

namespace terminal::windows {

void MouseRecords::Append(const MouseRecord& record, int origin_x, int origin_y,
                          std::vector<MouseReport>& reports) {
  if ((record.event_flags & (kMouseWheeled | kMouseHWheeled)) != 0) return;
  const HeldButtons held{(record.buttons & kLeftButton) != 0, (record.buttons & kRightButton) != 0,
                         (record.buttons & kMiddleButton) != 0};
  // With an origin_y of 100, buffer row 103 becomes row 4.
  buttons_.Append(held, std::clamp(record.x - origin_x + 1, 1, kColumns),
                  std::clamp(record.y - origin_y + 1, 1, kRows), reports);
}

}  // namespace terminal::windows
