/*
 * Checks the mouse calls from the caller's side: the bytes of the built routine, then what reaches
 * the driver and what comes back through CallMouseDriver and the operations built on it. The
 * routine image and the installed driver are global to the process, so the fixture builds the
 * image and installs its own driver before each test. A test sets the scripted answer first, makes
 * its calls, and then compares the recorded registers and the caller's variables.
 */
#include "mouse/mouse_access.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mouse {
namespace {

using Registers = std::array<std::int16_t, 4>;  // AX, BX, CX, DX

std::string Hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (const char byte : bytes) {
    // Without the cast a byte such as E5h could be negative where char is signed, and the shift
    // would give an index outside kDigits.
    const auto value = static_cast<unsigned char>(byte);
    if (!text.empty()) text += ' ';
    text += kDigits[value >> 4];
    text += kDigits[value & 15];
  }
  return text;
}

// A driver that records the registers of every call and answers with the
// scripted registers (or, with none scripted, changes nothing).
class ScriptedDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildMouseRoutine();
    SetMouseDriver([this](std::int16_t& ax, std::int16_t& bx, std::int16_t& cx, std::int16_t& dx) {
      received.push_back({ax, bx, cx, dx});
      if (answer) {
        ax = (*answer)[0];
        bx = (*answer)[1];
        cx = (*answer)[2];
        dx = (*answer)[3];
      }
    });
  }
  // The installed driver holds a pointer to this fixture, so it must be gone before the fixture is
  // destroyed.
  void TearDown() override { SetMouseDriver(nullptr); }

  std::vector<Registers> received;
  // Read at each call, not at installation, so a test can change it between calls.
  std::optional<Registers> answer;
};

TEST(BuildMouseRoutine, BuildsTheListedImageFromTheTable) {
  BuildMouseRoutine();
  // The last three bytes are a far return that also releases 8 bytes, the four two-byte
  // references; the count is stored low byte first, hence 08 00.
  EXPECT_EQ(Hex(routine_image),
            "55 89 E5 8B 5E 0C 8B 07 50 8B 5E 0A 8B 07 50 8B 5E 08 8B 0F 8B 5E 06 8B 17 5B 58 "
            "1E 07 CD 33 53 8B 5E 0C 89 07 58 8B 5E 0A 89 07 8B 5E 08 89 0F 8B 5E 06 89 17 5D "
            "CA 08 00");
  ASSERT_EQ(routine_image.size(), 57u);
  EXPECT_EQ(routine_image[16], '\x5E') << "byte 17, the first item of line 2";
  // The image holds zero bytes, so its length must come from the string's size and not from a
  // terminator.
  EXPECT_EQ(routine_image[56], '\x00') << "the last byte counts";
  EXPECT_EQ(routine_image.find(' '), std::string::npos);
}

TEST(BuildMouseRoutine, SecondBuildLeavesTheImageAsBuilt) {
  BuildMouseRoutine();
  const std::string first = routine_image;
  BuildMouseRoutine();
  EXPECT_EQ(routine_image, first);
}

TEST_F(ScriptedDriver, WritesAllFourBackWhenTheDriverChangesNone) {
  std::int16_t ax = 11, bx = -22, cx = 333, dx = -4444;
  CallMouseDriver(ax, bx, cx, dx);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0], (Registers{11, -22, 333, -4444}));
  EXPECT_EQ((Registers{ax, bx, cx, dx}), (Registers{11, -22, 333, -4444}));
}

TEST_F(ScriptedDriver, WritesBackWhatTheDriverLeaves) {
  answer = Registers{-1, 7, 632, 192};
  std::int16_t ax = 3, bx = 0, cx = 0, dx = 0;
  CallMouseDriver(ax, bx, cx, dx);
  EXPECT_EQ((Registers{ax, bx, cx, dx}), (Registers{-1, 7, 632, 192}));
}

TEST_F(ScriptedDriver, NoDriverLeavesTheValuesAndResetFindsNoMouse) {
  // Takes out the driver SetUp installed; the routine itself stays built.
  SetMouseDriver(nullptr);
  std::int16_t ax = 1, bx = 2, cx = 3, dx = 4;
  CallMouseDriver(ax, bx, cx, dx);
  EXPECT_EQ((Registers{ax, bx, cx, dx}), (Registers{1, 2, 3, 4}));
  EXPECT_EQ(ResetMouse(), 0);
}

TEST_F(ScriptedDriver, NoCallReachesTheDriverBeforeTheRoutineIsBuilt) {
  const std::string built = routine_image;
  routine_image.clear();
  // These values differ from the ones passed in, so a call that did reach the driver would show in
  // the variables too.
  answer = Registers{-1, 2, 0, 0};
  std::int16_t ax = 1, bx = 2, cx = 3, dx = 4;
  CallMouseDriver(ax, bx, cx, dx);
  // Put back before the checks, since the image outlives this test.
  routine_image = built;
  EXPECT_TRUE(received.empty());
  EXPECT_EQ((Registers{ax, bx, cx, dx}), (Registers{1, 2, 3, 4}));
}

TEST_F(ScriptedDriver, EachOperationPassesItsFunctionAndZeros) {
  answer = Registers{9, 9, 9, 9};  // nothing returned may leak into a later call
  ResetMouse();
  ShowPointer();
  HidePointer();
  std::int16_t left = 0, right = 0, x = 0, y = 0;
  // Read twice: the 9s from the first call must not turn up in the registers of the second.
  ReadMouse(left, right, x, y);
  ReadMouse(left, right, x, y);
  // clang-format off
  const std::vector<Registers> expected = {
      {0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}, {3, 0, 0, 0}};
  EXPECT_EQ(received, expected);
}

TEST_F(ScriptedDriver, ResetMouseReturnsTheAxThatCameBack) {
  // The AX value is handed on as it is, not reduced to found or not found: 5 comes back as 5.
  for (const std::int16_t returned_ax : {std::int16_t{-1}, std::int16_t{0}, std::int16_t{5}}) {
    answer = Registers{returned_ax, 2, 0, 0};
    EXPECT_EQ(ResetMouse(), returned_ax);
  }
  // clang-format on
}

TEST_F(ScriptedDriver, ReadMouseTakesButtonsFromBxBitsZeroAndOne) {
  struct Case {
    std::int16_t bx;
    std::int16_t left, right;
  };
  // A pressed button reads as -1, a released one as 0. BX 2 has only bit 1 set, which gives left 0
  // and right -1; 4 and -4 have both low bits clear, so the higher bits and the sign count for
  // nothing.
  const Case cases[] = {{3, -1, -1}, {2, 0, -1}, {1, -1, 0}, {4, 0, 0}, {-4, 0, 0}, {0, 0, 0}};
  for (const Case& c : cases) {
    answer = Registers{123, c.bx, 632, 192};
    // The 7s are none of the expected results, so a variable left unwritten would be noticed.
    std::int16_t left = 7, right = 7, x = 7, y = 7;
    ReadMouse(left, right, x, y);
    EXPECT_EQ((Registers{left, right, x, y}), (Registers{c.left, c.right, 632, 192}))
        << "BX = " << c.bx;
  }
}

TEST_F(ScriptedDriver, MovePointerPassesXAndYAndLeavesTheCallersValues) {
  // The driver answers 1 and 2 in CX and DX, where the position was passed; x and y must still be
  // 100 and 48 afterwards.
  answer = Registers{0, 0, 1, 2};
  std::int16_t x = 100, y = 48;
  MovePointer(x, y);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0], (Registers{4, 0, 100, 48}));
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 48);
}

}  // namespace
}  // namespace mouse
