// The one restore recipe, byte for byte.
#include "terminal/vt/control_sequences.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/escaped.h"

namespace {

using terminal::vt::CursorPlace;
using terminal::vt::EndPicture;
using test_support::Escaped;

struct RestoreCase {
  std::string name;
  bool mouse_reporting;
  EndPicture picture;
  std::optional<CursorPlace> cursor;
  std::string bytes;
};

void PrintTo(const RestoreCase& c, std::ostream* out) { *out << c.name; }

class Restore : public ::testing::TestWithParam<RestoreCase> {};

TEST_P(Restore, SendsTheseBytes) {
  const RestoreCase& c = GetParam();
  EXPECT_EQ(Escaped(terminal::vt::RestoreBytes(c.mouse_reporting, c.picture, c.cursor)),
            Escaped(c.bytes));
}

const std::string kOff = "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l";
const std::string kResetShown = "\x1b[0m\x1b[?25h";
const std::string kCell = "\x1b[7;21H\x1b[0;97;44mB";  // as the display makes it

INSTANTIATE_TEST_SUITE_P(
    Cases, Restore,
    ::testing::Values(
        RestoreCase{"Bare", false, {}, std::nullopt, kResetShown},
        RestoreCase{"MouseOffFirst", true, {}, std::nullopt, kOff + kResetShown},
        RestoreCase{"CursorPlaced", false, {}, CursorPlace{12, 80}, "\x1b[12;80H" + kResetShown},
        RestoreCase{"PointerCellBeforeTheCursor",
                    true,
                    {kCell, false},
                    CursorPlace{3, 1},
                    kOff + kCell + "\x1b[3;1H" + kResetShown},
        // The notice stands in the default colours: erased, and the cursor
        // stays at the start of its row wherever the program's stood.
        RestoreCase{"NoticeErased",
                    true,
                    {"", true},
                    CursorPlace{12, 30},
                    kOff + "\x1b[1;1H\x1b[2K" + kResetShown}),
    [](const auto& param_info) { return param_info.param.name; });

}  // namespace
