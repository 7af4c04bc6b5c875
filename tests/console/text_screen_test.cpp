/*
 * Prints to the shared text_screen and reads its cells, cursor and version back. Small helpers
 * turn a row's text, a row's colours and the cursor into short strings, so that expected results
 * stand as plain text. Rows and columns count from 1, and column 81 stands for a full row whose
 * wrap is still to come. The screen outlives a test, so tests that look at it reset it first,
 * through the fixture or by themselves. The version steps share one screen, so their order
 * matters.
 */
#include "console/text_screen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/color_runs.h"
#include "tests/support/program_run.h"

namespace console {
namespace {

// Returns a reference into the live screen, so later printing shows through it; take a copy to
// keep an old value.
const terminal::Cell& CellAt(int row, int column) {
  return text_screen.cells[static_cast<std::size_t>(terminal::CellIndex(row, column))];
}

// A row's characters with trailing blanks dropped, so a failure shows the text.
std::string RowText(int row) {
  std::string text;
  for (int column = 1; column <= terminal::kColumns; ++column)
    text += static_cast<char>(CellAt(row, column).ch);
  // In a blank row nothing is found: npos + 1 wraps to 0 and the result is the empty string.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// A row's colours as runs (color_runs.h): "07x10 1Fx70".
std::string RowColors(int row) {
  // One entry per cell, so the run lengths of a row add up to 80. The background digit comes
  // first: 1F is 15 on 1.
  std::vector<std::string> cells;
  for (int column = 1; column <= terminal::kColumns; ++column)
    cells.push_back(test_support::AttributeText(CellAt(row, column).fg, CellAt(row, column).bg));
  return test_support::Runs(cells);
}

std::string Cursor() {
  return std::to_string(text_screen.row) + "," + std::to_string(text_screen.column);
}

std::string Blanks(int count) { return std::string(static_cast<std::size_t>(count), ' '); }

// Moves the cursor to `row` and `column`, which may be 81 (wrap pending):
// column 80 is rewritten with what it holds, so no cell changes.
void MoveTo(int row, int column) {
  if (column <= terminal::kColumns) {
    Locate(row, column);
    return;
  }
  // Locate reports column 81 as a fault, so a pending wrap is reached by printing into column 80.
  Locate(row, terminal::kColumns);
  const terminal::Cell held = CellAt(row, terminal::kColumns);
  // The held colours stay current afterwards; a caller that wants others must set them after this
  // call.
  SetColors(held.fg, held.bg);
  PrintText(std::string(1, static_cast<char>(held.ch)), PrintEnd::Stay);
}

void PrintAt(int row, int column, std::string_view text, PrintEnd end) {
  Locate(row, column);
  PrintText(text, end);
}

const char* EndName(PrintEnd end) {
  switch (end) {
    case PrintEnd::Newline: return "Newline";
    case PrintEnd::Stay: return "Stay";
    case PrintEnd::NextZone: return "NextZone";
  }
  return "?";
}

class FreshTextScreen : public ::testing::Test {
 protected:
  void SetUp() override { ResetTextScreen(); }

  // Rows 1-25 hold "row 1" ... "row 25" in 7 on 0.
  static void LabelRows() {
    for (int row = 1; row <= terminal::kRows; ++row) {
      Locate(row, 1);
      // Stay matters on row 25: a Newline there would scroll the labels above it.
      PrintText("row " + std::to_string(row), PrintEnd::Stay);
    }
  }
};

struct PrintCase {
  int start_column;  // on row 1; 81 means a wrap is pending
  std::string text;
  PrintEnd end;
  std::string row1, row2;
  std::string cursor;
};

// An item that does not fit in the rest of the row moves to the next row whole: from column 75 six
// characters end on column 80, while seven start on row 2 and leave row 1 as it was. An item
// longer than a row is split: 83 characters from column 1 give 80 and 3, with the cursor on 2,4. A
// Newline with a wrap pending moves down one row, not two.
TEST_F(FreshTextScreen, PrintTextFitsWrapsAndEnds) {
  const std::string eighty(80, 'a');
  // clang-format off
  const std::vector<PrintCase> cases = {
      {75, "ABCDEF", PrintEnd::Stay, Blanks(74) + "ABCDEF", "", "1,81"},
      {75, "ABCDEFG", PrintEnd::Stay, Blanks(79) + "a", "ABCDEFG", "2,8"},
      {75, "ABCDEF", PrintEnd::Newline, Blanks(74) + "ABCDEF", "", "2,1"},
      {1, eighty, PrintEnd::Newline, eighty, "", "2,1"},
      {1, eighty + "bcd", PrintEnd::Stay, eighty, "bcd", "2,4"},
      {5, "hi", PrintEnd::Stay, "    hi" + Blanks(73) + "a", "", "1,7"},
      {10, "", PrintEnd::Newline, Blanks(79) + "a", "", "2,1"},
      {81, "", PrintEnd::Stay, Blanks(79) + "a", "", "1,81"},
      {81, "", PrintEnd::Newline, Blanks(79) + "a", "", "2,1"},
      {81, "x", PrintEnd::Stay, Blanks(79) + "a", "x", "2,2"},
  };
  // clang-format on
  for (const PrintCase& c : cases) {
    SCOPED_TRACE("PrintText(\"" + c.text + "\", " + EndName(c.end) + ") from column " +
                 std::to_string(c.start_column));
    ResetTextScreen();
    Locate(1, 80);
    PrintText("a", PrintEnd::Stay);  // row 1 ends in a mark; the cursor is left on column 81
    // Column 81 needs no move, as the mark has just left the cursor there.
    if (c.start_column <= 80) Locate(1, c.start_column);
    PrintText(c.text, c.end);
    EXPECT_EQ(RowText(1), c.row1);
    EXPECT_EQ(RowText(2), c.row2);
    EXPECT_EQ(Cursor(), c.cursor);
  }
}

TEST_F(FreshTextScreen, NumberCountsItsTrailingBlankWhenFitting) {
  Locate(1, 76);
  PrintNumber(632, PrintEnd::Stay);  // " 632 " fits in columns 76-80
  EXPECT_EQ(RowText(1), Blanks(76) + "632");
  EXPECT_EQ(Cursor(), "1,81");

  // The sign blank and digits alone would fit in columns 77-80; the trailing blank makes the
  // number move whole to row 4, where five cells leave the cursor on column 6.
  Locate(3, 77);
  PrintNumber(632, PrintEnd::Stay);  // five cells, four left
  EXPECT_EQ(RowText(3), "");
  EXPECT_EQ(RowText(4), " 632");
  EXPECT_EQ(Cursor(), "4,6");
}

TEST_F(FreshTextScreen, PrintTextWritesCurrentColoursAndTouchesNothingElse) {
  PrintText("abcdefghij", PrintEnd::Stay);
  SetColors(15, 1);
  EXPECT_EQ(RowColors(1), "07x80") << "SetColors recolours nothing already shown";
  Locate(1, 3);
  PrintText("XYZ", PrintEnd::Stay);
  EXPECT_EQ(RowText(1), "abXYZfghij");
  EXPECT_EQ(RowColors(1), "07x2 1Fx3 07x75");
}

TEST_F(FreshTextScreen, PrintTextWritesBytesAbove127Unchanged) {
  // The hex escape ends at 84 because h is no hex digit; a letter from a to f there would be taken
  // into it.
  PrintText("W\x84hle", PrintEnd::Stay);
  // A byte widened as a signed char would be -124 here and fail the comparison.
  EXPECT_EQ(CellAt(1, 2).ch, 0x84);
}

struct ZoneCase {
  int start_column;
  std::string row1;  // row 1 was all 'x' before
  std::string colors;
  std::string cursor;
};

// Zones start at columns 1, 15, 29, 43 and 57. The cells skipped are overwritten with blanks in
// the current colours: from column 43 these are 43-56, a run of 14. The last zone runs to column
// 80, so from 57 on nothing is blanked and the cursor goes to row 2, also from a pending wrap.
TEST_F(FreshTextScreen, NextZoneBlanksToTheNextZoneOrStartsANewRow) {
  const auto xs = [](int count) { return std::string(static_cast<std::size_t>(count), 'x'); };
  // clang-format off
  const std::vector<ZoneCase> cases = {
      {1, Blanks(14) + xs(66), "1Fx14 07x66", "1,15"},
      {14, xs(13) + " " + xs(66), "07x13 1Fx1 07x66", "1,15"},
      {15, xs(14) + Blanks(14) + xs(52), "07x14 1Fx14 07x52", "1,29"},
      {43, xs(42) + Blanks(14) + xs(24), "07x42 1Fx14 07x24", "1,57"},
      {56, xs(55) + " " + xs(24), "07x55 1Fx1 07x24", "1,57"},
      {57, xs(80), "07x80", "2,1"},
      {80, xs(80), "07x80", "2,1"},
      {81, xs(80), "07x80", "2,1"},
  };
  // clang-format on
  for (const ZoneCase& c : cases) {
    SCOPED_TRACE("NextZone from column " + std::to_string(c.start_column));
    ResetTextScreen();
    PrintText(xs(80), PrintEnd::Stay);
    MoveTo(1, c.start_column);
    // Set after MoveTo, which changes the current colours when it goes to column 81.
    SetColors(15, 1);
    PrintText("", PrintEnd::NextZone);
    EXPECT_EQ(RowText(1), c.row1);
    EXPECT_EQ(RowColors(1), c.colors);
    EXPECT_EQ(RowText(2), "");
    EXPECT_EQ(Cursor(), c.cursor);
  }
}

// The first item ends on column 6 and the blanks run to 14; "-1 " takes 15-17 and the blanks run
// to 28; the last item takes 29-35, which leaves the cursor on 36.
TEST_F(FreshTextScreen, NextZoneAfterAnItemGoesOnFromWhereItEnded) {
  PrintText("Links:", PrintEnd::NextZone);
  PrintNumber(-1, PrintEnd::NextZone);
  PrintText("Rechts:", PrintEnd::Stay);
  EXPECT_EQ(RowText(1), "Links:        -1            Rechts:");
  EXPECT_EQ(Cursor(), "1,36");
}

// Rows 2-24 move up one with their colours and row 25 stays in place. The colours are changed
// after labelling, so the new row can be told from the moved ones.
TEST_F(FreshTextScreen, NewlineFromRow24ScrollsRows1To24Only) {
  LabelRows();
  Locate(24, 1);
  SetColors(15, 1);
  PrintText("", PrintEnd::Newline);
  EXPECT_EQ(RowText(1), "row 2");
  EXPECT_EQ(RowText(23), "row 24");
  EXPECT_EQ(RowText(24), "");
  EXPECT_EQ(RowColors(24), "1Fx80") << "the new row is blank in the current colours";
  EXPECT_EQ(RowColors(23), "07x80");
  EXPECT_EQ(RowText(25), "row 25");
  EXPECT_EQ(Cursor(), "24,1");
}

TEST_F(FreshTextScreen, NewlineFromRow25ScrollsAboveItAndLandsOnRow24) {
  LabelRows();
  Locate(25, 1);
  // As long as the label "row 25", so nothing of the label remains.
  PrintText("bottom", PrintEnd::Newline);
  EXPECT_EQ(RowText(1), "row 2");
  EXPECT_EQ(RowText(23), "row 24");
  EXPECT_EQ(RowText(24), "");
  EXPECT_EQ(RowText(25), "bottom");
  EXPECT_EQ(Cursor(), "24,1");
}

// The wrap scrolls as a Newline does, so the rest of the text lands above its beginning: 80
// characters fill row 25 and the last two stand on row 24.
TEST_F(FreshTextScreen, WrapOnRow25ContinuesOnRow24) {
  LabelRows();
  Locate(25, 1);
  const std::string eighty(80, 'z');
  PrintText(eighty + "ab", PrintEnd::Stay);
  EXPECT_EQ(RowText(25), eighty);
  EXPECT_EQ(RowText(24), "ab");
  EXPECT_EQ(RowText(23), "row 24");
  EXPECT_EQ(Cursor(), "24,3");
}

// The boundary case: a move onto row 24 neither scrolls nor blanks the text already there.
TEST_F(FreshTextScreen, NewlineFromRow23DoesNotScroll) {
  LabelRows();
  Locate(23, 5);
  PrintText("", PrintEnd::Newline);
  EXPECT_EQ(RowText(1), "row 1");
  EXPECT_EQ(RowText(24), "row 24");
  EXPECT_EQ(Cursor(), "24,1");
}

TEST(NumberText, SignDigitsAndOneTrailingBlank) {
  const std::vector<std::pair<std::int16_t, std::string>> cases = {
      {-32768, "-32768 "}, {-1, "-1 "}, {0, " 0 "}, {8, " 8 "}, {632, " 632 "}, {32767, " 32767 "},
  };
  for (const auto& [value, text] : cases) {
    SCOPED_TRACE("value " + std::to_string(value));
    // The longest texts, such as "-32768 ", have seven characters.
    char buffer[8];
    EXPECT_EQ(NumberText(value, buffer), text);
    ResetTextScreen();
    PrintNumber(value, PrintEnd::Stay);
    // RowText drops the trailing blank, so it is put back here; the column check below shows it
    // was really printed: 632 takes five cells and ends on column 6.
    EXPECT_EQ(RowText(1) + " ", text);
    EXPECT_EQ(text_screen.column, 1 + static_cast<int>(text.size()));
  }
}

// 192 puts its digits in columns 11-13; " 8 " then covers 10-12, so the 2 in column 13 stays.
TEST_F(FreshTextScreen, ShorterNumberLeavesTheOldDigitsBehind) {
  Locate(3, 10);
  PrintNumber(192, PrintEnd::Stay);
  Locate(3, 10);
  PrintNumber(8, PrintEnd::Stay);
  EXPECT_EQ(RowText(3), Blanks(10) + "8 2");
}

// Unlike scrolling, clearing includes row 25; it also takes the cursor back to 1,1.
TEST_F(FreshTextScreen, ClearScreenBlanksAllRowsInTheCurrentColours) {
  LabelRows();
  SetColors(31, 15);
  ClearScreen();
  for (int row = 1; row <= terminal::kRows; ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    EXPECT_EQ(RowText(row), "");
    EXPECT_EQ(RowColors(row), "1FFx80");
  }
  EXPECT_EQ(Cursor(), "1,1");
}

// Steps run in order on one screen; each says whether some cell changed.
struct VersionStep {
  const char* what;
  std::function<void()> step;
  bool changes;
};

// Colours count as part of a cell: equal text in new colours is a change, while SetColors alone is
// none. Each step inherits the cursor and colours of those before it, so a step added or moved can
// alter what later ones should report.
TEST_F(FreshTextScreen, VersionGrowsOnlyWhenACellChanges) {
  // clang-format off
  const std::vector<VersionStep> steps = {
      {"clearing a blank screen in the same colours", [] { ClearScreen(); }, false},
      {"Locate", [] { Locate(25, 80); }, false},
      {"SetColors", [] { SetColors(15, 1); }, false},
      {"clearing in other colours", [] { ClearScreen(); }, true},
      {"blanks over blanks", [] { PrintText("", PrintEnd::NextZone); }, false},
      {"scrolling rows that are all alike", [] { PrintAt(24, 1, "", PrintEnd::Newline); }, false},
      {"a text", [] { PrintAt(1, 1, "abc", PrintEnd::Stay); }, true},
      {"the same text again", [] { PrintAt(1, 1, "abc", PrintEnd::Stay); }, false},
      {"colours for later text", [] { SetColors(7, 1); }, false},
      {"the same text in other colours", [] { PrintAt(1, 1, "abc", PrintEnd::Stay); }, true},
      {"blanks over the text", [] { PrintAt(1, 1, "", PrintEnd::NextZone); }, true},
      {"scrolling a row with text", [] { PrintAt(24, 1, "", PrintEnd::Newline); }, true},
  };
  // clang-format on
  for (const VersionStep& step : steps) {
    // Read anew for each step, so an earlier change does not count; the comparison asks whether
    // the version moved, not by how much.
    const std::uint64_t before = text_screen.version;
    step.step();
    EXPECT_EQ(text_screen.version != before, step.changes) << step.what;
  }
}

// Asks for the report without making the call itself, since a faulty Locate ends the program.
// Accepted are rows 1-25, columns 1-80, foregrounds 0-31 and backgrounds 0-15.
TEST(TextScreenFault, ArgumentsOffTheScreenOrColourRangeAreReported) {
  const std::string prefix = "Unzulaessiger Funktionsaufruf in ";
  // clang-format off
  const std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> cases = {
      {LocateFault(1, 1), std::nullopt},
      {LocateFault(25, 80), std::nullopt},
      {LocateFault(26, 1), prefix + "Locate(26, 1)"},
      {LocateFault(0, 5), prefix + "Locate(0, 5)"},
      {LocateFault(1, 81), prefix + "Locate(1, 81)"},
      {LocateFault(3, 0), prefix + "Locate(3, 0)"},
      {LocateFault(-1, -7), prefix + "Locate(-1, -7)"},
      {SetColorsFault(0, 0), std::nullopt},
      {SetColorsFault(31, 15), std::nullopt},
      {SetColorsFault(32, 0), prefix + "SetColors(32, 0)"},
      {SetColorsFault(-1, 0), prefix + "SetColors(-1, 0)"},
      {SetColorsFault(7, 16), prefix + "SetColors(7, 16)"},
      {SetColorsFault(7, -1), prefix + "SetColors(7, -1)"},
  };
  // clang-format on
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE("case " + std::to_string(i) + ", expected " +
                 cases[i].second.value_or("no fault"));
    EXPECT_EQ(cases[i].first, cases[i].second);
  }
}

TEST(TextScreenFault, LocateOffTheScreenEndsWithTheReport) {
  test_support::ProgramRun run;
  // Typed ahead, so that a key is there for the wait announced on row 4.
  run.port.Type("k");
  run.Connect();
  ResetTextScreen();
  // Leaves the cursor in the middle of row 1, to show that the report starts on a row of its own.
  PrintText("Maus", PrintEnd::Stay);
  EXPECT_FALSE(run.Call([] { Locate(26, 1); }));
  EXPECT_EQ(run.outcome, test_support::ProgramRun::Outcome::kEnded);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(RowText(1), "Maus");
  EXPECT_EQ(RowText(2), "Unzulaessiger Funktionsaufruf in Locate(26, 1)");
  EXPECT_EQ(RowText(3), "");
  EXPECT_EQ(RowText(4), "Weiter mit beliebiger Taste");
}

}  // namespace
}  // namespace console
