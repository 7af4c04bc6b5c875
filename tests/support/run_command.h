// Runs a command with no shell in between, for the tests' harnesses.
#pragma once

#include <string>
#include <vector>

namespace test_support {

struct CommandResult {
  int status = -1;     // as waitpid gives it
  std::string output;  // standard output and standard error
};

// The argv view of `strings`, ending in a null pointer.
std::vector<char*> Argv(std::vector<std::string>& strings);

// Runs `args` with `extra_env` added to this process's environment ("NAME="
// unsets NAME) and waits for it.
CommandResult RunCommand(std::vector<std::string> args,
                         const std::vector<std::string>& extra_env = {});

}  // namespace test_support
