#include "tests/e2e/tmux.h"

#include "tests/support/run_command.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace e2e {
namespace {

using namespace std::chrono_literals;
using test_support::CommandResult;

std::string SocketName() { return "mausmenu-e2e-" + std::to_string(::getpid()); }

// Runs tmux on the private server with `args`, no shell in between; tests
// started inside tmux drive their own server alike.
CommandResult RunTmux(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"tmux", "-L", SocketName(), "-f", "/dev/null"};
  argv.insert(argv.end(), args.begin(), args.end());
  return test_support::RunCommand(std::move(argv), {"TMUX="});
}

// Where the private server's socket lies, once a session has told.
std::string& SocketPath() {
  static std::string path;
  return path;
}

// Kills the private tmux server once all tests have run and removes its
// socket.
class TmuxServerEnvironment : public ::testing::Environment {
 public:
  void TearDown() override {
    RunTmux({"kill-server"});
    if (!SocketPath().empty()) ::unlink(SocketPath().c_str());
  }
};
[[maybe_unused]] ::testing::Environment* const kServerEnvironment =
    ::testing::AddGlobalTestEnvironment(new TmuxServerEnvironment);

// Quotes `text` for sh in single quotes.
std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The wrapper run in the pane.  Files in the run's directory:
// before, after: stty -g; flags-before, flags-after: the file flags of the
// shell's terminal (F_GETFL in octal, from /proc); pid: the program's pid; program-errors: its
// standard error; leftover: what was waiting
// at the terminal after the end (read for 0.1 s); status: the exit status,
// written last.  With `hold`, "held" marks that the wrapper waits for "go".
// Prints the file flags of the shell's standard input, the pane's terminal.
const std::string kRecordFlags = "sed -n 's/^flags:[[:space:]]*//p' /proc/$$/fdinfo/0";

std::string WrapperScript(const std::string& dir, const ProgramOptions& options) {
  const bool hold = options.hold_before_start;
  const char* wrapper = std::getenv("MAUSMENU_E2E_WRAPPER");
  std::string command = options.launcher;
  if (wrapper != nullptr && *wrapper != '\0') command += std::string(" ") + wrapper;
  command += " \"$2\" 2>\"$1/program-errors\" " + options.redirect;
  const std::string program = options.crashable ? MAUSMENU_CRASHABLE_BINARY : ProgramBinary();
  // The shell's own messages ("Terminated") and the program's standard
  // error go to files, not onto the screen.
  std::string script = "d=" + ShellQuoted(dir) + "\n" +
                       "exec 2>\"$d/shell-errors\"\n"
                       "stty -g > \"$d/before\"\n" +
                       kRecordFlags + " > \"$d/flags-before\"\n";
  if (hold) {
    script +=
        ": > \"$d/held\"\n"
        "while [ ! -e \"$d/go\" ]; do sleep 0.01; done\n";
  }
  if (!options.before_start.empty()) script += options.before_start + "\n";
  if (options.job_control) script += "set -m\n";
  script += "sh -c " + ShellQuoted("echo $$ > \"$1/pid\"; exec " + command) + " sh \"$d\" " +
            ShellQuoted(program) + "\n" + "status=$?\n";
  if (options.job_control) {
    // 148: stopped by SIGTSTP.
    script +=
        "while [ $status -eq 148 ]; do\n"
        "  while [ ! -e \"$d/resume\" ]; do sleep 0.01; done\n"
        "  rm -f \"$d/resume\"\n"
        "  fg >/dev/null\n"
        "  status=$?\n"
        "done\n"
        "set +m\n";
  }
  script += "stty -g > \"$d/after\"\n" + kRecordFlags + " > \"$d/flags-after\"\n" +
            "stty -icanon -echo min 0 time 1\n"
            "dd bs=4096 count=1 of=\"$d/leftover\" 2>/dev/null\n"
            "echo $status > \"$d/status.new\"\n"
            "mv \"$d/status.new\" \"$d/status\"\n"
            // Keeps the pane, and so the last screen, while the tests run.
            "while kill -0 " +
            std::to_string(::getpid()) + " 2>/dev/null; do sleep 1; done\n";
  return script;
}

// `errors` without valgrind's note that it does not know an ioctl (TIOCSTI,
// used to hand keys back): a note about valgrind, not about the program.
std::string WithoutIoctlNotes(const std::string& errors) {
  std::istringstream lines(errors);
  std::string kept;
  for (std::string line; std::getline(lines, line);) {
    const bool note = line.rfind("==", 0) == 0 &&
                      (line.find("unhandled ioctl") != std::string::npos ||
                       line.find("spurious value errors") != std::string::npos ||
                       line.find("README_MISSING_SYSCALL_OR_IOCTL") != std::string::npos);
    if (!note) kept += line + "\n";
  }
  return kept;
}

