// The terminal's answers on a real pseudo-terminal, played by the test
// (job_session.h): the start question answered late, twice, or split across
// the time the program gives it, and the end's question over a slow link.
// An answer is never a key, and none reaches the shell.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/e2e/job_session.h"
#include "tests/e2e/tmux.h"

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kQuestion = "\x1b[6n";
constexpr std::string_view kMouseOff = "\x1b[?1000l";
// The start screen's, the menu's and the no-mouse message's words, each
// sent as one run.
constexpr std::string_view kStartWord = "initialisiert";
constexpr std::string_view kMenuWord = "gewuenschte";
constexpr std::string_view kNoMouseWord = "gefunden";

// The row the cursor stands on where the question at `at` is asked, as a
// terminal with its cursor on row 1 at the start finds it: ESC [ r ; c H
// (ESC [ H: row 1) and line feeds move it.
int RowAt(const std::string& output, std::size_t at) {
  int row = 1;
  for (std::size_t i = 0; i < at; ++i) {
    if (output[i] == '\n') row = std::min(row + 1, kRows);
    if (output[i] != '\x1b' || i + 1 >= at || output[i + 1] != '[') continue;
    std::size_t end = i + 2;
    while (end < at &&
           (std::isdigit(static_cast<unsigned char>(output[end])) || output[end] == ';'))
      ++end;
    if (end < at && output[end] == 'H') row = std::max(1, std::atoi(output.c_str() + i + 2));
  }
  return row;
}

// One piece of an answer, sent `at_ms` after the question was seen.
struct AnswerPart {
  int at_ms;
  // ESC [ r ;  and  c R, or split after the head's first `head_bytes`.
  enum Piece { kWhole, kHead, kTail } piece = kWhole;
};

// How the answer begins and where it is split.
struct AnswerForm {
  // ESC [, or the CSI of a terminal set to 8-bit controls: 9Bh, or C2h 9Bh
  // on a UTF-8 terminal.
  std::string introducer = "\x1b[";
  std::size_t head_bytes = 0;  // 0: the head up to the ';'
};

struct StartAnswer {
  const char* name;
  int column;  // after the ä: 2 on a UTF-8 terminal, 3 on an 8-bit one
  std::vector<AnswerPart> parts;
  AnswerForm form{};
};

void PrintTo(const StartAnswer& answer, std::ostream* out) { *out << answer.name; }

// Waits for the question at or after `from` and answers it from the row it
// was asked on, in the given pieces and at the given times.
::testing::AssertionResult AnswerQuestion(JobSession& session, int column,
                                          const std::vector<AnswerPart>& parts,
                                          std::size_t from = 0, const AnswerForm& form = {}) {
  if (auto asked = session.WaitForOutput(kQuestion, from); !asked) return asked;
  const auto asked_at = Clock::now();
  const int row = RowAt(session.Output(), session.Output().find(kQuestion, from));
  const std::string whole =
      form.introducer + std::to_string(row) + ";" + std::to_string(column) + "R";
  const std::size_t head_size = form.head_bytes > 0 ? form.head_bytes : whole.find(';') + 1;
  const std::string head = whole.substr(0, head_size);
  const std::string tail = whole.substr(head_size);
  for (const AnswerPart& part : parts) {
    const auto when = asked_at + std::chrono::milliseconds(part.at_ms);
    session.PumpFor(std::chrono::duration_cast<std::chrono::milliseconds>(
        std::max(when - Clock::now(), Clock::duration::zero())));
    if (part.piece != AnswerPart::kTail) session.Type(head);
    if (part.piece != AnswerPart::kHead) session.Type(tail);
  }
  return ::testing::AssertionSuccess();
}

// Long enough after the last answer for a program that took it for a key
// to have shown so.
constexpr std::chrono::milliseconds kAfterTheAnswers{300};

// From the start screen, once it is there, on to the menu with a key.
::testing::AssertionResult OnToTheMenu(JobSession& session) {
  if (auto started = session.WaitForOutput(kStartWord); !started) return started;
  const std::size_t mark = session.Output().size();
  session.Type("x");
  return session.WaitForOutput(kMenuWord, mark);
}

