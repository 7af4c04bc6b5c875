// The program's start: mouse detection and both branches.
#include <gtest/gtest.h>

#include <string>

#include "app/mausmenu.h"
#include "console/text_screen.h"
#include "mouse/terminal_driver.h"
#include "tests/support/program_run.h"

namespace {

using test_support::ProgramRun;

// Defined before kNoMouse, which is built from it through RowWith: constants of one file are
// initialized from top to bottom.
const std::string kBlankRow(80, ' ');
// Pads to 80 cells. A text longer than that would make substr throw std::out_of_range.
std::string RowWith(const std::string& text) { return text + kBlankRow.substr(text.size()); }

const std::string kNoMouse = RowWith("Maus nicht gefunden");
// The end places the cursor, resets the colours and shows the cursor.
const std::string kEndOnRow2 = "\x1b[2;1H\x1b[0m\x1b[?25h";

// With nothing typed, the run stops where the program waits for a key.
TEST(StartUpWithoutMouse, ShowsTheMessageAndWaitsForAKey) {
  ProgramRun run;
  run.port.env["TERM"] = "dumb";
  run.Run();
  ASSERT_EQ(run.outcome, ProgramRun::Outcome::kScriptExhausted) << "waits for a key";
  EXPECT_EQ(ProgramRun::Row(1), kNoMouse);
  EXPECT_TRUE(ProgramRun::Blank(2, 25));
  EXPECT_EQ(ProgramRun::Colors(1), "07x80") << "light grey on black";
  EXPECT_EQ(run.port.written.find("\x1b[?1000h"), std::string::npos) << "no mouse reporting";
}

TEST(StartUpWithoutMouse, EndsOnAKeyWithTheMessageKeptAndTheKeyLeftUnread) {
  ProgramRun run;
  run.port.env["TERM"] = "dumb";
  run.port.answer_delay_ms = 5;  // the encoding question is answered
  run.port.Type("x");
  run.Run();
  ASSERT_EQ(run.outcome, ProgramRun::Outcome::kEnded);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(ProgramRun::Row(1), kNoMouse);
  // The message ends with a line break, so what the shell prints next goes below it and leaves it
  // readable.
  EXPECT_EQ(console::text_screen.row, 2);
  EXPECT_EQ(console::text_screen.column, 1);
  // Guards the subtraction in the next check: with less output than kEndOnRow2 the unsigned
  // difference would wrap and substr would throw.
  ASSERT_GE(run.port.written.size(), kEndOnRow2.size());
  EXPECT_EQ(run.port.written.substr(run.port.written.size() - kEndOnRow2.size()), kEndOnRow2);
  EXPECT_EQ(run.port.terminal_unread, "x") << "the key stays for the shell";
  EXPECT_FALSE(run.port.raw);
}

// Two runs: "a" alone leaves the program waiting, and "a" followed by a later "b" ends it. The
// wait on the branch with a mouse differs: a key that is already there ends that one.
TEST(StartUpWithoutMouse, AKeyTypedBeforeTheWaitDoesNotEndIt) {
  ProgramRun run;
  run.port.env["TERM"] = "dumb";
  run.port.terminal_unread = "a";
  run.Run();
  EXPECT_EQ(run.outcome, ProgramRun::Outcome::kScriptExhausted);

  ProgramRun again;
  again.port.env["TERM"] = "dumb";
  again.port.terminal_unread = "a";
  again.port.Type("b");
  again.Run();
  EXPECT_EQ(again.outcome, ProgramRun::Outcome::kEnded);
  // "a" came while the encoding probe's answer was awaited: read then and
  // kept as a key; "b" ended the wait.  Both go back oldest first.
  EXPECT_EQ(again.port.handed_back, "ab");
  EXPECT_EQ(again.port.terminal_unread, "");
}

TEST(StartUpWithoutMouse, TheTerminalsThatCannotReportAMouse) {
  struct Case {
    const char* term;  // nullptr: TERM unset
  };
  for (const Case c : {Case{nullptr}, Case{""}, Case{"dumb"}, Case{"linux"}}) {
    ProgramRun run;
    // The port's environment starts with a TERM that can report a mouse, as the tests with a mouse
    // set none; the unset case therefore has to remove it.
    if (c.term)
      run.port.env["TERM"] = c.term;
    else
      run.port.env.erase("TERM");
    run.Run();
    EXPECT_EQ(ProgramRun::Row(1), kNoMouse) << "TERM=" << (c.term ? c.term : "(unset)");
  }
}

// Without a terminal the wait turns to standard input. A byte there ends it but is not taken, so a
// program that reads the same input next still gets the "q".
TEST(StartUpWithoutMouse, WithNoTerminalAtAllStandardInputEndsTheWait) {
  ProgramRun run;
  run.port.has_terminal = false;
  run.port.input_redirected = true;
  run.port.Input("q");
  run.Run();
  ASSERT_EQ(run.outcome, ProgramRun::Outcome::kEnded);
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.port.written.find("Maus nicht gefunden"), std::string::npos);
  EXPECT_EQ(run.port.input_unread, "q") << "left unread";
}