int SessionNumber() {
  static int next = 0;
  return ++next;
}

}  // namespace

// ---------------------------------------------------------------- TmuxProgram

TmuxProgram::TmuxProgram(ProgramOptions options) {
  char dir_template[] = "/tmp/mausmenu-e2e-XXXXXX";
  if (::mkdtemp(dir_template) == nullptr) {
    ADD_FAILURE() << "mkdtemp failed";
    return;
  }
  dir_ = dir_template;
  std::ofstream(dir_ + "/run.sh") << WrapperScript(dir_, options);
  session_ = "e2e" + std::to_string(SessionNumber());
  const std::string command = "env -u COLORTERM TERM=" + ShellQuoted(options.term) + " " +
                              options.env + " sh " + ShellQuoted(dir_ + "/run.sh");
  // The status line goes off before the session exists, so the pane is
  // 80x25 from its first moment.  The server ends by itself once the last
  // session is gone; a new session that meets a server just ending ("server
  // exited unexpectedly") is tried again and starts a new one.
  const std::vector<std::string> start = {"start-server",
                                          ";",
                                          "set-option",
                                          "-g",
                                          "status",
                                          "off",
                                          ";",
                                          "new-session",
                                          "-d",
                                          "-s",
                                          session_,
                                          "-x",
                                          std::to_string(kColumns),
                                          "-y",
                                          std::to_string(kRows),
                                          command};
  CommandResult started = RunTmux(start);
  const auto deadline = std::chrono::steady_clock::now() + 1s;
  while (started.status != 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(kPollInterval);
    started = RunTmux(start);
  }
  if (started.status != 0) {
    ADD_FAILURE() << "tmux new-session failed: " << started.output;
    return;
  }
  if (SocketPath().empty()) SocketPath() = Query("#{socket_path}");
}

