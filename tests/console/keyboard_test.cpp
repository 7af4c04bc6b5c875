// PollKey, WaitKeyPress, the key queue's room and the console failure report.
#include "console/keyboard.h"

#include <gtest/gtest.h>

#include <string>

#include "console/text_screen.h"
#include "tests/support/program_run.h"

namespace {

using test_support::ProgramRun;

// Connects the console without running the program, so that the tests can call its functions
// directly. Those that may end the program go through run.Call, which then gives false.
class Keyboard : public ::testing::Test {
 protected:
  void SetUp() override { run.Connect(); }
  // PollKey until it gives a key, at most `tries` times.
  std::string NextKey(int tries = 10) {
    // An empty result can mean that a key is not settled yet, such as an ESC that may begin a
    // sequence, so a few more looks are allowed; the limit keeps a failing test from looping.
    std::string key;
    for (int i = 0; i < tries && key.empty(); ++i) key = console::PollKey();
    return key;
  }
  ProgramRun run;
};

// Keys without a character give two bytes, NUL and a scan code. The expected strings state their
// length, since a plain literal would end at the NUL.
TEST_F(Keyboard, KeysComeOutOldestFirstAsTheirKeyTexts) {
  run.port.terminal_unread = "a\x1bOP\x1b[A\r\x7f";
  EXPECT_EQ(console::PollKey(), "a");
  EXPECT_EQ(console::PollKey(), std::string("\0\x3b", 2)) << "F1";
  EXPECT_EQ(console::PollKey(), std::string("\0\x48", 2)) << "Up";
  EXPECT_EQ(console::PollKey(), "\r");
  // The terminal sends 7F for Backspace; the key text is 08.
  EXPECT_EQ(console::PollKey(), "\x08");
  EXPECT_EQ(console::PollKey(), "");
}

// Four bytes, two keys: the second ESC shows that the first stands alone, and together with "OP"
// it makes F1.
TEST_F(Keyboard, CtrlBracketIsEscAndF1IsNeitherEscNorEmpty) {
  run.port.terminal_unread = std::string("\x1b\x1bOP", 4);
  const std::string esc = console::PollKey();
  EXPECT_EQ(esc, "\x1b");
  const std::string f1 = NextKey();
  EXPECT_NE(f1, "\x1b");
  EXPECT_NE(f1, "");
}

TEST_F(Keyboard, WaitKeyPressEndsOnANewKeyAndTakesNothing) {
  run.port.terminal_unread = "\x1b[2;2R";  // the encoding probe's answer
  EXPECT_EQ(console::PollKey(), "");
  EXPECT_EQ(console::PollKey(), "");  // the look after an emptying read reads nothing
  run.port.terminal_unread = "a";
  run.port.Type("b");
  console::WaitKeyPress();
  // "b" ended the wait, yet both bytes are still in the terminal's input; only the PollKey calls
  // below take them.
  EXPECT_EQ(run.port.terminal_unread, "ab");
  EXPECT_EQ(console::PollKey(), "a");
  EXPECT_EQ(console::PollKey(), "b");
}

// The bytes that mean F1 from a terminal are three separate keys here, because redirected input is
// not searched for key sequences.
TEST_F(Keyboard, RedirectedInputGivesItsBytesUndecoded) {
  run.port.input_redirected = true;
  run.port.input_unread = std::string("\x1bOP", 3);
  run.port.terminal_unread = "t";  // typed at the terminal: not what PollKey returns
  EXPECT_EQ(console::PollKey(), "\x1b");
  EXPECT_EQ(console::PollKey(), "O");
  EXPECT_EQ(console::PollKey(), "P");
  EXPECT_EQ(console::PollKey(), "");
}

// The input is marked as ended from the start, but its last byte is still delivered; only the next
// PollKey meets the end and does not return.
TEST_F(Keyboard, TheEndOfRedirectedInputEndsTheProgram) {
  run.port.input_redirected = true;
  run.port.input_unread = "x";
  run.port.input_ended = true;
  EXPECT_TRUE(run.Call([] { EXPECT_EQ(console::PollKey(), "x"); }));
  EXPECT_FALSE(run.Call([] { console::PollKey(); }));
  EXPECT_EQ(run.outcome, ProgramRun::Outcome::kEnded);
  EXPECT_EQ(run.status, 0);
}

TEST_F(Keyboard, EndProgramKeepsTheScreenAndShowsTheCursorWhereOutputLeftIt) {
  console::PrintText("abc", console::PrintEnd::Stay);
  EXPECT_FALSE(run.Call([] { console::EndProgram(); }));
  EXPECT_EQ(run.outcome, ProgramRun::Outcome::kEnded);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(ProgramRun::Row(1).substr(0, 4), "abc ");
  // Three characters from column 1 leave the cursor in column 4.
  const std::string tail = "\x1b[1;4H\x1b[0m\x1b[?25h";
  EXPECT_EQ(run.port.written.substr(run.port.written.size() - tail.size()), tail);
}

// Six characters from column 75 fill the row up to column 80. The line break is still pending, and
// as there is no column 81, the cursor is shown on the last cell.
TEST_F(Keyboard, APendingWrapShowsTheCursorInColumn80) {
  console::Locate(5, 75);
  console::PrintText("123456", console::PrintEnd::Stay);
  run.Call([] { console::EndProgram(); });
  const std::string tail = "\x1b[5;80H\x1b[0m\x1b[?25h";
  EXPECT_EQ(run.port.written.substr(run.port.written.size() - tail.size()), tail);
}

// "vorher" leaves the cursor in the middle of row 1, so the report begins on row 2; on an empty
// screen, as in the next test, it begins on row 1. Row 26 is one below the last, which makes
// Locate fail.
TEST_F(Keyboard, AConsoleFailureReportsDiscardsTheQueueAndAwaitsOneKey) {
  console::PrintText("vorher", console::PrintEnd::Stay);
  run.port.terminal_unread = "qq";
  console::PollKey();  // reads both; one stays queued
  ASSERT_EQ(console::QueuedKeys(), 1u);
  run.port.Type("k");
  EXPECT_FALSE(run.Call([] { console::Locate(26, 1); }));
  EXPECT_EQ(run.outcome, ProgramRun::Outcome::kEnded);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(ProgramRun::Row(2).substr(0, 47), "Unzulaessiger Funktionsaufruf in Locate(26, 1) ");
  EXPECT_TRUE(ProgramRun::Blank(3, 3));
  EXPECT_EQ(ProgramRun::Row(4).substr(0, 28), "Weiter mit beliebiger Taste ");
  EXPECT_EQ(run.port.handed_back, "") << "queued keys discarded, the awaited key taken";
}

// Call gives false both when the program ends and when the script runs out; only the outcome shows
// that the report is still waiting for its key.
TEST_F(Keyboard, AConsoleFailureWaitsForItsKey) {
  EXPECT_FALSE(run.Call([] { console::SetColors(32, 0); }));
  EXPECT_EQ(run.outcome, ProgramRun::Outcome::kScriptExhausted);
  EXPECT_EQ(ProgramRun::Row(1).substr(0, 49), "Unzulaessiger Funktionsaufruf in SetColors(32, 0)");
}

// The menu waits for the mouse and takes no keys, so they pile up. The 300 must stay above
// kKeyQueueRoom, or the queue would not fill.
TEST(KeyboardQueue, KeysBeyondTheQueuesRoomAreDropped) {
  ProgramRun run;
  test_support::ConfirmMouse(run.port);
  run.port.Type(std::string(300, 'x'));
  run.Run();
  EXPECT_EQ(console::QueuedKeys(), console::kKeyQueueRoom);
}

}  // namespace
