/*
 * Forks a child whose standard output and error share one pipe, applies the environment changes
 * there and execs the command, found through PATH. The parent drains the pipe to its end before it
 * waits, since a child blocked on a full pipe could not exit.
 */
#include "tests/support/run_command.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace test_support {

std::vector<char*> Argv(std::vector<std::string>& strings) {
  std::vector<char*> argv;
  // The pointers lead into the strings themselves, so `strings` must outlive the result unchanged.
  for (auto& s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  return argv;
}

CommandResult RunCommand(std::vector<std::string> args, const std::vector<std::string>& extra_env) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(pipe_fds[1], STDOUT_FILENO);
    ::dup2(pipe_fds[1], STDERR_FILENO);
    ::close(pipe_fds[0]);
    if (pipe_fds[1] > STDERR_FILENO) ::close(pipe_fds[1]);
    for (const auto& variable : extra_env) {
      const std::size_t equals = variable.find('=');
      const std::string name = variable.substr(0, equals);
      if (equals + 1 == variable.size()) {
        ::unsetenv(name.c_str());  // "NAME=": not set at all
      } else {
        ::setenv(name.c_str(), variable.c_str() + equals + 1, 1);
      }
    }
    ::execvp(args[0].c_str(), Argv(args).data());
    ::_exit(127);
  }
  ::close(pipe_fds[1]);
  CommandResult result;
  char buffer[4096];
  ssize_t got;
  while ((got = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0) {
    result.output.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(pipe_fds[0]);
  int status = 0;
  // After a failed fork `child` is -1: the read has met end of file at once, and the status keeps
  // its default of -1.
  if (child > 0 && ::waitpid(child, &status, 0) == child) result.status = status;
  return result;
}

}  // namespace test_support