// A press on the menu's last entry, which ends the program; its question
// answered at once.
::testing::AssertionResult EndAtTheMenu(JobSession& session) {
  const std::size_t mark = session.Output().size();
  session.Type(SgrPress(Button::kLeft, 21, 7));
  if (auto answered = AnswerQuestion(session, 1, {{0}}, mark); !answered) return answered;
  return session.WaitForEnd();
}

// In two pieces 60 ms apart, from the question on.
const std::vector<AnswerPart> kSplit = {{0, AnswerPart::kHead}, {60, AnswerPart::kTail}};

// The start question is asked on the erased screen once the modes an
// earlier program left are reset, and its row is erased again at once, with
// no second erase of the whole screen (which some terminals would move,
// with the question's ä on it, into their scrollback).
TEST(StartQuestion, ComesAfterTheEraseAndTheResetAndItsRowIsErasedAgain) {
  const std::string erase = "\x1b[0m\x1b[H\x1b[2J";
  const std::string reset = "\x1b[4l\x1b[?6l\x1b[r\x1b(B\x1b)B\x0f\x1b F";
  const std::string question = "\x1b[2H\xC3\xA4\x1b[6n";
  JobSession session;
  ASSERT_TRUE(AnswerQuestion(session, 2, {{0}}));
  ASSERT_TRUE(session.WaitForOutput(kStartWord));
  const std::string output = session.Output();
  const std::size_t asked = output.find(question);
  ASSERT_NE(asked, std::string::npos) << Escaped(output);
  const std::size_t erased = output.find(erase);
  ASSERT_LT(erased, asked) << Escaped(output);
  EXPECT_EQ(Escaped(output.substr(erased, asked - erased)), Escaped(erase + reset));
  EXPECT_EQ(Escaped(output.substr(asked + question.size(), 4)), Escaped("\x1b[2K"))
      << "its row erased";
  EXPECT_EQ(output.find("\x1b[2J", asked), std::string::npos) << Escaped(output);
  ASSERT_TRUE(OnToTheMenu(session));
  ASSERT_TRUE(EndAtTheMenu(session));
  EXPECT_EQ(Escaped(session.LeftoverInput()), "");
}

const std::vector<StartAnswer> kLateOrRepeated = {
    {"Late", 2, {{400}}},
    {"Twice", 2, {{0}, {400}}},
    {"LateAndTwice", 2, {{400}, {500}}},
    {"SplitAcrossItsTime", 2, {{100, AnswerPart::kHead}, {400, AnswerPart::kTail}}},
    {"LateFromAn8BitTerminal", 3, {{400}}},
    {"SplitAfterEsc", 2, kSplit, {"\x1b[", 1}},
    {"SplitAfterEscBracket", 2, kSplit, {"\x1b[", 2}},
    {"In8BitControls", 2, {{0}}, {"\xc2\x9b"}},
    {"SplitAfter8BitCsi", 2, kSplit, {"\xc2\x9b", 2}},
    {"LateIn8BitControlsFromAn8BitTerminal", 3, {{400}}, {"\x9b"}},
};

// With a mouse: the two lines that confirm it wait for a key, whatever the
// answer does.
class StartAnswerWithMouse : public ::testing::TestWithParam<StartAnswer> {};

TEST_P(StartAnswerWithMouse, IsNoKeyTheConfirmingWaitGoesOnUntilOne) {
  JobSession session;
  ASSERT_TRUE(AnswerQuestion(session, GetParam().column, GetParam().parts, 0, GetParam().form));
  ASSERT_TRUE(session.WaitForOutput(kStartWord));
  session.PumpFor(kAfterTheAnswers);
  EXPECT_EQ(session.Output().find(kMenuWord), std::string::npos) << "the menu with no key";
  ASSERT_TRUE(OnToTheMenu(session));
  ASSERT_TRUE(EndAtTheMenu(session));
  EXPECT_TRUE(session.End().exited);
  EXPECT_EQ(session.End().value, 0);
  EXPECT_EQ(Escaped(session.LeftoverInput()), "") << "nothing for the shell";
}

INSTANTIATE_TEST_SUITE_P(Answers, StartAnswerWithMouse, ::testing::ValuesIn(kLateOrRepeated),
                         [](const auto& param_info) { return param_info.param.name; });

