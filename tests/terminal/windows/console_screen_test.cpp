// The grid as console cells: code page 437 glyphs, PC attributes, the
// pointer, and only the changed cells in as few rectangles as they need.
#include "terminal/windows/console_screen.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using terminal::Cell;
using terminal::CellGrid;
using terminal::CellIndex;
namespace win = terminal::windows;

TEST(ConsoleCells, GlyphsAreTheProgramsOwnTable) {
  EXPECT_EQ(win::GlyphUnit(0x00), u' ');
  EXPECT_EQ(win::GlyphUnit(0x01), u'☺');
  EXPECT_EQ(win::GlyphUnit(0x1f), u'▼');
  EXPECT_EQ(win::GlyphUnit(0x41), u'A');
  EXPECT_EQ(win::GlyphUnit(0x7f), u'⌂');
  EXPECT_EQ(win::GlyphUnit(0x84), u'ä');
  EXPECT_EQ(win::GlyphUnit(0xdb), u'█');
  EXPECT_EQ(win::GlyphUnit(0xff), u'\u00a0');
}

// Grid, pointer and screen last for the whole test, so each frame is compared with what the calls
// before it left behind.
class ConsoleScreen : public ::testing::Test {
 protected:
  // Runs one frame and returns its rectangles. Taking a frame also records it as shown, so a bare
  // call to this sets the baseline for the changes that follow.
  std::vector<win::CellRect> Areas(int columns = 80, int rows = 25) {
    std::vector<win::CellRect> areas;
    for (const auto& write : screen.Frame(grid, pointer, columns, rows)) {
      areas.push_back(write.area);
      // Edges are inclusive, and a write carries its whole rectangle, unchanged cells too.
      EXPECT_EQ(write.cells.size(),
                static_cast<std::size_t>(write.area.Width() * write.area.Height()));
    }
    return areas;
  }
  void Put(int row, int column, Cell cell) {
    grid[static_cast<std::size_t>(CellIndex(row, column))] = cell;
  }
  win::ConsoleScreen screen;
  CellGrid grid{};
  std::optional<int> pointer;
};

TEST_F(ConsoleScreen, TheFirstFrameIsOneWriteOfEveryCellAndThenNothingChanges) {
  EXPECT_EQ(Areas(), (std::vector<win::CellRect>{{0, 0, 79, 24}}));
  EXPECT_TRUE(Areas().empty());
  // The grid is untouched, yet the next frame must be complete again.
  screen.Forget();
  EXPECT_EQ(Areas(), (std::vector<win::CellRect>{{0, 0, 79, 24}}));
}

TEST_F(ConsoleScreen, ChangedCellsOnNeighbouringRowsShareARectangle) {
  Areas();
  Put(3, 10, Cell{'a', 7, 1});
  Put(4, 20, Cell{'b', 7, 1});
  Put(10, 5, Cell{'c', 7, 1});
  // Rows and columns count from 1, rectangles from 0 as left, top, right, bottom: (3,10) and
  // (4,20) become 9,2 to 19,3, while (10,5) stays alone at 4,9.
  EXPECT_EQ(Areas(), (std::vector<win::CellRect>{{9, 2, 19, 3}, {4, 9, 4, 9}}));
  // Background 1 in the high half, foreground 7 in the low one.
  EXPECT_EQ(screen.Shown(CellIndex(4, 20)), (win::ConsoleCell{u'b', 0x17}));
}

TEST_F(ConsoleScreen, WritingWhatACellShowsIsNoChange) {
  Areas();
  // An untouched cell already shows as a blank with attribute 0x07.
  Put(5, 5, Cell{' ', 7, 0});
  EXPECT_TRUE(Areas().empty());
}

TEST_F(ConsoleScreen, ThePointerIsDrawnOverItsCellAndItsMoveWritesBothCells) {
  Put(13, 41, Cell{'M', 15, 1});
  Areas();
  pointer = CellIndex(13, 41);
  EXPECT_EQ(Areas(), (std::vector<win::CellRect>{{40, 12, 40, 12}}));
  // White on blue, 0x1f, turns into 0x60 under the pointer.
  EXPECT_EQ(screen.Shown(CellIndex(13, 41)), (win::ConsoleCell{u'M', 0x60}));
  pointer = CellIndex(13, 42);
  EXPECT_EQ(Areas(), (std::vector<win::CellRect>{{40, 12, 41, 12}})) << "one write for one move";
  EXPECT_EQ(screen.Shown(CellIndex(13, 41)), (win::ConsoleCell{u'M', 0x1f}));
  EXPECT_EQ(screen.Shown(CellIndex(13, 42)), (win::ConsoleCell{u' ', 0x70}));
}

TEST_F(ConsoleScreen, OnlyWhatTheWindowShowsIsWritten) {
  EXPECT_EQ(Areas(80, 24), (std::vector<win::CellRect>{{0, 0, 79, 23}})) << "never row 25";
  // Row 25 is index 24, below the last visible index 23.
  Put(25, 1, Cell{'z', 7, 0});
  EXPECT_TRUE(Areas(80, 24).empty());
}

}  // namespace
