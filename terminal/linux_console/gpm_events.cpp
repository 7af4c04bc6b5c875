/*
 * Turns each gpm event into the full set of held buttons, which ButtonReports takes with the
 * clamped cell.
 */
#include "terminal/linux_console/gpm_events.h"

#include <algorithm>

#include "terminal/cell_grid.h"

namespace terminal::linux_console {

void GpmEvents::Append(const GpmEvent& event, std::vector<MouseReport>& reports) {
  constexpr unsigned kAllButtons = kGpmButtonLeft | kGpmButtonMiddle | kGpmButtonRight;
  const bool button_event = (event.type & (kGpmDown | kGpmUp)) != 0;
  if (!button_event && event.dx == 0 && event.dy == 0) return;
  const unsigned buttons = event.buttons & kAllButtons;
  // A release names only the buttons let go: with left and right held (5), releasing left (4)
  // leaves 1. Other events replace the set.
  held_ = (event.type & kGpmUp) != 0 ? held_ & ~buttons : buttons;
  const HeldButtons held{(held_ & kGpmButtonLeft) != 0, (held_ & kGpmButtonRight) != 0,
                         (held_ & kGpmButtonMiddle) != 0};
  reports_.Append(held, std::clamp(event.x, 1, kColumns), std::clamp(event.y, 1, kRows), reports);
}

}  // namespace terminal::linux_console
