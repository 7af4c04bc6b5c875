/*
 * Runs one program as a job on a pseudo-terminal and lets a test watch and steer it. The
 * constructor forks a reaper, the reaper a shell, and the shell the job, then pumps until the pids
 * of shell and program are known or five seconds are over. Changes of state come back as
 * fixed-size records through one pipe; commands go to the shell as single bytes through another.
 * The test's object learns of output and reports only while Pump runs, and the waiting methods are
 * loops around it. Closing the command pipe is what ends the whole chain.
 */
#include "tests/e2e/job_session.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "tests/e2e/tmux.h"
#include "tests/support/run_command.h"

extern char** environ;

namespace e2e {
namespace {

enum class Kind { kShell, kStarted, kExited, kSignaled, kStopped, kContinued };

struct Report {
  Kind kind;
  int pid;
  int value;
  long cpu_ms;
};

// A Report is far smaller than PIPE_BUF, so each write is atomic: the reaper, the shell and an
// orphaned job's leader share one pipe without mixing their records.
void Send(int fd, Kind kind, int pid, int value = 0, long cpu_ms = -1) {
  const Report report{kind, pid, value, cpu_ms};
  (void)!::write(fd, &report, sizeof report);
}

// Reports every change of the caller's children until it has none; the
// reaper and the shell both run it.  The shell also takes commands.
void ReportChildren(int report_fd, int command_fd, int job, int terminal) {
  for (;;) {
    if (command_fd >= 0) {
      // In the shell this poll of at most 10 ms also paces the loop, as its wait4 returns at once.
      // The reaper takes no commands and sleeps in wait4 instead.
      pollfd entry{command_fd, POLLIN, 0};
      if (::poll(&entry, 1, 10) > 0) {
        char command = 0;
        if (::read(command_fd, &command, 1) <= 0) {
          ::kill(-job, SIGKILL);
          ::_exit(0);
        }
        // The terminal is handed over before SIGCONT; the other way round the job could wake in
        // the background and be stopped again at its next read.
        if (command == 'F') ::tcsetpgrp(terminal, job);
        if (command == 'F' || command == 'B') ::kill(-job, SIGCONT);
        if (command == 'T') ::tcsetpgrp(terminal, ::getpgrp());
      }
    }
    int status = 0;
    rusage usage{};
    const int options = WUNTRACED | WCONTINUED | (command_fd >= 0 ? WNOHANG : 0);
    const pid_t pid = ::wait4(-1, &status, options, &usage);
    // Only the reaper leaves when it has no children. The shell outlives its job, still able to
    // take commands, until the command pipe is closed.
    if (pid < 0 && errno == ECHILD && command_fd < 0) ::_exit(0);
    if (pid <= 0) continue;
    // The microseconds are added before the division, so their carry is kept: 1.5 s user and 0.7 s
    // system give 1000 + 1200000 / 1000 = 2200 ms.
    const long cpu_ms = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000L +
                        (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
    if (WIFEXITED(status)) Send(report_fd, Kind::kExited, pid, WEXITSTATUS(status), cpu_ms);
    if (WIFSIGNALED(status)) Send(report_fd, Kind::kSignaled, pid, WTERMSIG(status), cpu_ms);
    if (WIFSTOPPED(status)) Send(report_fd, Kind::kStopped, pid, WSTOPSIG(status));
    if (WIFCONTINUED(status)) Send(report_fd, Kind::kContinued, pid);
  }
}

// Everything the children need, made before the fork.
struct Launch {
  std::vector<std::string> args;
  std::vector<std::string> env;
  std::vector<char*> argv;
  std::vector<char*> envp;
  JobOptions options;
  std::string slave_name;
};

// In the program's process: the dispositions and mask a shell gives a job,
// then the program.
[[noreturn]] void ExecProgram(Launch& launch) {
  // Ignored signals stay ignored across execve, and the shell ignores five of them. The calls for
  // SIGKILL and SIGSTOP fail, but those have their default action anyway.
  for (int signal_number = 1; signal_number < NSIG; ++signal_number)
    ::signal(signal_number, SIG_DFL);
  sigset_t mask;
  sigemptyset(&mask);
  if (launch.options.all_signals_blocked) sigfillset(&mask);
  ::sigprocmask(SIG_SETMASK, &mask, nullptr);
  if (launch.options.without_sys_admin && !DropSysAdmin()) ::_exit(126);
  ::execve(launch.argv[0], launch.argv.data(), launch.envp.data());
  ::_exit(127);
}

// The shell: leads a new session on the terminal and starts the job.
[[noreturn]] void RunShell(Launch& launch, int report_fd, int command_fd) {
  ::setsid();
  // The controlling terminal.
  const int terminal = ::open(launch.slave_name.c_str(), O_RDWR | O_CLOEXEC);
  ::dup2(terminal, STDIN_FILENO);
  ::dup2(terminal, STDOUT_FILENO);
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  ::dup2(null, STDERR_FILENO);
  // With SIGTTOU ignored the shell can call tcsetpgrp from the background, which would otherwise
  // stop it. The job's child inherits this until ExecProgram resets it.
  for (const int signal_number : {SIGTTOU, SIGTTIN, SIGTSTP, SIGINT, SIGQUIT}) {
    ::signal(signal_number, SIG_IGN);
  }
  if (launch.options.nonblocking) {
    ::fcntl(STDIN_FILENO, F_SETFL, ::fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
  }
  // A job whose leader starts the program and goes, as for an orphaned
  // job; the program of a session of its own leads it.
  const bool own_session = launch.options.own_session;
  const bool orphaned = launch.options.start == JobOptions::Start::kOrphaned || own_session;
  const bool foreground = launch.options.start == JobOptions::Start::kForeground;
  const pid_t job = ::fork();
  if (job == 0) {
    ::setpgid(0, 0);
    // Child and shell both set the group and the foreground, so it does not matter which runs
    // first. Here it has to precede ExecProgram, while SIGTTOU is still ignored.
    if (foreground) ::tcsetpgrp(STDIN_FILENO, ::getpid());
    if (!orphaned) ExecProgram(launch);
    // The job's leader starts the program and goes: nobody in the session
    // is then the parent of the program, whose parent is the reaper.
    const pid_t program = ::fork();
    if (program == 0) {
      // setsid fails for the leader of a process group. The job's leader is one; this second child
      // is not, so it can start a session.
      if (own_session) ::setsid();
      ExecProgram(launch);
    }
    Send(report_fd, Kind::kStarted, program);
    ::_exit(0);
  }
  ::setpgid(job, job);
  if (foreground) ::tcsetpgrp(STDIN_FILENO, job);
  // Sent before the loop, so that kStarted stands in the pipe ahead of any report of the program's
  // end. An orphaned job's leader likewise sends it before it exits, and only then does the reaper
  // inherit the program.
  if (!orphaned) Send(report_fd, Kind::kStarted, job);
  ReportChildren(report_fd, command_fd, job, STDIN_FILENO);
  ::_exit(0);
}

std::vector<std::string> ProgramArgs() {
  std::vector<std::string> args;
  if (const char* wrapper = std::getenv("MAUSMENU_E2E_WRAPPER")) {
    std::istringstream words(wrapper);
    for (std::string word; words >> word;) args.push_back(word);
  }
  // execve does not search PATH, so env does it for a bare name: "valgrind -q" becomes
  // /usr/bin/env, valgrind, -q and then the program.
  if (!args.empty() && args[0].find('/') == std::string::npos)
    args.insert(args.begin(), "/usr/bin/env");
  args.push_back(ProgramBinary());
  return args;
}

void PrepareLaunch(Launch& launch) {
  launch.args = ProgramArgs();
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view variable(*entry);
    if (variable.rfind("TERM=", 0) != 0 && variable.rfind("COLORTERM=", 0) != 0) {
      launch.env.emplace_back(variable);
    }
  }
  launch.env.push_back("TERM=" + launch.options.term);
  launch.argv = test_support::Argv(launch.args);
  launch.envp = test_support::Argv(launch.env);
}

}  // namespace

JobSession::JobSession(JobOptions options) {
  // Every descriptor of the test's is closed when the program starts.
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ::grantpt(master_);
  ::unlockpt(master_);
  Launch launch;
  launch.options = options;
  launch.slave_name = ::ptsname(master_);
  PrepareLaunch(launch);
  const winsize size{25, 80, 0, 0};
  ::ioctl(master_, TIOCSWINSZ, &size);
  // Held open for the object's whole life: on Linux, reading the master fails with EIO once no
  // slave is open. O_NOCTTY keeps the terminal from becoming the test's own controlling one.
  slave_ = ::open(launch.slave_name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ::tcgetattr(slave_, &settings_before_);
  if (options.tostop) {
    settings_before_.c_lflag |= TOSTOP;
    ::tcsetattr(slave_, TCSANOW, &settings_before_);
  }
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  int command_pipe[2];
  int report_pipe[2];
  if (::pipe2(command_pipe, O_CLOEXEC) != 0 || ::pipe2(report_pipe, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe failed";
    return;
  }
  reaper_pid_ = ::fork();
  if (reaper_pid_ == 0) {
    ::close(command_pipe[1]);
    ::close(report_pipe[0]);
    ::close(master_);
    ::close(slave_);
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    // The write end of the command pipe is closed by now. A copy inherited by the shell would keep
    // its read from ever seeing the end of the file.
    const pid_t shell = ::fork();
    if (shell == 0) RunShell(launch, report_pipe[1], command_pipe[0]);
    Send(report_pipe[1], Kind::kShell, shell);
    ::close(command_pipe[0]);
    ReportChildren(report_pipe[1], -1, 0, -1);
  }
  ::close(command_pipe[0]);
  ::close(report_pipe[1]);
  command_fd_ = command_pipe[1];
  report_fd_ = report_pipe[0];
  ::fcntl(report_fd_, F_SETFL, O_NONBLOCK);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while ((program_pid_ <= 0 || shell_pid_ <= 0) && std::chrono::steady_clock::now() < give_up) {
    Pump();
    ::usleep(1000);
  }
  if (program_pid_ <= 0) ADD_FAILURE() << "the program did not start";
}

JobSession::~JobSession() {
  // The order matters. The direct kill also reaches a program in its own session, which the
  // shell's kill of the job's group misses. Closing the pipe then ends the shell, the reaper runs
  // out of children, and waitpid can return.
  if (program_pid_ > 0 && !ended_) ::kill(program_pid_, SIGKILL);
  if (command_fd_ >= 0) ::close(command_fd_);
  if (reaper_pid_ > 0) ::waitpid(reaper_pid_, nullptr, 0);
  for (const int fd : {report_fd_, slave_, master_}) {
    if (fd >= 0) ::close(fd);
  }
}

void JobSession::TakeReport() {
  Report report{};
  while (::read(report_fd_, &report, sizeof report) == sizeof report) {
    if (report.kind == Kind::kShell) shell_pid_ = report.pid;
    if (report.kind == Kind::kStarted) program_pid_ = report.pid;
    // Shell and reaper also report children that are not the program, such as an orphaned job's
    // leader or the shell itself; those must not count as the job's end.
    if (report.pid != program_pid_ || program_pid_ <= 0) continue;
    if (report.kind == Kind::kStopped) stopped_ = true;
    if (report.kind == Kind::kContinued) stopped_ = false;
    if (report.kind == Kind::kExited || report.kind == Kind::kSignaled) {
      ended_ = true;
      stopped_ = false;
      end_ = {report.kind == Kind::kExited, report.value, report.cpu_ms};
    }
  }
}

void JobSession::Pump() {
  // Reports come first, so that after a report of the end the output is read once more, and also
  // while reading is paused, so that stops and ends are still noticed.
  TakeReport();
  if (paused_) return;
  char buffer[4096];
  for (ssize_t count; (count = ::read(master_, buffer, sizeof buffer)) > 0;) {
    output_.append(buffer, static_cast<std::size_t>(count));
  }
}

namespace {

::testing::AssertionResult PumpUntil(JobSession& session, const std::function<bool()>& holds,
                                     int limit_ms, std::string_view what) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
  for (;;) {
    session.Pump();
    if (holds()) return ::testing::AssertionSuccess();
    if (std::chrono::steady_clock::now() >= give_up) break;
    ::usleep(2000);
  }
  const std::string& output = session.Output();
  const std::size_t tail = output.size() > 300 ? output.size() - 300 : 0;
  return ::testing::AssertionFailure()
         << "no " << what << " after " << limit_ms << " ms; output ends in "
         << ::testing::PrintToString(output.substr(tail));
}

}  // namespace

::testing::AssertionResult JobSession::WaitForOutput(std::string_view text, std::size_t from,
                                                     int limit_ms) {
  return PumpUntil(
      *this,
      [&] { return output_.size() >= from && output_.find(text, from) != std::string::npos; },
      limit_ms, ::testing::PrintToString(std::string(text)));
}

::testing::AssertionResult JobSession::WaitForStop(int limit_ms) {
  return PumpUntil(
      *this, [this] { return stopped_ || ended_; }, limit_ms, "stop of the job");
}

::testing::AssertionResult JobSession::WaitForEnd(int limit_ms) {
  return PumpUntil(
      *this, [this] { return ended_; }, limit_ms, "end of the job");
}

void JobSession::PumpFor(std::chrono::milliseconds span) {
  const auto until = std::chrono::steady_clock::now() + span;
  while (std::chrono::steady_clock::now() < until) {
    Pump();
    ::usleep(2000);
  }
  Pump();
}

::testing::AssertionResult JobSession::TakeTerminal(int limit_ms) {
  Command('T');
  // The shell acts on the command some time later, hence the wait. It leads its session and so its
  // group, which is why the foreground group can be compared with its pid.
  return PumpUntil(
      *this, [this] { return ::tcgetpgrp(master_) == shell_pid_; }, limit_ms,
      "terminal back with the shell");
}

void JobSession::Type(std::string_view bytes) {
  (void)!::write(master_, bytes.data(), bytes.size());
}

void JobSession::Command(char command) { (void)!::write(command_fd_, &command, 1); }

termios JobSession::Settings() const {
  termios settings{};
  ::tcgetattr(slave_, &settings);
  return settings;
}

int JobSession::ShellFlags() const {
  std::ifstream info("/proc/" + std::to_string(shell_pid_) + "/fdinfo/0");
  for (std::string line; std::getline(info, line);) {
    // The kernel prints the flags in octal: "flags:\t04002" gives 2050, on x86 O_RDWR |
    // O_NONBLOCK. slave_ would not show them, being a separate open description.
    if (line.rfind("flags:", 0) == 0)
      return static_cast<int>(std::strtol(line.c_str() + 6, nullptr, 8));
  }
  return -1;
}

long JobSession::CpuTicks() const {
  std::ifstream file("/proc/" + std::to_string(program_pid_) + "/stat");
  std::string line;
  std::getline(file, line);
  // The program's name stands in parentheses and may itself hold spaces or ")", so the fields are
  // counted from the last one. The state is then fields[0], and user and system time, the 14th and
  // 15th of the line, are fields[11] and fields[12].
  const std::size_t name_end = line.rfind(')');
  if (name_end == std::string::npos) return -1;
  std::istringstream rest(line.substr(name_end + 1));
  std::vector<std::string> fields;
  for (std::string field; rest >> field;) fields.push_back(field);
  if (fields.size() < 13) return -1;
  return std::atol(fields[11].c_str()) + std::atol(fields[12].c_str());
}

std::string JobSession::LeftoverInput() const {
  termios settings{};
  if (::tcgetattr(slave_, &settings) != 0) return "";
  termios raw = settings;
  // Without ICANON an unfinished line can be read too. TCSANOW changes the mode without discarding
  // the waiting input, as TCSAFLUSH would.
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  ::tcsetattr(slave_, TCSANOW, &raw);
  std::string leftover;
  char buffer[4096];
  pollfd entry{slave_, POLLIN, 0};
  // The input counts as empty after 100 ms without a byte. Reading consumes it, so a second call
  // does not find the same bytes again.
  while (::poll(&entry, 1, 100) > 0) {
    const ssize_t count = ::read(slave_, buffer, sizeof buffer);
    if (count <= 0) break;
    leftover.append(buffer, static_cast<std::size_t>(count));
  }
  ::tcsetattr(slave_, TCSANOW, &settings);
  return leftover;
}

bool DropSysAdmin() {
  ::prctl(PR_CAPBSET_DROP, CAP_SYS_ADMIN, 0, 0, 0);  // refused where it was never there
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  if (::syscall(SYS_capget, &header, data) != 0) return false;
  const auto bit = static_cast<__u32>(CAP_TO_MASK(CAP_SYS_ADMIN));
  auto& sets = data[CAP_TO_INDEX(CAP_SYS_ADMIN)];
  // The effective set must stay within the permitted one, or capset refuses the change, so both
  // lose the bit. The other capabilities keep what capget returned.
  sets.effective &= ~bit;
  sets.permitted &= ~bit;
  sets.inheritable &= ~bit;
  if (::syscall(SYS_capset, &header, data) != 0) return false;
  // Root gets the bounding set on exec; other users only what files grant.
  return ::prctl(PR_CAPBSET_READ, CAP_SYS_ADMIN, 0, 0, 0) == 0 || ::geteuid() != 0;
}

// ISIG counts as well: a terminal without echo and lines that still turns Ctrl-C into a signal is
// not raw here.
bool IsRaw(const termios& settings) { return (settings.c_lflag & (ICANON | ECHO | ISIG)) == 0; }

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

}  // namespace e2e
