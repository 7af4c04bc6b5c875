// Console mouse records as the driver's reports: the buttons follow
// dwButtonState, the position is the cell from the grid's origin.
#include "terminal/windows/mouse_records.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using terminal::Button;
using terminal::MouseReport;
using Kind = terminal::MouseReport::Kind;
namespace win = terminal::windows;

// x and y are buffer cells counted from 0, whereas the reports count from 1.
win::MouseRecord At(int x, int y, std::uint32_t buttons, std::uint32_t flags = 0) {
  return {x, y, buttons, 0, flags};
}

MouseReport Report(Kind kind, Button button, int column, int row) {
  MouseReport report;
  report.kind = kind;
  report.button = button;
  report.column = column;
  report.row = row;
  return report;
}

class MouseRecords : public ::testing::Test {
 protected:
  // Each call starts an empty list, so it returns the reports of this record alone. The button
  // state lives in records and carries over from call to call, which the tests build on.
  std::vector<MouseReport> Take(const win::MouseRecord& record) {
    std::vector<MouseReport> reports;
    records.Append(record, origin_x, origin_y, reports);
    return reports;
  }
  win::MouseRecords records;
  int origin_x = 0;
  int origin_y = 0;
};

TEST_F(MouseRecords, AHeldClickIsAPressMotionNamingTheButtonAndARelease) {
  // Cell 4, 2 with the origin at 0, 0 is column 5, row 3.
  EXPECT_EQ(Take(At(4, 2, 0)), std::vector{Report(Kind::kMotion, Button::kNone, 5, 3)});
  EXPECT_EQ(Take(At(4, 2, win::kLeftButton)),
            std::vector{Report(Kind::kPress, Button::kLeft, 5, 3)});
  EXPECT_EQ(Take(At(5, 2, win::kLeftButton)),
            std::vector{Report(Kind::kMotion, Button::kLeft, 6, 3)})
      << "motion naming a held button only moves the pointer";
  EXPECT_EQ(Take(At(5, 2, 0)), std::vector{Report(Kind::kRelease, Button::kLeft, 6, 3)});
}

TEST_F(MouseRecords, EveryButtonThatChangedInOneRecordIsReported) {
  Take(At(0, 0, win::kLeftButton));
  // Left went up while right and middle went down, all in one record. The reports come in the
  // fixed order left, right, middle.
  EXPECT_EQ(Take(At(0, 0, win::kRightButton | win::kMiddleButton)),
            (std::vector{Report(Kind::kRelease, Button::kLeft, 1, 1),
                         Report(Kind::kPress, Button::kRight, 1, 1),
                         Report(Kind::kPress, Button::kMiddle, 1, 1)}));
}

TEST_F(MouseRecords, AReleaseThatNeverCameIsTakenFromTheNextRecord) {
  Take(At(10, 10, win::kLeftButton));
  // The button went up outside the window: the next record says so.
  EXPECT_EQ(Take(At(12, 10, 0)), std::vector{Report(Kind::kRelease, Button::kLeft, 13, 11)});
}

TEST_F(MouseRecords, WheelRecordsGiveNothing) {
  // For a wheel record the high word of the button state is the wheel's movement, here 0x78, and
  // must not be read as buttons.
  EXPECT_TRUE(Take(At(3, 3, 0x00780000, win::kMouseWheeled)).empty());
  EXPECT_TRUE(Take(At(3, 3, 0, win::kMouseHWheeled)).empty());
}

TEST_F(MouseRecords, TheCellIsCountedFromTheGridsOriginAndClampedToIt) {
  origin_x = 10;
  origin_y = 100;
  EXPECT_EQ(Take(At(10, 100, 0))[0], Report(Kind::kMotion, Button::kNone, 1, 1));
  // 5 - 10 + 1 = -4 and 90 - 100 + 1 = -9 both become 1.
  EXPECT_EQ(Take(At(5, 90, 0))[0], Report(Kind::kMotion, Button::kNone, 1, 1));
  EXPECT_EQ(Take(At(10 + 79, 100 + 24, 0))[0], Report(Kind::kMotion, Button::kNone, 80, 25));
  // 200 - 10 + 1 = 191 becomes 80, and 180 - 100 + 1 = 81 becomes 25.
  EXPECT_EQ(Take(At(200, 180, 0))[0], Report(Kind::kMotion, Button::kNone, 80, 25));
}

TEST_F(MouseRecords, AfterAResetAButtonStillHeldIsPressedAnew) {
  Take(At(0, 0, win::kLeftButton));
  records.Reset();  // the driver was reset: every button up
  // Without the reset the button would count as held already, and this record would give a motion
  // instead.
  EXPECT_EQ(Take(At(0, 0, win::kLeftButton)),
            std::vector{Report(Kind::kPress, Button::kLeft, 1, 1)});
}

}  // namespace
