// The command line: the program takes no arguments but --help and --version.
// Pure: no I/O, no system headers (the Windows build shares it).
#pragma once

#include <span>
#include <string>

namespace app {

// What main does with its arguments.
struct CommandLineAnswer {
  bool run_program = false;     // no arguments: the program runs
  std::string standard_output;  // else written to standard output,
  std::string standard_error;   // and to standard error,
  int status = 0;               // and the process ends with this status
};

// The answer to the arguments after the program's name (argv[1] on):
//   none         the program runs
//   --help       a short usage on standard output, status 0
//   --version    "mausmenu <version>\n" on standard output, status 0
//   anything else, or a second argument: on standard error a line naming
//   that argument (bytes outside printable ASCII, and the backslash, shown
//   as \xHH and \\) and a line naming --help, status 2.  So are -h, -- and
//   the empty argument.
// Nothing else: neither answer touches the terminal.
CommandLineAnswer AnswerCommandLine(std::span<const char* const> arguments);

}  // namespace app
