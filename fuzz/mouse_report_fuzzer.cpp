// Mouse reports from arbitrary fields: the input follows an SGR or old-style
// report introducer, and what comes out must lie on the screen and keep the
// driver's state in range.  A well-formed report after it must still decode.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "mouse/terminal_driver.h"
#include "terminal/vt/input_decoder.h"

namespace {

void Check(bool holds) {
  if (!holds) std::abort();
}

void CheckState(const mouse::TerminalDriverState& state) {
  Check(state.x >= 0 && state.x <= 639 && state.y >= 0 && state.y <= 199);
  if (const auto cell = mouse::PointerCellIndex(state)) Check(*cell >= 0 && *cell < 80 * 25);
}

}  // namespace

// The first byte picks the introducer: even ESC [ <, odd ESC [ M.  The
// three bytes after an ESC [ M are its own whatever they are, so three
// blanks finish one the fields leave open before the well-formed report.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string stream = (data[0] & 1) == 0 ? "\x1b[<" : "\x1b[M";
  stream.append(reinterpret_cast<const char*>(data + 1), size - 1);
  stream += "   \x1b[<0;7;9M";

  terminal::vt::InputDecoder decoder;
  std::vector<terminal::InputEvent> events;
  decoder.Feed(stream, 0, events);
  Check(decoder.Pending().size() <= terminal::vt::InputDecoder::kMaxPendingBytes);

  mouse::TerminalDriverState state;
  state.reporting = true;
  state.show_counter = 0;
  for (const terminal::InputEvent& event : events) {
    if (const auto* report = std::get_if<terminal::MouseReport>(&event)) {
      Check(report->column >= 1 && report->column <= 80 && report->row >= 1 && report->row <= 25);
      const int button = static_cast<int>(report->button);
      Check(button >= 0 && button <= 3);
      mouse::ApplyMouseReport(state, *report);
      CheckState(state);
    }
  }
  // The well-formed report at the end comes out last.
  const terminal::MouseReport last{terminal::MouseReport::Kind::kPress, terminal::Button::kLeft,
                                   true, 7, 9};
  Check(!events.empty() && events.back() == terminal::InputEvent(last));
  Check(state.x == 48 && state.y == 64 && state.left);
  return 0;
}