TEST(StartUpWithMouse, ShowsTwoLinesAndNothingMoreUntilAKey) {
  ProgramRun run;
  run.Run();
  ASSERT_EQ(run.outcome, ProgramRun::Outcome::kScriptExhausted);
  EXPECT_EQ(ProgramRun::Row(1), RowWith(" Maus gefunden und initialisiert"));
  EXPECT_EQ(ProgramRun::Row(2), RowWith(" ... weiter mit beliebiger Taste"));
  EXPECT_TRUE(ProgramRun::Blank(3, 25));
  EXPECT_EQ(console::text_screen.row, 3);
  // The pointer is visible at 0 and hidden below it; the key that confirms the start raises the
  // counter from -1 to 0.
  EXPECT_EQ(mouse::terminal_driver.show_counter, -1) << "pointer not shown yet";
  // The xterm modes for button reports, motion with a button held, any motion, and the SGR form of
  // the reports, which is the form the scripted clicks use.
  EXPECT_NE(run.port.written.find("\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1006h"),
            std::string::npos);
}

TEST(StartUpWithMouse, AKeyShowsThePointerAtTheCentreAndTheMenu) {
  ProgramRun run;
  run.port.Type("\r");
  run.Run();
  ASSERT_EQ(run.outcome, ProgramRun::Outcome::kScriptExhausted);
  EXPECT_EQ(mouse::terminal_driver.show_counter, 0);
  // The middle of the driver's 640 by 200 positions, that is 80 columns and 25 rows of 8 each.
  EXPECT_EQ(mouse::terminal_driver.x, 320);
  EXPECT_EQ(mouse::terminal_driver.y, 100);
  EXPECT_EQ(ProgramRun::Row(3).substr(4, 17), "[ Aufraeumen    ]");
}

// The three bytes of F1 are one key; it confirms the start, and the menu is drawn with no further
// input.
TEST(StartUpWithMouse, AKeyAlreadyWaitingEndsTheWaitAtOnce) {
  ProgramRun run;
  run.port.terminal_unread = "\x1bOP";  // F1, typed before the start
  run.Run();
  ASSERT_EQ(run.outcome, ProgramRun::Outcome::kScriptExhausted);
  EXPECT_EQ(ProgramRun::Row(3).substr(4, 17), "[ Aufraeumen    ]");
}

// Only 0 means that there is no mouse. The answers cover both signs and the lowest 16-bit value,
// so a test for -1 or for a positive number would fail here.
TEST(StartUpWithMouse, AnyNonZeroResetAnswerCountsAsAMouse) {
  for (const std::int16_t answer :
       {std::int16_t{-1}, std::int16_t{1}, std::int16_t{5}, std::int16_t{-32768}}) {
    ProgramRun run;
    run.driver = [answer](std::int16_t& ax, std::int16_t&, std::int16_t&, std::int16_t&) {
      // Only the reset call, AX = 0, gets an answer; other calls leave the registers as they came.
      // has_mouse keeps the answer itself, not a mere yes or no.
      if (ax == 0) ax = answer;
    };
    run.Run();
    EXPECT_EQ(app::has_mouse, answer);
    EXPECT_EQ(ProgramRun::Row(1), RowWith(" Maus gefunden und initialisiert")) << "AX " << answer;
  }
}

// Keys come from the redirected input and the mouse from the terminal: "k" confirms the start, the
// click chooses row 3, and the bar then asks for a key and finds the input at its end. Unlike Esc
// at the bar, this end does not clear the screen, so the message is still in row 1.
TEST(StartUpWithMouse, RedirectedInputConfirmsAndItsEndEndsTheProgram) {
  ProgramRun run;
  run.port.input_redirected = true;
  run.port.input_unread = "k";
  run.port.input_ended = true;
  run.port.Type(test_support::SgrPress(test_support::Button::kLeft, 10, 3));
  run.Run();
  ASSERT_EQ(run.outcome, ProgramRun::Outcome::kEnded) << "the bar found the input's end";
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(ProgramRun::Row(1), RowWith(" Du hast Aufraeumen gew\x84hlt"));
}

}  // namespace