// Without a mouse: only a key ends the wait after "Maus nicht gefunden",
// and only the key is left for the shell.
class StartAnswerWithoutMouse : public ::testing::TestWithParam<StartAnswer> {};

TEST_P(StartAnswerWithoutMouse, EndsNoWaitAndLeavesOnlyTheKeyForTheShell) {
  JobSession session({.term = "dumb"});
  ASSERT_TRUE(AnswerQuestion(session, GetParam().column, GetParam().parts, 0, GetParam().form));
  ASSERT_TRUE(session.WaitForOutput(kNoMouseWord));
  session.PumpFor(kAfterTheAnswers);
  EXPECT_FALSE(session.Ended()) << "the wait ended with no key";
  session.Type("q");
  ASSERT_TRUE(session.WaitForEnd());
  EXPECT_TRUE(session.End().exited);
  EXPECT_EQ(session.End().value, 0);
  EXPECT_EQ(Escaped(session.LeftoverInput()), "q");
}

const std::vector<StartAnswer> kLate = {
    {"Late", 2, {{400}}},
    {"SplitAcrossItsTime", 2, {{100, AnswerPart::kHead}, {400, AnswerPart::kTail}}},
    {"LateFromAn8BitTerminal", 3, {{400}}},
    {"SplitAfterEsc", 2, kSplit, {"\x1b[", 1}},
    {"LateIn8BitControls", 2, {{400}}, {"\xc2\x9b"}},
};

INSTANTIATE_TEST_SUITE_P(Answers, StartAnswerWithoutMouse, ::testing::ValuesIn(kLate),
                         [](const auto& param_info) { return param_info.param.name; });

// A link whose round trip is 400 ms: the end's question is answered after
// 500 ms, with mouse reports on their way before the answer.  The program
// waits for it and reads them all: the shell gets none of it.
TEST(SlowLink, TheEndWaitsForItsAnswerAndLeavesNothingForTheShell) {
  JobSession session;
  ASSERT_TRUE(AnswerQuestion(session, 2, {{400}}));
  ASSERT_TRUE(OnToTheMenu(session));
  const std::size_t mark = session.Output().size();
  session.Type(SgrPress(Button::kLeft, 21, 7));
  ASSERT_TRUE(session.WaitForOutput(kQuestion, mark));
  EXPECT_LT(session.Output().find(kMouseOff, mark), session.Output().find(kQuestion, mark))
      << "asked once mouse reporting is off";
  session.PumpFor(std::chrono::milliseconds(150));
  session.Type(SgrMotion(Button::kNone, 30, 12));
  session.PumpFor(std::chrono::milliseconds(150));
  session.Type(SgrRelease(Button::kLeft, 31, 12));
  ASSERT_TRUE(AnswerQuestion(session, 1, {{500}}, mark));
  EXPECT_FALSE(session.Ended()) << "gave the answer up before it came";
  ASSERT_TRUE(session.WaitForEnd());
  EXPECT_TRUE(session.End().exited);
  EXPECT_EQ(session.End().value, 0);
  EXPECT_EQ(Escaped(session.LeftoverInput()), "") << "no answer, no mouse report for the shell";
}

// A terminal that never answers the start question is not asked at the
// end: nothing is left waiting for an answer that will not come.
TEST(SilentTerminal, IsNotAskedAtTheEnd) {
  JobSession session;
  ASSERT_TRUE(session.WaitForOutput(kQuestion));
  ASSERT_TRUE(OnToTheMenu(session));
  const std::size_t mark = session.Output().size();
  session.Type(SgrPress(Button::kLeft, 21, 7));
  ASSERT_TRUE(session.WaitForEnd());
  session.PumpFor(std::chrono::milliseconds(50));
  EXPECT_TRUE(session.End().exited);
  EXPECT_EQ(session.End().value, 0);
  EXPECT_EQ(session.Output().find(kQuestion, mark), std::string::npos)
      << Escaped(session.Output().substr(mark));
  EXPECT_EQ(Escaped(session.LeftoverInput()), "");
}

}  // namespace
}  // namespace e2e
