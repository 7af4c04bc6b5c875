// The presenter: colours, the pointer cell, and frames sent as differences
// to a small virtual terminal that checks every byte it is given.
#include "terminal/presenter.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/pc_attribute.h"
#include "tests/support/escaped.h"
#include "tests/support/virtual_terminal.h"

namespace {

using terminal::Cell;
using terminal::CellGrid;
using terminal::CellIndex;
using terminal::ColorMode;
using terminal::kCellCount;
using terminal::kColumns;
using terminal::PresenterState;
using test_support::ColorPicture;
using test_support::ColorText;
using test_support::Escaped;
using test_support::GlyphPicture;
using test_support::kNeverWritten;
using test_support::VirtualTerminal;
using test_support::VisibleColorPicture;
using test_support::VtCell;

// ---------------------------------------------------------------------------
// What the terminal must show for `frame` with the pointer over `pointer`.
CellGrid WithPointer(CellGrid frame, std::optional<int> pointer) {
  if (pointer && *pointer >= 0 && *pointer < kCellCount) {
    auto& cell = frame[static_cast<std::size_t>(*pointer)];
    cell = terminal::WithPointerDrawn(cell);
  }
  return frame;
}

// One byte fills one cell, and nothing is clipped: the caller has to keep the text within its row.
void Put(CellGrid& frame, int row, int column, std::string_view cp437, std::uint8_t fg,
         std::uint8_t bg) {
  for (const char ch : cp437) {
    const auto index = static_cast<std::size_t>(CellIndex(row, column++));
    frame[index] = {static_cast<std::uint8_t>(ch), fg, bg};
  }
}

// A menu screen: white on blue, a framed box, a highlighted line, a blinking
// word, the glyphs that need care (00h, 01h, 7Fh, 81h, FFh) and a character in
// the very last cell.
CellGrid MenuFrame() {
  CellGrid frame;
  // Every cell gets a value first, because the lines below set just a few of them.
  frame.fill(Cell{' ', 15, 1});
  // A hex escape takes in all hex digits that follow it, so in these literals each one is followed
  // by another escape, a space or the closing quote.
  Put(frame, 1, 1, "Hauptmen\x81", 14, 1);
  Put(frame, 5, 20, "\xC9\xCD\xCD\xCD\xCD\xBB", 15, 1);
  Put(frame, 6, 20, "\xBA Ja \xBA", 15, 1);
  // Overwrites the middle of the line just drawn, so it has to come after it. The spaces at
  // columns 21 and 24 stay white on blue.
  Put(frame, 6, 22, "Ja", 0, 7);
  Put(frame, 7, 20, "\xC8\xCD\xCD\xCD\xCD\xBC", 15, 1);
  // Foreground 28 is 16 + 12, blinking light red.
  Put(frame, 10, 5, "Achtung", 28, 4);
  // The length is given because the text begins with 00h, where a string_view made from the bare
  // literal would end.
  Put(frame, 12, 1, std::string_view("\x00\x01\x7F\xFF", 4), 7, 0);
  // A whole frame ends with this cell, so its colours and place are the starting point of the byte
  // strings in ONE_CELL_CASES. Changing it changes them.
  Put(frame, 25, 80, "X", 0, 3);
  return frame;
}

// ---------------------------------------------------------------------------

class Presenting : public ::testing::Test {
 protected:
  // Presents `frame`, gives the bytes to the virtual terminal and returns them.
  std::string Present(std::optional<int> pointer = std::nullopt) {
    std::string out;
    sent = terminal::PresentFrame(frame, pointer, mode, state, out);
    vt.Apply(out);
    return out;
  }
  // A first frame sent whole, then `frame` free for changes.
  void ShowFirstFrame(std::optional<int> pointer = std::nullopt) {
    Present(pointer);
    vt.moves = vt.color_changes = vt.glyphs = 0;
  }
  void ExpectTerminalShows(std::optional<int> pointer) {
    const CellGrid expected = WithPointer(frame, pointer);
    EXPECT_EQ(GlyphPicture(vt), GlyphPicture(expected));
    if (mode == ColorMode::kTrueColor) {
      EXPECT_EQ(VisibleColorPicture(vt), VisibleColorPicture(expected));
    } else {
      EXPECT_EQ(ColorPicture(vt), ColorPicture(expected));
    }
    EXPECT_TRUE(state.shown == expected) << "state.shown is not what the terminal shows";
    EXPECT_EQ(state.cursor_index, vt.CursorIndex());
  }
  void Set(int row, int column, Cell cell) {
    frame[static_cast<std::size_t>(CellIndex(row, column))] = cell;
  }

