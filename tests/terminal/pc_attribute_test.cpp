// The PC attribute of a cell and the pointer drawn over it.
#include "terminal/pc_attribute.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using terminal::Cell;

TEST(PcAttribute, IsThePcsOwnNumbersWithoutBlink) {
  EXPECT_EQ(terminal::CellAttribute(Cell{'x', 7, 0}), 0x07);
  EXPECT_EQ(terminal::CellAttribute(Cell{'x', 15, 1}), 0x1f);
  EXPECT_EQ(terminal::CellAttribute(Cell{'x', 4, 14}), 0xe4) << "red on yellow, bright background";
  EXPECT_EQ(terminal::CellAttribute(Cell{'x', 16 + 12, 4}), 0x4c)
      << "blinking light red: light red";
}

TEST(PcAttribute, ThePointerInvertsAndDropsBrightnessAndBlink) {
  EXPECT_EQ(terminal::PointerAttribute(0x07), 0x70);
  EXPECT_EQ(terminal::PointerAttribute(0x1f), 0x60);
  EXPECT_EQ(terminal::PointerAttribute(0x70), 0x07);
  EXPECT_EQ(terminal::PointerAttribute(0xe4), 0x13);
}

TEST(WithPointerDrawn, KeepsTheCharacterAndInvertsTheLowColourBits) {
  struct Case {
    Cell cell;
    Cell pointer;
  };
  // clang-format off
  constexpr Case CASES[] = {
      {{'A', 7, 0}, {'A', 0, 7}},     // 07h -> 70h
      {{0xDB, 15, 1}, {0xDB, 0, 6}},  // 1Fh -> 60h, black on brown
      {{'b', 0, 7}, {'b', 7, 0}},     // 70h -> 07h
      {{'c', 31, 15}, {'c', 0, 0}},   // blinking white on white: brightness and blink dropped
      {{0x00, 20, 10}, {0x00, 3, 5}},
  };
  // clang-format on
  for (const Case& test : CASES) {
    SCOPED_TRACE("fg " + std::to_string(test.cell.fg) + " bg " + std::to_string(test.cell.bg));
    EXPECT_EQ(terminal::WithPointerDrawn(test.cell), test.pointer);
  }
}

}  // namespace
