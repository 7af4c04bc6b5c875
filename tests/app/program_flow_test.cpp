// The program's flows on every back end in memory: the same start, menu,
// answer, test screen and end whatever the program draws on.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/mausmenu.h"
#include "app/terminal_wiring.h"
#include "tests/support/back_end_double.h"
#include "tests/support/program_run.h"

namespace {

using test_support::BackEndDouble;
using test_support::BackEndMaker;
using test_support::ProgramRun;
using Outcome = BackEndDouble::Outcome;

class ProgramFlow : public ::testing::TestWithParam<BackEndMaker> {
 protected:
  // The whole program from its entry, until it ends or waits with no input
  // left.
  Outcome Run() {
    terminal = back_end->Open(input);
    app::ConnectProgram(*terminal);
    terminal->Start();
    return back_end->Call([] { app::StartUp(); }, status);
  }
  // Starts with a mouse: the confirmation's key, then the menu.
  void PassStartUp() { back_end->TypeKey('k'); }

  std::unique_ptr<BackEndDouble> back_end = GetParam()();
  app::ProgramInput input;
  std::unique_ptr<terminal::Terminal> terminal;
  int status = -1;
};

bool Holds(const std::string& row, const std::string& text) {
  return row.find(text) != std::string::npos;
}

TEST_P(ProgramFlow, WithoutAMouseItSaysSoAndEndsOnAKey) {
  back_end->SetNoMouse();
  back_end->TypeKey('x');
  EXPECT_EQ(Run(), Outcome::kEnded);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(Holds(ProgramRun::Row(1), "Maus nicht gefunden"));
  EXPECT_EQ(back_end->ShownText(1, 19), "Maus nicht gefunden");
}

TEST_P(ProgramFlow, AHeldClickOnAnEntryShowsItsAnswerAndTheReturnBar) {
  PassStartUp();
  back_end->Mouse(10, 4, false);
  back_end->Mouse(10, 4, true);
  EXPECT_EQ(Run(), Outcome::kScriptExhausted) << "waits at the return bar";
  EXPECT_EQ(ProgramRun::Row(1).substr(0, 25), " Du hast Schlafen gew\x84hlt");
  EXPECT_TRUE(Holds(ProgramRun::Row(24), "Zum Menue [beliebige Tastatur-Taste]"));
  EXPECT_EQ(back_end->ShownText(1, 18), " Du hast Schlafen ");
}

TEST_P(ProgramFlow, EscAtTheReturnBarEndsTheProgram) {
  PassStartUp();
  back_end->Mouse(10, 3, true);
  back_end->Mouse(10, 3, false);
  back_end->TypeKey('\x1b');
  EXPECT_EQ(Run(), Outcome::kEnded);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(ProgramRun::Blank(1, 25)) << "the screen cleared before the end";
}

TEST_P(ProgramFlow, TheMouseTestScreenShowsTheButtonsAndThePosition) {
  PassStartUp();
  back_end->Mouse(10, 6, true);
  back_end->Mouse(20, 10, true);
  EXPECT_EQ(Run(), Outcome::kScriptExhausted);
  EXPECT_TRUE(Holds(ProgramRun::Row(7), "Linke Maustaste: -1")) << ProgramRun::Row(7);
  EXPECT_TRUE(Holds(ProgramRun::Row(8), "X-Position:  152")) << ProgramRun::Row(8);
  EXPECT_TRUE(Holds(ProgramRun::Row(8), "Y-Position:  72")) << ProgramRun::Row(8);
}

TEST_P(ProgramFlow, AnyKeyAtTheReturnBarLeadsBackToTheMenu) {
  PassStartUp();
  back_end->Mouse(10, 5, true);
  back_end->Mouse(10, 5, false);
  back_end->TypeKey('m');
  EXPECT_EQ(Run(), Outcome::kScriptExhausted) << "waits in the menu";
  EXPECT_TRUE(Holds(ProgramRun::Row(9), "Klicke auf die gewuenschte Funktion"));
  EXPECT_EQ(back_end->ShownText(3, 21), "    [ Aufraeumen    ]");
}

// Keys typed while the menu waits for a click are kept, and "Beenden"
// hands them back at the end, oldest first.
TEST_P(ProgramFlow, TheEndEntryEndsAndHandsBackTheKeysTypedAtTheMenu) {
  PassStartUp();
  back_end->TypeKey('a');
  back_end->TypeKey('b');
  back_end->Mouse(10, 7, true);
  EXPECT_EQ(Run(), Outcome::kEnded);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(back_end->HandedBack(), "ab");
}

INSTANTIATE_TEST_SUITE_P(EveryBackEnd, ProgramFlow,
                         ::testing::ValuesIn(test_support::EveryBackEnd()),
                         [](const auto& param_info) { return param_info.param.name; });

}  // namespace
