// The command line, answered before anything else: the arguments in, what
// goes to standard output and standard error and the status out.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/escaped.h"

namespace {

using test_support::Escaped;

// Each expected error in the table below ends with this line, so a change to its wording is made
// here once.
constexpr std::string_view kTryHelp = "Try 'mausmenu --help' for more information.\n";

// The arguments leave out the program's name. The vector holds only pointers, here to string
// literals, which live as long as the test does.
struct Case {
  std::vector<const char*> arguments;
  int status;
  std::string standard_error;  // exactly; standard output then empty
};

// The command line for a failure's trace. Arguments are escaped because some cases hold control
// bytes, and quoted so that an empty one still shows.
std::string Shown(const std::vector<const char*>& arguments) {
  std::string shown = "mausmenu";
  for (const char* argument : arguments) shown += " '" + Escaped(argument) + "'";
  return shown;
}

TEST(AnswerCommandLine, WithoutArgumentsTheProgramRuns) {
  const app::CommandLineAnswer answer = app::AnswerCommandLine({});
  EXPECT_TRUE(answer.run_program);
  EXPECT_EQ(answer.standard_output, "");
  EXPECT_EQ(answer.standard_error, "");
}

TEST(AnswerCommandLine, VersionIsOneLineWithTheNameAndTheProjectsVersion) {
  const std::vector<const char*> arguments = {"--version"};
  const app::CommandLineAnswer answer = app::AnswerCommandLine(arguments);
  EXPECT_FALSE(answer.run_program);
  EXPECT_EQ(answer.status, 0);
  // Adjacent literals are joined at compile time, so the macro must expand to a string literal.
  EXPECT_EQ(answer.standard_output, "mausmenu " MAUSMENU_PROJECT_VERSION "\n");
  EXPECT_EQ(answer.standard_error, "");
}

TEST(AnswerCommandLine, HelpIsAShortUsageNamingBothOptions) {
  const std::vector<const char*> arguments = {"--help"};
  const app::CommandLineAnswer answer = app::AnswerCommandLine(arguments);
  EXPECT_FALSE(answer.run_program);
  EXPECT_EQ(answer.status, 0);
  EXPECT_EQ(answer.standard_error, "");
  const std::string& usage = answer.standard_output;
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(usage.rfind("Usage: mausmenu [--help | --version]\n", 0), 0u) << usage;
  // The line feed and two spaces tie the option to the start of its line; the space after it keeps
  // a longer name from matching.
  EXPECT_NE(usage.find("\n  --help "), std::string::npos) << usage;
  EXPECT_NE(usage.find("\n  --version "), std::string::npos) << usage;
  std::istringstream lines(usage);
  int count = 0;
  // getline drops the line feed, so the 72 columns do not count it, and the final one adds no
  // empty line.
  for (std::string line; std::getline(lines, line); ++count) {
    EXPECT_LE(line.size(), 72u) << line;
    // Where char is signed, bytes from 80h on are negative and fail the first comparison;
    // elsewhere they fail the second. A tab fails too.
    for (const char ch : line) EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << Escaped(line);
  }
  EXPECT_LE(count, 15) << "a short usage";
  EXPECT_EQ(usage.back(), '\n');
}

// Any other argument, or a second one, is refused on standard error, named
// so that a terminal shows it as text.
TEST(AnswerCommandLine, AnyOtherArgumentIsAnErrorNamingItAndHelp) {
  const std::string kUnknown = "mausmenu: unknown argument ";
  const std::string kExtra = "mausmenu: extra argument ";
  const std::string kTry(kTryHelp);
  // The first argument is judged before the number of them: "--bogus" "--help" is an unknown
  // argument, "--help" "--version" an extra one. In the last case the argument's own backslash
  // comes out doubled, so its text \x41 cannot be taken for an escaped byte.
  const std::vector<Case> CASES = {
      {{"--bogus"}, 2, kUnknown + "'--bogus'\n" + kTry},
      {{"-h"}, 2, kUnknown + "'-h'\n" + kTry},
      {{"-V"}, 2, kUnknown + "'-V'\n" + kTry},
      {{"--"}, 2, kUnknown + "'--'\n" + kTry},
      {{""}, 2, kUnknown + "''\n" + kTry},
      {{"help"}, 2, kUnknown + "'help'\n" + kTry},
      {{"--hel"}, 2, kUnknown + "'--hel'\n" + kTry},
      {{"--help=all"}, 2, kUnknown + "'--help=all'\n" + kTry},
      {{"--HELP"}, 2, kUnknown + "'--HELP'\n" + kTry},
      {{"--bogus", "--help"}, 2, kUnknown + "'--bogus'\n" + kTry},
      {{"--help", "--version"}, 2, kExtra + "'--version'\n" + kTry},
      {{"--version", "x"}, 2, kExtra + "'x'\n" + kTry},
      {{"--help", ""}, 2, kExtra + "''\n" + kTry},
      {{"--", "--help"}, 2, kUnknown + "'--'\n" + kTry},
      // Control codes, escape sequences and bytes beyond ASCII never reach
      // the terminal as they are.
      {{"\x1b[2J\x07"}, 2, kUnknown + "'\\x1b[2J\\x07'\n" + kTry},
      {{"--h\xc3\xbclfe\x9b"}, 2, kUnknown + "'--h\\xc3\\xbclfe\\x9b'\n" + kTry},
      {{"a\\x41"}, 2, kUnknown + "'a\\\\x41'\n" + kTry},
  };
  for (const Case& test : CASES) {
    // EXPECT checks do not stop the loop, so the trace tells which case each failure belongs to.
    SCOPED_TRACE(Shown(test.arguments));
    const app::CommandLineAnswer answer = app::AnswerCommandLine(test.arguments);
    EXPECT_FALSE(answer.run_program);
    EXPECT_EQ(answer.status, test.status);
    EXPECT_EQ(answer.standard_output, "");
    EXPECT_EQ(answer.standard_error, test.standard_error) << Escaped(answer.standard_error);
  }
}

}  // namespace
