// The promises every back end makes, held on each back end's in-memory
// port: the idle rule, the notice below 80x24, the end picture with the
// pointer's cell, the keys handed back in order, redirected standard input.
#include "terminal/terminal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "terminal/cell_grid.h"
#include "terminal/small_window.h"
#include "tests/support/back_end_double.h"
#include "tests/support/recording_sink.h"

namespace {

using terminal::Cell;
using terminal::CellIndex;
using terminal::Terminal;
using test_support::BackEndDouble;
using test_support::BackEndMaker;
using Outcome = BackEndDouble::Outcome;

// Each test gets a fresh fixture, and so a fresh back end. Its body first arranges keys, window
// size or redirected input on the back end, then calls Open, which hands the terminal pointers to
// the grid and its version before Start. Later changes to the grid therefore reach the terminal
// without another call.
class TerminalContract : public ::testing::TestWithParam<BackEndMaker> {
 protected:
  void Open() {
    terminal = back_end->Open(sink);
    terminal->ShowScreen(&grid, &version);
    terminal->Start();
  }
  // Rows and columns count from 1. Cells changed after Open must go through here, because the
  // version has to rise with them.
  void Put(int row, int column, Cell cell) {
    grid[static_cast<std::size_t>(CellIndex(row, column))] = cell;
    ++version;
  }
  // A look for a key with nothing new to return.
  void LookIdle() {
    terminal->Look(Terminal::LookFor::kKey, [] { return true; });
  }
  int Finish(int row, int column) {
    // Starts at -1 so that a status of 0 can only have come from the call.
    int status = -1;
    const Outcome outcome =
        back_end->Call([&] { terminal->Finish(row, column, sink.keys, 0); }, status);
    EXPECT_EQ(outcome, Outcome::kEnded);
    return status;
  }

  std::unique_ptr<BackEndDouble> back_end = GetParam()();
  test_support::RecordingSink sink;
  std::unique_ptr<Terminal> terminal;
  terminal::CellGrid grid{};
  std::uint64_t version = 0;
};

TEST_P(TerminalContract, ALookWaitsOnlyAfterALookWithNothingNewAndNoChangedCell) {
  back_end->TypeKey('a');
  Open();
  LookIdle();
  EXPECT_EQ(terminal->IdleWaits(), 0u) << "the first look presents";
  LookIdle();
  EXPECT_EQ(terminal->IdleWaits(), 1u) << "nothing new, nothing changed: it waits";
  ASSERT_EQ(sink.keys.size(), 1u) << "the key that ended the wait";
  EXPECT_EQ(sink.keys[0].text, "a");
  // The third look has a change to present, so the count of waits stays at 1.
  Put(1, 1, Cell{'x', 7, 0});
  LookIdle();
  EXPECT_EQ(terminal->IdleWaits(), 1u) << "a changed cell keeps the look from waiting";
  EXPECT_EQ(back_end->ShownText(1, 1), "x");
}

TEST_P(TerminalContract, AWindowBelow80x24ShowsTheNoticeCutToItsWidth) {
  back_end->SetWindow(60, 20);
  Put(1, 1, Cell{'x', 7, 0});
  Open();
  LookIdle();
  EXPECT_EQ(back_end->ShownText(1, 60), terminal::kSmallWindowNotice.substr(0, 60));
}

TEST_P(TerminalContract, TheEndShowsThePointersCellInItsOwnColours) {
  Put(13, 41, Cell{'M', 15, 1});
  Open();
  terminal->SetPointer(CellIndex(13, 41));
  LookIdle();
  // The attribute holds the background in its high digit: 15 on 1 reads 0x1f, and under the
  // pointer it becomes 0 on 6, 0x60.
  EXPECT_EQ(back_end->ShownAttribute(13, 41), 0x60) << "the pointer: inverted";
  EXPECT_EQ(Finish(14, 1), 0);
  // The text covers columns 1 to 41, and dropping the first 40 leaves column 41.
  EXPECT_EQ(back_end->ShownText(13, 41).substr(40), "M");
  EXPECT_EQ(back_end->ShownAttribute(13, 41), 0x1f) << "no inverted cell stays behind";
}

TEST_P(TerminalContract, KeysAreHandedBackInTheOrderTheyWereTyped) {
  back_end->TypeKey('a');
  back_end->TypeKey('b');
  Open();
  // The limit of six looks turns a lost key into a failed assertion instead of an endless loop.
  for (int look = 0; look < 6 && sink.keys.size() < 2; ++look) LookIdle();
  ASSERT_EQ(sink.keys.size(), 2u);
  // This key never enters sink.keys, so Finish is given only "ab" and the back end must add the
  // "c" itself.
  back_end->KeyNeverRead('c');
  EXPECT_EQ(Finish(1, 1), 0);
  EXPECT_EQ(back_end->HandedBack(), "abc") << "the queued keys, then those never read";
}

TEST_P(TerminalContract, RedirectedInputGivesItsBytesInOrderThenItsEnd) {
  back_end->RedirectInput("xy");
  Open();
  EXPECT_TRUE(terminal->InputRedirected());
  std::string bytes;
  std::uint8_t byte = 0;
  while (terminal->TakeInputByte(byte) == terminal::InputByte::kByte) {
    bytes += static_cast<char>(byte);
  }
  EXPECT_EQ(bytes, "xy");
  // The loop already used up the first result that was not a byte, so this second call checks that
  // the end is reported again.
  EXPECT_EQ(terminal->TakeInputByte(byte), terminal::InputByte::kEnd);
}

// The back end's name becomes the suffix of the test name, so it must be unique and use only
// characters GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(EveryBackEnd, TerminalContract,
                         ::testing::ValuesIn(test_support::EveryBackEnd()),
                         [](const auto& param_info) { return param_info.param.name; });

}  // namespace
