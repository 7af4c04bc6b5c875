// The built program's command line, run in tmux with the pane as its
// terminal, and with no terminal at all: --help and --version answer on
// standard output with status 0, any other argument on standard error with
// status 2, and none of them touches the terminal (no byte, no question, no
// raw mode, no mouse mode).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/program_steps.h"
#include "tests/e2e/tmux.h"
#include "tests/support/run_command.h"

namespace e2e {
namespace {

// A file the program writes into, read back and removed with the test.
class OutputFile {
 public:
  OutputFile() {
    char name[] = "/tmp/mausmenu-e2e-output-XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd >= 0) ::close(fd);
    path_ = name;
  }
  ~OutputFile() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }
  std::string Content() const {
    std::ostringstream content;
    content << std::ifstream(path_, std::ios::binary).rdbuf();
    return content.str();
  }

 private:
  std::string path_;
};

// The pane as the shell left it: blank, the cursor at the top-left, no
// mouse mode, the settings and file flags as before, nothing waiting (an
// answer to a question would wait there).
void ExpectTerminalUntouched(const TmuxProgram& program) {
  const Screen screen = program.Capture();
  EXPECT_EQ(screen.AllText(), ScreenText({})) << screen.Dump();
  EXPECT_EQ(program.Query("#{cursor_x},#{cursor_y}"), "0,0");
  EXPECT_EQ(program.QueryNumber("#{cursor_flag}"), 1) << "cursor shown";
  EXPECT_EQ(MouseModes(program), kReportingOff);
  EXPECT_FALSE(program.SettingsBefore().empty());
  EXPECT_EQ(program.SettingsAfter(), program.SettingsBefore()) << "stty -g after vs. before";
  EXPECT_EQ(program.FlagsAfter(), program.FlagsBefore());
  EXPECT_EQ(program.Leftover(), "") << Escaped(program.Leftover());
}

// The program run with `argument` in a session of its own, standard input
// /dev/null: no terminal at all.
test_support::CommandResult RunWithoutTerminal(const std::string& argument) {
  return test_support::RunCommand(
      {"setsid", "-w", "sh", "-c", "exec \"$0\" \"$1\" </dev/null", ProgramBinary(), argument});
}

struct ArgumentsCase {
  std::string name;
  std::string arguments;  // as the shell reads them
  int status;
  std::string standard_output_start;  // standard output begins with it
  std::string standard_error_start;
};

void PrintTo(const ArgumentsCase& c, std::ostream* out) { *out << "mausmenu " << c.arguments; }

class CommandLine : public ::testing::TestWithParam<ArgumentsCase> {};

TEST_P(CommandLine, AnswersOnItsStreamsAndTouchesNoTerminal) {
  const ArgumentsCase& test = GetParam();
  OutputFile standard_output;
  OutputFile standard_error;
  TmuxProgram program(
      {.redirect = test.arguments + " >" + standard_output.path() + " 2>" + standard_error.path()});
  ASSERT_TRUE(program.WaitForEnd());
  EXPECT_EQ(program.ExitStatus(), test.status);
  const std::string output = standard_output.Content();
  const std::string errors = standard_error.Content();
  EXPECT_EQ(output.rfind(test.standard_output_start, 0), 0u) << Escaped(output);
  EXPECT_EQ(errors.rfind(test.standard_error_start, 0), 0u) << Escaped(errors);
  if (test.status != 0) {
    EXPECT_EQ(output, "");
    EXPECT_NE(errors.find("'mausmenu --help'"), std::string::npos) << errors;
  }
  ExpectTerminalUntouched(program);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLine,
    ::testing::Values(
        ArgumentsCase{"help", "--help", 0, "Usage: mausmenu [--help | --version]\n", ""},
        ArgumentsCase{"version", "--version", 0, "mausmenu " MAUSMENU_PROJECT_VERSION "\n", ""},
        ArgumentsCase{"bogus", "--bogus", 2, "", "mausmenu: unknown argument '--bogus'\n"},
        ArgumentsCase{"short_h", "-h", 2, "", "mausmenu: unknown argument '-h'\n"},
        ArgumentsCase{"empty", "''", 2, "", "mausmenu: unknown argument ''\n"},
        ArgumentsCase{"two", "--help --version", 2, "", "mausmenu: extra argument '--version'\n"}),
    [](const ::testing::TestParamInfo<ArgumentsCase>& param_info) {
      return param_info.param.name;
    });

// Its standard output the pane: the pane shows the usage and nothing else.
TEST(CommandLineOnTheTerminal, HelpShowsTheUsageAloneAndLeavesTheSettings) {
  const test_support::CommandResult usage = RunWithoutTerminal("--help");
  TmuxProgram program({.redirect = "--help"});
  ASSERT_TRUE(program.WaitForEnd());
  EXPECT_EQ(program.ExitStatus(), 0);
  std::vector<std::pair<int, std::string>> rows;
  std::istringstream lines(usage.output);
  for (std::string line; std::getline(lines, line);) {
    rows.emplace_back(static_cast<int>(rows.size()) + 1, line);
  }
  const Screen screen = program.Capture();
  EXPECT_EQ(screen.AllText(), ScreenText(rows)) << screen.Dump();
  EXPECT_EQ(program.Query("#{cursor_x},#{cursor_y}"), "0," + std::to_string(rows.size()));
  EXPECT_EQ(MouseModes(program), kReportingOff);
  EXPECT_EQ(program.SettingsAfter(), program.SettingsBefore()) << "stty -g after vs. before";
  EXPECT_EQ(program.Leftover(), "") << Escaped(program.Leftover());
}

// No terminal at all: the same answers, and nothing else.
TEST(CommandLineWithoutTerminal, AnswersTheSame) {
  struct Case {
    std::string argument;
    int status;
    std::string output_start;
  };
  const std::vector<Case> CASES = {
      {"--help", 0, "Usage: mausmenu [--help | --version]\n"},
      {"--version", 0, "mausmenu " MAUSMENU_PROJECT_VERSION "\n"},
      {"--bogus", 2, "mausmenu: unknown argument '--bogus'\n"},
  };
  for (const Case& test : CASES) {
    SCOPED_TRACE(test.argument);
    const test_support::CommandResult result =
        test_support::RunCommand({"setsid", "-w", "sh", "-c", "exec \"$0\" \"$1\" </dev/null",
                                  ProgramBinary(), test.argument});
    ASSERT_TRUE(WIFEXITED(result.status));
    EXPECT_EQ(WEXITSTATUS(result.status), test.status);
    EXPECT_EQ(result.output.rfind(test.output_start, 0), 0u) << Escaped(result.output);
    EXPECT_EQ(result.output.find('\x1b'), std::string::npos) << Escaped(result.output);
  }
}

}  // namespace
}  // namespace e2e