TmuxProgram::~TmuxProgram() {
  if (!session_.empty()) RunTmux({"kill-session", "-t", session_});
  // The program has nothing to say on standard error; a sanitizer report
  // lands here.
  const std::string errors = WithoutIoctlNotes(ReadRecord("program-errors"));
  if (!errors.empty()) ADD_FAILURE() << "the program wrote to standard error:\n" << errors;
  if (!dir_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
}

::testing::AssertionResult TmuxProgram::WaitUntilHeld() {
  return WaitUntil([this](const Screen&) { return HasRecord("held"); }, "the wrapper to hold");
}

void TmuxProgram::StartProgram() { std::ofstream(dir_ + "/go") << "go\n"; }

void TmuxProgram::Resume() { std::ofstream(dir_ + "/resume") << "resume\n"; }

void TmuxProgram::SendKeys(const std::vector<std::string>& key_names) {
  for (const auto& key : key_names) {
    const CommandResult sent = RunTmux({"send-keys", "-t", session_, key});
    if (sent.status != 0) ADD_FAILURE() << "send-keys " << key << ": " << sent.output;
  }
}

void TmuxProgram::SendBytes(std::string_view bytes) {
  const CommandResult sent = RunTmux({"send-keys", "-t", session_, "-l", std::string(bytes)});
  if (sent.status != 0) {
    ADD_FAILURE() << "send-keys -l \"" << Escaped(bytes) << "\": " << sent.output;
  }
}

::testing::AssertionResult TmuxProgram::Signal(int signal) {
  auto found =
      WaitUntil([this](const Screen&) { return !ReadRecord("pid").empty(); }, "the program's pid");
  if (!found) return found;
  const int pid = std::atoi(ReadRecord("pid").c_str());
  if (pid <= 1 || ::kill(pid, signal) != 0) {
    return ::testing::AssertionFailure() << "kill(" << pid << ", " << signal << ") failed";
  }
  return ::testing::AssertionSuccess();
}

Screen TmuxProgram::Capture() const {
  return Screen::Parse(RunTmux({"capture-pane", "-p", "-e", "-N", "-t", session_}).output);
}

std::string TmuxProgram::History() const {
  return RunTmux({"capture-pane", "-p", "-S", "-", "-E", "-1", "-t", session_}).output;
}

std::string TmuxProgram::Query(std::string_view format) const {
  std::string answer =
      RunTmux({"display-message", "-p", "-t", session_, std::string(format)}).output;
  while (!answer.empty() && answer.back() == '\n') answer.pop_back();
  return answer;
}

int TmuxProgram::QueryNumber(std::string_view format) const {
  const std::string answer = Query(format);
  return answer.empty() ? -1 : std::atoi(answer.c_str());
}

::testing::AssertionResult TmuxProgram::WaitUntil(const std::function<bool(const Screen&)>& holds,
                                                  std::string_view what) {
  return WaitUntil(holds, what, static_cast<int>(std::chrono::milliseconds(kWaitLimit).count()));
}

::testing::AssertionResult TmuxProgram::WaitUntil(const std::function<bool(const Screen&)>& holds,
                                                  std::string_view what, int limit_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
  Screen screen = Capture();
  while (!holds(screen)) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return ::testing::AssertionFailure() << "gave up after " << limit_ms << " ms waiting for "
                                           << what << "; the screen shows:\n"
                                           << screen.Dump();
    }
    std::this_thread::sleep_for(kPollInterval);
    screen = Capture();
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult TmuxProgram::WaitForText(int row, int column, std::string_view text) {
  std::ostringstream what;
  what << "\"" << Escaped(text) << "\" at row " << row << ", column " << column;
  return WaitUntil(
      [&](const Screen& screen) {
        // Glyph by glyph: one cell may hold several UTF-8 bytes.
        std::string shown;
        for (int c = column; c <= kColumns && shown.size() < text.size(); ++c) {
          shown += screen.At(row, c).glyph;
        }
        return shown == text;
      },
      what.str());
}

::testing::AssertionResult TmuxProgram::WaitForEnd() {
  return WaitUntil([this](const Screen&) { return Ended(); }, "the program to end");
}

bool UnderWrapper() {
  const char* wrapper = std::getenv("MAUSMENU_E2E_WRAPPER");
  return wrapper != nullptr && *wrapper != '\0';
}

std::string ProgramBinary() {
  const char* program = std::getenv("MAUSMENU_E2E_PROGRAM");
  return program != nullptr && *program != '\0' ? program : MAUSMENU_BINARY;
}

void TmuxProgram::SendFile(const std::string& path) {
  const std::string buffer = "file-" + session_;
  const CommandResult loaded = RunTmux({"load-buffer", "-b", buffer, path});
  if (loaded.status != 0) ADD_FAILURE() << "load-buffer " << path << ": " << loaded.output;
  const CommandResult pasted = RunTmux({"paste-buffer", "-d", "-r", "-b", buffer, "-t", session_});
  if (pasted.status != 0) ADD_FAILURE() << "paste-buffer: " << pasted.output;
}

void TmuxProgram::Resize(int columns, int rows) {
  const CommandResult resized = RunTmux(
      {"resize-window", "-t", session_, "-x", std::to_string(columns), "-y", std::to_string(rows)});
  if (resized.status != 0) ADD_FAILURE() << "resize-window: " << resized.output;
}

void TmuxProgram::KillPane() {
  const CommandResult killed = RunTmux({"kill-pane", "-t", session_});
  if (killed.status != 0) ADD_FAILURE() << "kill-pane: " << killed.output;
}

std::string TmuxProgram::PaneTty() const { return Query("#{pane_tty}"); }

std::string TmuxProgram::SettingsNow() const {
  std::vector<std::string> args = {"stty", "-g", "-F", PaneTty()};
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(pipe_fds[1], STDOUT_FILENO);
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ::execvp("stty", argv.data());
    ::_exit(127);
  }
  ::close(pipe_fds[1]);
  std::string output;
  char buffer[512];
  ssize_t got;
  while ((got = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0) {
    output.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(pipe_fds[0]);
  int status = 0;
  if (child > 0) ::waitpid(child, &status, 0);
  return output;
}

int TmuxProgram::ServerPid() const { return std::atoi(Query("#{pid}").c_str()); }

bool TmuxProgram::Ended() const { return HasRecord("status"); }

int TmuxProgram::ExitStatus() const {
  const std::string status = ReadRecord("status");
  return status.empty() ? -1 : std::atoi(status.c_str());
}

std::string TmuxProgram::SettingsBefore() const { return ReadRecord("before"); }
std::string TmuxProgram::SettingsAfter() const { return ReadRecord("after"); }
std::string TmuxProgram::Leftover() const { return ReadRecord("leftover"); }
std::string TmuxProgram::FlagsBefore() const { return ReadRecord("flags-before"); }
std::string TmuxProgram::FlagsAfter() const { return ReadRecord("flags-after"); }

std::string TmuxProgram::ReadRecord(std::string_view name) const {
  std::ifstream file(dir_ + "/" + std::string(name), std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

bool TmuxProgram::HasRecord(std::string_view name) const {
  struct stat info;
  return ::stat((dir_ + "/" + std::string(name)).c_str(), &info) == 0;
}

}  // namespace e2e
