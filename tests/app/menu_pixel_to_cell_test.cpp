#include <gtest/gtest.h>

#include <cstdint>

#include "app/mausmenu.h"

namespace {

// The integer reading of the conversion: q = p + 8, d = q div 8 (floor),
// r = q - 8d; the cell is d for r < 4, d + 1 for r > 4, the even one of the
// two for r = 4.
int IntegerCell(int p) {
  const int q = p + 8;
  const int d = q >= 0 ? q / 8 : -((-q + 7) / 8);
  const int r = q - 8 * d;
  if (r < 4) return d;
  if (r > 4) return d + 1;
  return d % 2 == 0 ? d : d + 1;
}

TEST(PixelToCell, AgreesWithTheIntegerRuleForEverySixteenBitInput) {
  for (int p = -32768; p <= 32767; ++p) {
    ASSERT_EQ(app::PixelToCell(static_cast<std::int16_t>(p)), IntegerCell(p)) << "p = " << p;
  }
}

TEST(PixelToCell, WorkedValuesAtTheEdgesOfTheActiveArea) {
  struct Range {
    int first, last, cell;
  };
  const Range ranges[] = {{4, 12, 2},  {13, 19, 3}, {20, 28, 4},    {29, 35, 5},    {36, 44, 6},
                          {45, 51, 7}, {52, 60, 8}, {148, 156, 20}, {157, 163, 21}, {164, 172, 22}};
  for (const Range& range : ranges) {
    for (int p = range.first; p <= range.last; ++p) {
      EXPECT_EQ(app::PixelToCell(static_cast<std::int16_t>(p)), range.cell) << "p = " << p;
    }
  }
}

TEST(PixelToCell, GridPositionsGiveTheCellUnderThePointer) {
  for (int cell = 1; cell <= 80; ++cell) {
    EXPECT_EQ(app::PixelToCell(static_cast<std::int16_t>(8 * (cell - 1))), cell) << "cell " << cell;
  }
}

}  // namespace
