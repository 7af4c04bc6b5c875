// gpm's mouse events as the mouse reports the driver takes.  An event
// carries the cell (x, y, from 1) and its buttons: for a release (GPM_UP)
// the buttons let go, for every other event all the buttons held.  Pure.
#pragma once

#include <vector>

#include "terminal/button_reports.h"
#include "terminal/input_events.h"

namespace terminal::linux_console {

// gpm's button bits and event types.
inline constexpr unsigned kGpmButtonLeft = 4;
inline constexpr unsigned kGpmButtonMiddle = 2;
inline constexpr unsigned kGpmButtonRight = 1;
inline constexpr unsigned kGpmMove = 1;
inline constexpr unsigned kGpmDrag = 2;
inline constexpr unsigned kGpmDown = 4;
inline constexpr unsigned kGpmUp = 8;

// The fields of a Gpm_Event the back end uses: dx and dy the motion in
// cells since the event before.
struct GpmEvent {
  unsigned type = kGpmMove;
  unsigned buttons = 0;
  int x = 1;
  int y = 1;
  int dx = 0;
  int dy = 0;
};

class GpmEvents {
 public:
  // Every button up, as the driver starts.
  void Reset() {
    held_ = 0;
    reports_.Reset();
  }
  // The reports of `event`, appended to `reports`: a press or release per
  // button that changed, else one motion report (button_reports.h); the
  // cell clamped to 1-80 and 1-25.  A move of no cell reports nothing: gpm
  // sends one, with its own idea of the place, to a client as it connects,
  // where the driver's pointer stays where the driver put it.
  void Append(const GpmEvent& event, std::vector<MouseReport>& reports);

 private:
  unsigned held_ = 0;
  ButtonReports reports_;
};

}  // namespace terminal::linux_console
