// Starting, watching and ending the processes of a real-terminal run: no
// shell in between, every child reaped.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/run_command.h"

namespace real_terminal {

using test_support::Argv;
using test_support::CommandResult;
using test_support::RunCommand;

// Starts `args` in a process group of its own with exactly the environment
// `env`, standard input from /dev/null and standard output and error into
// `log`; `keep_fd` stays open in the child.  Returns the pid, 0 on failure.
pid_t Spawn(std::vector<std::string> args, std::vector<std::string> env, const std::string& log,
            int keep_fd = -1);
// Whether `pid` runs; a zombie does not.
bool Running(pid_t pid);
// Waits up to `limit` for `pid` to end.
bool WaitGone(pid_t pid, std::chrono::milliseconds limit);
// Ends a process that is not our child: SIGTERM, then SIGKILL after 5 s.
void EndProcess(pid_t pid);
// Ends a child of ours the same way and reaps it; `pid` becomes 0.
void EndChild(pid_t& pid);
bool OnPath(const std::string& name);
// `text` in single quotes for /bin/sh.
std::string ShellQuoted(const std::string& text);

}  // namespace real_terminal
