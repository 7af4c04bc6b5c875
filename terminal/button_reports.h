// A mouse whose every event carries the whole button state (the Windows
// console's records) told as the reports the mouse driver takes: a press
// or release for each button that changed, else one motion report.  Pure.
#pragma once

#include <vector>

#include "terminal/input_events.h"

namespace terminal {

// The buttons held down, as one event tells them all.
struct HeldButtons {
  bool left = false;
  bool right = false;
  bool middle = false;
  bool operator==(const HeldButtons&) const = default;
};

class ButtonReports {
 public:
  // The driver starts with every button up (it has just been reset).
  void Reset() { told_ = {}; }

  // The reports that bring the driver from the state it was last told to
  // `held` at cell (column, row), from 1, appended to `reports`: a press or
  // release for each button that changed (left, right, middle), or one
  // motion report when none did, naming the first button held (which only
  // moves the pointer) or none (which also says all are up).
  void Append(HeldButtons held, int column, int row, std::vector<MouseReport>& reports);

 private:
  HeldButtons told_;
};

}  // namespace terminal