  // Declared before vt, which is initialised from it. A test that changes the mode has to build a
  // new vt and a new state as well.
  ColorMode mode = ColorMode::kIndexed16;
  CellGrid frame = MenuFrame();
  PresenterState state;
  VirtualTerminal vt{mode};
  bool sent = false;
};

TEST_F(Presenting, AnUnknownTerminalGetsEveryCellInBothColourModes) {
  for (const ColorMode each_mode : {ColorMode::kIndexed16, ColorMode::kTrueColor}) {
    SCOPED_TRACE(each_mode == ColorMode::kIndexed16 ? "indexed" : "truecolor");
    mode = each_mode;
    vt = VirtualTerminal(mode);
    state = PresenterState{};
    Present();
    EXPECT_TRUE(sent);
    // An exact count shows that no cell is left out, blanks included, and that none is sent twice.
    EXPECT_EQ(vt.glyphs, kCellCount);
    EXPECT_TRUE(state.shown_valid);
    ExpectTerminalShows(std::nullopt);
  }
}

TEST_F(Presenting, ForgettingWhatIsShownSendsEverythingAgain) {
  ShowFirstFrame();
  // These three fields together hold what the presenter knows: the cells, the cursor and the
  // colours in force.
  state.shown_valid = false;
  state.cursor_index = -1;
  state.sgr.reset();
  // The new terminal has no position and no colours, so output that still relied on the old ones
  // would fail in its checks.
  vt = VirtualTerminal(mode);
  Present();
  EXPECT_TRUE(sent);
  EXPECT_EQ(vt.glyphs, kCellCount);
  ExpectTerminalShows(std::nullopt);
}

TEST_F(Presenting, NothingChangedAppendsNothing) {
  const std::optional<int> POINTERS[] = {std::nullopt,  0, kColumns - 1, kColumns, CellIndex(6, 22),
                                         kCellCount - 1};
  for (const std::optional<int> pointer : POINTERS) {
    SCOPED_TRACE("pointer " + (pointer ? std::to_string(*pointer) : std::string("hidden")));
    state = PresenterState{};
    ShowFirstFrame(pointer);
    std::string out = "before";
    EXPECT_FALSE(terminal::PresentFrame(frame, pointer, mode, state, out));
    EXPECT_EQ(out, "before");
  }
}

struct OneCellCase {
  const char* name;
  int row;
  int column;
  Cell cell;
  std::string_view bytes;
};

// After the first frame the colours in force are those of the last cell (0 on 3)
// and the cursor stands at the pending wrap of row 25.
// clang-format off
constexpr OneCellCase ONE_CELL_CASES[] = {
    {"same colours as in force", 12, 40, {'Z', 0, 3}, "\x1b[12;40HZ"},
    {"new colours", 12, 40, {'Z', 15, 1}, "\x1b[12;40H\x1b[97;44mZ"},
    {"blinking, reversed is shorter", 3, 7, {'!', 20, 0}, "\x1b[3;7H\x1b[5;7;41m!"},
    {"only the colour differs", 1, 1, {'H', 0, 3}, "\x1b[1;1HH"},
    {"a glyph beyond ASCII", 2, 80, {0x84, 0, 3}, "\x1b[2;80H\xC3\xA4"},
    {"the last cell", 25, 80, {0xDB, 0, 3}, "\x1b[25;80H\xE2\x96\x88"},
    {"01h", 9, 9, {0x01, 0, 3}, "\x1b[9;9H\xE2\x98\xBA"},
};
// clang-format on

TEST_F(Presenting, OneChangedCellCostsAMoveAndMaybeColoursAndItsGlyph) {
  for (const OneCellCase& test : ONE_CELL_CASES) {
    SCOPED_TRACE(test.name);
    frame = MenuFrame();
    state = PresenterState{};
    vt = VirtualTerminal(mode);
    ShowFirstFrame();
    Set(test.row, test.column, test.cell);
    EXPECT_EQ(Escaped(Present()), Escaped(test.bytes));
    EXPECT_TRUE(sent);
    ExpectTerminalShows(std::nullopt);
  }
}

TEST_F(Presenting, CellsInARowFollowOneMoveButColumn80EndsTheRun) {
  ShowFirstFrame();
  Put(frame, 4, 78, "abc", 15, 1);  // 4;78 to 4;80
  // This cell comes right after 4;80 in the grid, yet it cannot join the run, as the cursor is
  // held at column 80.
  Set(5, 1, {'d', 15, 1});
  Present();
  EXPECT_EQ(vt.moves, 2) << "one for the run, one after the pending wrap of column 80";
  EXPECT_EQ(vt.glyphs, 4);
  ExpectTerminalShows(std::nullopt);
}

TEST_F(Presenting, AShortGapIsSentAgainInsteadOfAMove) {
  ShowFirstFrame();
  Set(3, 10, {'a', 15, 1});
  Set(3, 12, {'b', 15, 1});
  EXPECT_EQ(Escaped(Present()), Escaped("\x1b[3;10H\x1b[97;44ma b"));
  ExpectTerminalShows(std::nullopt);
}

TEST_F(Presenting, AGapInOtherColoursOrLongerThanAMoveGetsAMove) {
  ShowFirstFrame();
  Set(6, 21, {'a', 15, 1});  // (6,22) is black on light grey
  Set(6, 23, {'b', 15, 1});
  Set(8, 10, {'c', 15, 1});
  Set(8, 20, {'d', 15, 1});
  EXPECT_EQ(Escaped(Present()), Escaped("\x1b[6;21H\x1b[97;44ma\x1b[6;23Hb\x1b[8;10Hc\x1b[8;20Hd"));
  ExpectTerminalShows(std::nullopt);
}

TEST_F(Presenting, UnknownCursorAndColoursAreSentAgain) {
  ShowFirstFrame();
  Set(3, 10, {'a', 0, 3});
  Present();  // the cursor now stands on (3,11), colours 0 on 3
  state.cursor_index = -1;
  state.sgr.reset();
  Set(3, 11, {'b', 0, 3});
  EXPECT_EQ(Escaped(Present()), Escaped("\x1b[3;11H\x1b[0;30;46mb"));
  ExpectTerminalShows(std::nullopt);
}

TEST_F(Presenting, ThePointerInvertsItsCellAndLeavesItRestored) {
  ShowFirstFrame();
  const int start = CellIndex(6, 22);  // 'J' black on light grey
  Present(start);
  EXPECT_TRUE(sent);
  EXPECT_EQ(vt.glyphs, 1);
  ExpectTerminalShows(start);
  EXPECT_EQ(ColorText(vt.At(start).fg, vt.At(start).bg), "07");
  Present(CellIndex(10, 5));  // 'A' blinking light red on red
  ExpectTerminalShows(CellIndex(10, 5));
  EXPECT_EQ(ColorText(vt.At(start).fg, vt.At(start).bg), "70") << "restored";
  EXPECT_EQ(ColorText(vt.At(CellIndex(10, 5)).fg, vt.At(CellIndex(10, 5)).bg), "33");
  Present(std::nullopt);
  ExpectTerminalShows(std::nullopt);
}

TEST_F(Presenting, APointerOffTheScreenDrawsNothing) {
  ShowFirstFrame();
  for (const int outside : {-1, kCellCount, 100000}) {
    SCOPED_TRACE(outside);
    std::string out;
    EXPECT_FALSE(terminal::PresentFrame(frame, outside, mode, state, out));
    EXPECT_EQ(Escaped(out), "");
  }
}

TEST_F(Presenting, ATerminalOf24RowsNeverGetsRow25) {
  state.rows = 24;
  vt = VirtualTerminal(mode, 24);
  const int on_row_25 = CellIndex(25, 40);
  Present(on_row_25);
  EXPECT_EQ(vt.glyphs, kCellCount - kColumns);
  EXPECT_EQ(vt.At(CellIndex(25, 80)).glyph, kNeverWritten);
  Set(24, 1, {'a', 15, 1});
  Set(25, 1, {'b', 15, 1});
  EXPECT_EQ(Escaped(Present(on_row_25)), Escaped("\x1b[24;1Ha"));
  std::string out;
  Set(25, 2, {'c', 15, 1});
  EXPECT_FALSE(terminal::PresentFrame(frame, CellIndex(25, 3), mode, state, out));
  EXPECT_EQ(Escaped(out), "");
}

// Pointer steps over a screen that stays otherwise unchanged, in both modes.
// Without reverse video, two cells that each need both 24-bit colours cost
// at most twice "ESC [ 38;2;r;g;b;48;2;r;g;b m" (at most 40 bytes each), a
// move and two glyphs.
TEST_F(Presenting, APointerStepCostsFewBytes) {
  const int start = CellIndex(6, 23);
  for (const ColorMode each_mode : {ColorMode::kIndexed16, ColorMode::kTrueColor}) {
    mode = each_mode;
    vt = VirtualTerminal(mode);
    state = PresenterState{};
    ShowFirstFrame(start);
    for (const int step : {1, -1, kColumns, -kColumns, -2 * kColumns - 30}) {
      SCOPED_TRACE("step " + std::to_string(step));
      const int next = start + step;
      const std::size_t length = Present(next).size();
      EXPECT_LE(length, mode == ColorMode::kIndexed16 ? 64u : 96u);
      EXPECT_EQ(vt.glyphs, 2);
      ExpectTerminalShows(next);
      ShowFirstFrame(start);
    }
  }
}

// In 24-bit mode, over blank cells the pointer's step changes only the
// background, never by reverse video: the restored cell keeps the
// foreground in force, the pointer's cell after it is next to it.
TEST_F(Presenting, A24BitPointerStepOverBlankCellsSendsOnlyBackgrounds) {
  mode = ColorMode::kTrueColor;
  vt = VirtualTerminal(mode);
  frame.fill(Cell{' ', 7, 0});
  Put(frame, 8, 16, "480", 7, 0);
  const int start = CellIndex(20, 40);
  ShowFirstFrame(start);
  Put(frame, 8, 16, "488", 7, 0);
  EXPECT_EQ(Escaped(Present(start + 1)), Escaped("\x1b[8;18H8\x1b[20;40H \x1b[48;2;170;170;170m "));
  ExpectTerminalShows(start + 1);
  Put(frame, 8, 16, "480", 7, 0);
  EXPECT_EQ(Escaped(Present(start)),
            Escaped("\x1b[8;18H\x1b[48;2;0;0;0m0\x1b[20;40H\x1b[48;2;170;170;170m "
                    "\x1b[48;2;0;0;0m "));
  ExpectTerminalShows(start);
}

// Random changes of all kinds, pointer anywhere or hidden, in both modes: the
// terminal always ends up showing the frame, and only changes are sent.
TEST_F(Presenting, RandomChangesAlwaysLeaveTheFrameShown) {
  std::mt19937 random(437);
  auto below = [&random](int limit) {
    return static_cast<int>(random() % static_cast<unsigned>(limit));
  };
  for (const ColorMode each_mode : {ColorMode::kIndexed16, ColorMode::kTrueColor}) {
    mode = each_mode;
    vt = VirtualTerminal(mode);
    state = PresenterState{};
    std::optional<int> pointer;
    for (int round = 0; round < 150 && !HasFailure(); ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      const CellGrid before = WithPointer(frame, pointer);
      for (int change = below(4) == 0 ? 0 : below(40); change > 0; --change) {
        frame[static_cast<std::size_t>(below(kCellCount))] = {static_cast<std::uint8_t>(below(256)),
                                                              static_cast<std::uint8_t>(below(32)),
                                                              static_cast<std::uint8_t>(below(16))};
      }
      if (below(3) == 0) {
        pointer = below(5) == 0 ? std::nullopt : std::optional<int>(below(kCellCount));
      }
      vt.glyphs = 0;
      Present(pointer);
      EXPECT_EQ(sent, !(WithPointer(frame, pointer) == before) || round == 0);
      ExpectTerminalShows(pointer);
    }
  }
}

// ---------------------------------------------------------------------------

TEST(ColorModeFromEnvironment, TrueColourFromColortermButNeverUnderGnuScreen) {
  struct Case {
    terminal::ColorEnvironment environment;
    ColorMode mode;
  };
  constexpr ColorMode k16 = ColorMode::kIndexed16;
  constexpr ColorMode k24 = ColorMode::kTrueColor;
  constexpr const char* kSty = "4711.pts-3.host";
  constexpr const char* kTmux = "/tmp/tmux-1000/default,4712,0";
  // clang-format off
  constexpr Case CASES[] = {
      // COLORTERM alone: only "truecolor" and "24bit" mean 24-bit colours.
      {{nullptr}, k16},    {{""}, k16},          {{"truecolor"}, k24}, {{"24bit"}, k24},
      {{"yes"}, k16},      {{"truecolour"}, k16}, {{"24bits"}, k16},   {{"256color"}, k16},
      // GNU screen (TERM screen*, STY set, TMUX unset): the 16 colours.
      {{"truecolor", "screen", kSty}, k16},
      {{"24bit", "screen.xterm-256color", kSty}, k16},
      {{"truecolor", "screen-256color", ""}, k16},
      {{"256color", "screen", kSty}, k16},
      // tmux sets TERM=screen* too, and TMUX: it keeps 24-bit colours.
      {{"truecolor", "screen-256color", nullptr, kTmux}, k24},
      {{"truecolor", "screen", kSty, kTmux}, k24},   // tmux started inside GNU screen
      // Not GNU screen: a screen TERM without STY, STY with another TERM.
      {{"truecolor", "screen", nullptr}, k24},     {{"truecolor", "xterm-256color", kSty}, k24},
      {{"truecolor", "tmux-256color", kSty}, k24}, {{"truecolor", nullptr, kSty}, k24},
      {{"truecolor", "xscreen", kSty}, k24},
  };
  // clang-format on
  for (const Case& test : CASES) {
    const auto shown = [](const char* value) {
      return value ? "\"" + std::string(value) + "\"" : std::string("unset");
    };
    SCOPED_TRACE("COLORTERM " + shown(test.environment.colorterm) + ", TERM " +
                 shown(test.environment.term) + ", STY " + shown(test.environment.sty) + ", TMUX " +
                 shown(test.environment.tmux));
    EXPECT_EQ(terminal::ColorModeFromEnvironment(test.environment), test.mode);
  }
}

}  // namespace
