// Console mouse records as the mouse reports the driver takes: the buttons
// follow dwButtonState, which carries the whole state in every record
// (button_reports.h), and the position is the record's cell relative to the
// grid's origin.  Pure.
#pragma once

#include <cstdint>
#include <vector>

#include "terminal/button_reports.h"
#include "terminal/input_events.h"
#include "terminal/windows/console_records.h"

namespace terminal::windows {

class MouseRecords {
 public:
  // The driver starts with every button up (it has just been reset).
  void Reset() { buttons_.Reset(); }

  // The reports that bring the driver from the previous record's state to
  // this one's, appended to `reports`: a press or release for each button
  // that changed, or one motion report when none did (naming a held button,
  // which only moves the pointer, or none, which also says all are up).
  // The cell is the record's position minus `origin_x`/`origin_y`, from 1,
  // clamped to the 80x25 grid.  Wheel records give nothing.
  void Append(const MouseRecord& record, int origin_x, int origin_y,
              std::vector<MouseReport>& reports);

 private:
  ButtonReports buttons_;
};

}  // namespace terminal::windows
