// Starting, watching and ending the processes of a real-terminal run.
#include "tests/real_terminal/processes.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace real_terminal {

using namespace std::chrono_literals;

// Starts `args` with exactly the environment `env`, standard input from
// /dev/null and standard output and error into `log`; `keep_fd` stays open
// in the child.  Returns the pid, 0 on failure.
pid_t Spawn(std::vector<std::string> args, std::vector<std::string> env, const std::string& log,
            int keep_fd) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::setpgid(0, 0);
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    ::dup2(in, STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(out, STDERR_FILENO);
    for (int fd = 3; fd < 256; ++fd) {
      if (fd != keep_fd) ::close(fd);
    }
    std::vector<char*> envp = Argv(env);
    ::execvpe(args[0].c_str(), Argv(args).data(), envp.data());
    ::_exit(127);
  }
  return child > 0 ? child : 0;
}

// Whether `pid` runs (a zombie does not: with its parent gone nobody may
// reap it).
bool Running(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (pid <= 1 || !std::getline(file, line)) return false;
  const std::size_t name_end = line.rfind(')');
  if (name_end == std::string::npos || name_end + 2 >= line.size()) return false;
  const char state = line[name_end + 2];
  return state != 'Z' && state != 'X';
}

// Waits up to `limit` for `pid` to end.
bool WaitGone(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (Running(pid)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// Ends a process that is not our child: SIGTERM, then SIGKILL after 5 s.
void EndProcess(pid_t pid) {
  if (!Running(pid)) return;
  ::kill(pid, SIGTERM);
  if (!WaitGone(pid, 5s)) ::kill(pid, SIGKILL);
}

// Sends SIGTERM, waits up to 5 s, then SIGKILL; reaps the child.
void EndChild(pid_t& pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(10ms);
  }
  pid = 0;
}

bool OnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    if (!dir.empty() && ::access((dir + "/" + name).c_str(), X_OK) == 0) return true;
  }
  return false;
}

std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace real_terminal
