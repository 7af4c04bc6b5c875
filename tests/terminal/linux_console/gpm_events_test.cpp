// gpm event sequences as the mouse reports the driver takes.
#include "terminal/linux_console/gpm_events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/linux_console/palette.h"
#include "tests/support/escaped.h"

namespace {

using terminal::Button;
using terminal::MouseReport;
using namespace terminal::linux_console;

// A report as "P0 3,4" (press of button 0 at column 3, row 4), "R2 ...",
// "M3 ..." (motion; 3: no button).
std::string Text(const MouseReport& report) {
  const char kind = report.kind == MouseReport::Kind::kPress     ? 'P'
                    : report.kind == MouseReport::Kind::kRelease ? 'R'
                                                                 : 'M';
  // The number is the value of the Button enum. The cases use 0 for left, 1 for middle, 2 for
  // right and 3 for none.
  return std::string(1, kind) + std::to_string(static_cast<int>(report.button)) + " " +
         std::to_string(report.column) + "," + std::to_string(report.row);
}

std::string Reports(const std::vector<GpmEvent>& events) {
  // One object takes the whole sequence, because a report can depend on the events before it; a
  // new one per call keeps the cases apart.
  GpmEvents gpm;
  std::vector<MouseReport> reports;
  for (const GpmEvent& event : events) gpm.Append(event, reports);
  std::string text;
  for (const MouseReport& report : reports) text += (text.empty() ? "" : " ") + Text(report);
  return text;
}

// In a press the button mask names what is down by then, so the right button joining the left
// comes as both. In a release it names the button let go: after left goes up, the drag still
// reports the right one. Positions outside the screen are brought to its edge, 132,50 to 80,25 and
// 0,-3 to 1,1.
struct Case {
  const char* name;
  std::vector<GpmEvent> events;
  std::string reports;
};

// clang-format off
const Case CASES[] = {
    {"a move", {{kGpmMove, 0, 3, 4, 1, 0}}, "M3 3,4"},
    {"gpm's place as a client connects, then a move",
     {{kGpmMove, 0, 40, 12, 0, 0}, {kGpmMove, 0, 41, 12, 1, 0}}, "M3 41,12"},
    {"a left click", {{kGpmDown, kGpmButtonLeft, 3, 4}, {kGpmUp, kGpmButtonLeft, 3, 4}},
     "P0 3,4 R0 3,4"},
    {"a right click", {{kGpmDown, kGpmButtonRight, 80, 25}, {kGpmUp, kGpmButtonRight, 80, 25}},
     "P2 80,25 R2 80,25"},
    {"a drag", {{kGpmDown, kGpmButtonLeft, 1, 1}, {kGpmDrag, kGpmButtonLeft, 2, 1, 1, 0},
                {kGpmUp, kGpmButtonLeft, 2, 1}},
     "P0 1,1 M0 2,1 R0 2,1"},
    {"both buttons, the left let go first",
     {{kGpmDown, kGpmButtonLeft, 5, 5}, {kGpmDown, kGpmButtonLeft | kGpmButtonRight, 5, 5},
      {kGpmUp, kGpmButtonLeft, 5, 5}, {kGpmDrag, kGpmButtonRight, 6, 5, 1, 0},
      {kGpmUp, kGpmButtonRight, 6, 5}},
     "P0 5,5 P2 5,5 R0 5,5 M2 6,5 R2 6,5"},
    {"the middle button", {{kGpmDown, kGpmButtonMiddle, 2, 2}, {kGpmUp, kGpmButtonMiddle, 2, 2}},
     "P1 2,2 R1 2,2"},
    {"a console larger than the screen", {{kGpmMove, 0, 132, 50, 52, 25},
                                              {kGpmMove, 0, 0, -3, -132, -53}},
     "M3 80,25 M3 1,1"},
};
// clang-format on

TEST(GpmEvents, GiveTheDriversReports) {
  for (const Case& test : CASES) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(Reports(test.events), test.reports);
  }
}

TEST(Palette, SetsTheVgaColoursInTheConsolesNumbering) {
  const std::string bytes = VgaPaletteBytes();
  // An entry is ESC, "]P", one hex digit for the colour and six for its RGB value: 1 + 2 + 1 + 6 =
  // 10 bytes.
  EXPECT_EQ(bytes.size(), 16u * 10u);
  // The first four entries show the ANSI order: 1 is red and 3 is brown, where the PC order has
  // blue at 1.
  EXPECT_EQ(test_support::Escaped(bytes.substr(0, 40)),
            "\\x1b]P0000000\\x1b]P1aa0000\\x1b]P200aa00\\x1b]P3aa5500");
  // Byte 150 is 15 * 10, the start of the last entry, which is white.
  EXPECT_EQ(test_support::Escaped(bytes.substr(150)), "\\x1b]Pfffffff");
}

}  // namespace
