/*
 * Runs the program in a real terminal emulator on a virtual X display of its own and lets a test
 * act on it as a user would. The constructor makes a temporary directory with two shell scripts,
 * then brings up the display, the terminal and a tmux pane. Input goes in through xdotool as
 * pointer and key events; the bytes the terminal receives go to a file, which the pane replays so
 * that Capture can read cells and attributes. The shell around the program leaves small files in
 * the same directory, and the waiting methods poll either these or the screen. The destructor ends
 * the processes before it reads the program's error output and deletes the directory.
 */
#include "tests/real_terminal/x_terminal.h"

#include "tests/real_terminal/processes.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace real_terminal {
namespace {

using namespace std::chrono_literals;

constexpr auto kPollInterval = 30ms;
// Generous: a loaded machine running the sanitizer build next door.
constexpr auto kWaitLimit = 30s;

// The process id in the socket name gives each test process a tmux server of its own, apart from
// the user's and from those of tests running in parallel.
std::string TmuxSocket() { return "mausmenu-rt-" + std::to_string(::getpid()); }

CommandResult RunTmux(std::vector<std::string> args) {
  args.insert(args.begin(), {"tmux", "-L", TmuxSocket(), "-f", "/dev/null"});
  return RunCommand(std::move(args), {"TMUX="});
}

// Window titles and replay sessions draw on the same counter, so an XTerminalRun that starts fully
// uses two numbers: the first one in a process gets a title ending in "-1" and the session
// "replay2".
int RunNumber() {
  static int next = 0;
  return ++next;
}

// The script the terminal runs: `script` records both directions and runs
// shell.sh in its own pseudo-terminal.  Its pid goes to script-pid: it
// outlives a terminal that ends under it, and is ended on its own.
std::string TerminalScript(const std::string& dir) {
  // The pid is written before exec, which keeps it, so the number in script-pid is that of
  // `script` itself. -f flushes each write, without which the replay would lag behind the
  // terminal. The path of shell.sh is quoted twice because two shells read it: the one running
  // this script and the one that -c starts.
  return "echo $$ > " + ShellQuoted(dir + "/script-pid") + "\n" + "exec script -q -f -I " +
         ShellQuoted(dir + "/input") + " -O " + ShellQuoted(dir + "/output") + " -c " +
         ShellQuoted("sh " + ShellQuoted(dir + "/shell.sh")) + "\n";
}

// The shell around the program, which it runs `runs` times.  Files, each
// with the run's number n: before<n>, after<n> (stty -g), pid<n>,
// status<n> (written after "after"), line<n> (what the shell read after
// that end); program-errors collects the program's standard error.
std::string ShellScript(const std::string& dir, int runs, const std::string& before_program) {
  // The inner sh records its pid and then becomes the program through exec, so pid<n> names the
  // program and $? is its status. status<n> and line<n> are written under another name and
  // renamed, because the waits test only that a file exists and must not find a half-written one.
  // The read holds the loop: run 2 starts only after a line was typed following run 1, and end of
  // input ends the shell.
  return "d=" + ShellQuoted(dir) + "\n" + "runs=" + std::to_string(runs) + "\n" +
         "exec 2>\"$d/shell-errors\"\n"
         "n=1\n"
         "while [ $n -le $runs ]; do\n"
         "  stty -g > \"$d/before$n\"\n" +
         before_program + "\n" +
         "  sh -c 'echo $$ > \"$1/pid$3\"; exec \"$2\" 2>>\"$1/program-errors\"' sh \"$d\" " +
         ShellQuoted(MAUSMENU_BINARY) + " $n\n" +
         "  status=$?\n"
         "  stty -g > \"$d/after$n\"\n"
         "  echo $status > \"$d/status$n.new\"; mv \"$d/status$n.new\" \"$d/status$n\"\n"
         "  IFS= read -r line || exit\n"
         "  printf '%s' \"$line\" > \"$d/line$n.new\"; mv \"$d/line$n.new\" \"$d/line$n\"\n"
         "  n=$((n + 1))\n"
         "done\n";
}

// `script` begins both of its records with a line of its own.
std::string WithoutScriptHeader(std::string record) {
  // A header whose newline has not been written yet is dropped whole, so a record read very early
  // comes out empty. "Script started on ...\nabc" gives "abc".
  if (record.starts_with("Script started on ")) {
    const std::size_t line_end = record.find('\n');
    record.erase(0, line_end == std::string::npos ? record.size() : line_end + 1);
  }
  return record;
}

}  // namespace

XTerminalRun::XTerminalRun(const TerminalKind& kind, int runs) : runs_(runs) {
  // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
  // pointer to a literal.
  char dir_template[] = "/tmp/mausmenu-rt-XXXXXX";
  if (::mkdtemp(dir_template) == nullptr) {
    ADD_FAILURE() << "mkdtemp failed";
    return;
  }
  dir_ = dir_template;
  std::filesystem::create_directory(dir_ + "/home");
  std::ofstream(dir_ + "/terminal.sh") << TerminalScript(dir_);
  std::ofstream(dir_ + "/shell.sh") << ShellScript(dir_, runs, kind.before_program);
  // Each step needs the ones before it or stops the chain: the terminal reads the locale and
  // connects to the display. After a failure the members of later steps keep their initial values,
  // and the destructor still ends what was started.
  started_ = MakeLocale(kind) && StartDisplay() && StartTerminal(kind) && StartReplay(kind.latin1);
}

// The order matters: the terminal goes first, so that the program loses its terminal and can end
// by itself, and the display goes after its clients. The error record is read once the programs
// have gone, so that it includes what they wrote while ending, and before the directory is
// removed.
XTerminalRun::~XTerminalRun() {
  if (!replay_session_.empty()) RunTmux({"kill-session", "-t", replay_session_});
  EndChild(terminal_pid_);
  EndProcess(std::atoi(Record("script-pid").c_str()));
  for (int run = 1; run <= runs_; ++run) EndOrphanedProgram(run);
  EndChild(xvfb_pid_);
  const std::string errors = Record("program-errors");
  if (!errors.empty()) ADD_FAILURE() << "the program wrote to standard error:\n" << errors;
  if (!dir_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
}

// The program ends by itself once `script`, its terminal, has gone; one
// that still runs 5 s later is reported and killed.
void XTerminalRun::EndOrphanedProgram(int run) const {
  // A run that never started left no pid file; the empty record then gives pid 0. WaitGone has to
  // report that as gone, since kill with pid 0 signals the caller's whole process group.
  const int pid = std::atoi(Record("pid" + std::to_string(run)).c_str());
  if (WaitGone(pid, 5s)) return;
  ADD_FAILURE() << "the program (pid " << pid << ") still runs 5 s after its terminal ended";
  ::kill(pid, SIGKILL);
}

// Xvfb writes the display number it took to the -displayfd pipe once it
// accepts clients.
bool XTerminalRun::StartDisplay() {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return false;
  // The write end is handed to Xvfb, and this process closes its own copy right afterwards. With
  // that copy open, read could not report end of file if Xvfb died, and the loop below would run
  // to its time limit.
  xvfb_pid_ =
      Spawn({"Xvfb", "-displayfd", std::to_string(pipe_fds[1]), "-screen", "0", "1024x768x24",
             "-nolisten", "tcp", "-noreset"},
            {"PATH=" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin")},
            dir_ + "/xvfb.log", pipe_fds[1]);
  ::close(pipe_fds[1]);
  std::string number;
  pollfd ready{pipe_fds[0], POLLIN, 0};
  const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
  while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    // A timeout or an interrupted poll only leads back to the loop condition, so the deadline is
    // checked about every 100 ms.
    if (::poll(&ready, 1, 100) <= 0) continue;
    char buffer[16];
    const ssize_t got = ::read(pipe_fds[0], buffer, sizeof buffer);
    if (got <= 0) break;
    number.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(pipe_fds[0]);
  // The newline marks a complete number: digits alone may be the first part of one. "99\n" becomes
  // the display ":99".
  if (number.find('\n') == std::string::npos) {
    ADD_FAILURE() << "Xvfb gave no display number; its log:\n" << Record("xvfb.log");
    return false;
  }
  display_ = ":" + number.substr(0, number.find('\n'));
  return true;
}

bool XTerminalRun::MakeLocale(const TerminalKind& kind) {
  if (kind.latin1_locale_source.empty()) return true;
  std::filesystem::create_directories(dir_ + "/locales");
  const CommandResult made = RunCommand({"localedef", "-i", kind.latin1_locale_source, "-f",
                                         "ISO-8859-1", dir_ + "/locales/" + kind.lang});
  // localedef's warnings about the source give status 1; the locale is made.
  if (made.status > 1 || !std::filesystem::exists(dir_ + "/locales/" + kind.lang)) {
    ADD_FAILURE() << "localedef could not make " << kind.lang << ": " << made.output;
    return false;
  }
  return true;
}

bool XTerminalRun::StartTerminal(const TerminalKind& kind) {
  const std::string title =
      "mausmenu-rt-" + std::to_string(::getpid()) + "-" + std::to_string(RunNumber());
  // -e has to come last, because the terminal takes everything after it as the command to run.
  std::vector<std::string> args = {kind.executable};
  args.insert(args.end(), kind.arguments.begin(), kind.arguments.end());
  args.insert(args.end(), {kind.title_option, title, "-e", "sh", dir_ + "/terminal.sh"});
  // clang-format off
  std::vector<std::string> env = {
      "PATH=" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"),
      "HOME=" + dir_ + "/home", "SHELL=/bin/sh", "LANG=" + kind.lang, "DISPLAY=" + display_};
  // LOCPATH makes the C library look in the private directory, where MakeLocale has put the locale
  // named by LANG.
  if (!kind.latin1_locale_source.empty()) env.push_back("LOCPATH=" + dir_ + "/locales");
  // The sanitizer build's settings reach the program.
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string_view text(*variable);
    if (text.starts_with("ASAN_OPTIONS=") || text.starts_with("UBSAN_OPTIONS=") ||
        text.starts_with("LSAN_OPTIONS=")) {
      env.emplace_back(text);
    }
  }
  // clang-format on
  terminal_pid_ = Spawn(args, env, dir_ + "/terminal.log");
  if (terminal_pid_ == 0) {
    ADD_FAILURE() << "could not start " << kind.executable;
    return false;
  }
  return FindWindow(title, kind);
}

// Waits for the terminal's window, gives it the keyboard and measures its
// cells.  With no window manager the window stands where -geometry put it.
bool XTerminalRun::FindWindow(const std::string& title, const TerminalKind& kind) {
  const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
  std::string window;
  while (window.empty()) {
    // xdotool takes the name as a regular expression; without the anchors a search for a title
    // ending in "-1" would also match one ending in "-12".
    const CommandResult found =
        RunCommand({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"},
                   {"DISPLAY=" + display_});
    if (found.status == 0) window = found.output.substr(0, found.output.find('\n'));
    if (window.empty()) {
      // The deadline is looked at only after a search without result, so a window found late is
      // still accepted.
      if (std::chrono::steady_clock::now() >= deadline) {
        ADD_FAILURE() << "no terminal window appeared; the terminal's log:\n"
                      << Record("terminal.log");
        return false;
      }
      std::this_thread::sleep_for(kPollInterval);
    }
  }
  window_ = window;
  Xdotool({"windowfocus", window});
  const CommandResult geometry =
      RunCommand({"xdotool", "getwindowgeometry", "--shell", window}, {"DISPLAY=" + display_});
  std::istringstream lines(geometry.output);
  int width = 0, height = 0;
  for (std::string line; std::getline(lines, line);) {
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = line.substr(0, equals);
    const int value = std::atoi(line.c_str() + equals + 1);
    if (key == "X") window_x_ = value;
    if (key == "Y") window_y_ = value;
    if (key == "WIDTH") width = value;
    if (key == "HEIGHT") height = value;
  }
  // MoveTo and Resize calculate in whole cells, so a remainder would shift their targets. With 80
  // columns a width of 480 gives cells of 6 pixels, while 484 leaves 4 over and is refused, as a
  // border inside the window would cause.
  if (width <= 0 || height <= 0 || width % kind.columns != 0 || height % kind.rows != 0) {
    ADD_FAILURE() << "the window is not " << kind.columns << "x" << kind.rows
                  << " cells of a whole number of pixels: " << geometry.output;
    return false;
  }
  cell_width_ = width / kind.columns;
  cell_height_ = height / kind.rows;
  return true;
}

// Bytes as an 8-bit terminal shows them, in the UTF-8 the replay pane
// decodes: each byte 80h-FFh becomes its ISO-8859-1 character.
constexpr std::string_view kLatin1ToUtf8 =
    "$| = 1; while (sysread(STDIN, $b, 4096)) {"
    " $b =~ s/([\\x80-\\xff])/chr(0xC0 | ord($1) >> 6) . chr(0x80 | ord($1) & 0x3F)/ge;"
    " syswrite(STDOUT, $b) }";

// A detached 80x25 tmux pane shows the terminal's received bytes as they
// come; raw mode so that no byte is translated or echoed there.
bool XTerminalRun::StartReplay(bool latin1) {
  replay_session_ = "replay" + std::to_string(RunNumber());
  const std::string tail = "tail -c +1 -F " + ShellQuoted(dir_ + "/output") + " 2>/dev/null";
  // In the Latin-1 case perl recodes the stream before tmux sees it. Byte E4h becomes C0h | 3 =
  // C3h and 80h | 24h = A4h, the UTF-8 form of "ä". In both cases tail starts at the first byte
  // and keeps retrying, so the pane may start before the output file exists.
  const std::string command =
      "stty raw -echo; " +
      (latin1 ? tail + " | exec perl -e " + ShellQuoted(std::string(kLatin1ToUtf8))
              : "exec " + tail);
  // The status line is switched off in the same call, before the session is created, because it
  // would take one row from the pane.
  const CommandResult started =
      RunTmux({"start-server", ";", "set-option", "-g", "status", "off", ";", "new-session", "-d",
               "-s", replay_session_, "-x", std::to_string(e2e::kColumns), "-y",
               std::to_string(e2e::kRows), command});
  if (started.status != 0) {
    ADD_FAILURE() << "tmux new-session failed: " << started.output;
    // An empty name tells the destructor that there is no session to kill.
    replay_session_.clear();
    return false;
  }
  return true;
}

void XTerminalRun::Xdotool(const std::vector<std::string>& arguments) const {
  std::vector<std::string> args = {"xdotool"};
  args.insert(args.end(), arguments.begin(), arguments.end());
  const CommandResult done = RunCommand(args, {"DISPLAY=" + display_});
  if (done.status != 0) ADD_FAILURE() << "xdotool failed: " << done.output;
}

// Rows and columns count from 1, and the pointer goes to the middle of the cell, away from its
// edges. With 6x13 cells and the window at (0, 0), row 4, column 12 is x = 11 * 6 + 3 = 69 and y =
// 3 * 13 + 6 = 45.
void XTerminalRun::MoveTo(int row, int column) {
  const int x = window_x_ + (column - 1) * cell_width_ + cell_width_ / 2;
  const int y = window_y_ + (row - 1) * cell_height_ + cell_height_ / 2;
  Xdotool({"mousemove", std::to_string(x), std::to_string(y)});
}

void XTerminalRun::Press(int button) { Xdotool({"mousedown", std::to_string(button)}); }
void XTerminalRun::Release(int button) { Xdotool({"mouseup", std::to_string(button)}); }
void XTerminalRun::Key(std::string_view key_name) { Xdotool({"key", std::string(key_name)}); }
void XTerminalRun::Type(std::string_view text) { Xdotool({"type", std::string(text)}); }

// Changes only the terminal's window: the replay pane keeps the size it was created with, so
// Capture still reads a screen of that size.
void XTerminalRun::Resize(int columns, int rows) {
  Xdotool({"windowsize", "--sync", window_, std::to_string(columns * cell_width_),
           std::to_string(rows * cell_height_)});
}

// -e keeps the colour sequences, from which the attributes are parsed, and -N keeps trailing
// blanks, which tmux would otherwise cut from each row.
Screen XTerminalRun::Capture() const {
  return Screen::Parse(RunTmux({"capture-pane", "-p", "-e", "-N", "-t", replay_session_}).output);
}

::testing::AssertionResult XTerminalRun::WaitUntil(const std::function<bool(const Screen&)>& holds,
                                                   std::string_view what) const {
  const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
  Screen screen = Capture();
  while (!holds(screen)) {
    // The condition is tested before the time, so the last capture counts even when it was taken
    // after the deadline.
    if (std::chrono::steady_clock::now() >= deadline) {
      return ::testing::AssertionFailure()
             << "gave up waiting for " << what << "; the screen shows:\n"
             << screen.Dump() << "the terminal sent: \"" << test_support::Escaped(Input()) << "\"";
    }
    std::this_thread::sleep_for(kPollInterval);
    screen = Capture();
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult XTerminalRun::WaitForRecord(std::string_view name,
                                                       std::string_view what) const {
  // The screen is ignored here, but going through WaitUntil puts its contents into the message
  // when the record does not appear.
  return WaitUntil([&](const Screen&) { return HasRecord(name); }, what);
}

::testing::AssertionResult XTerminalRun::WaitForEnd(int run) const {
  // The shell writes after<n> before status<n>, so SettingsAfter is complete once this succeeds.
  return WaitForRecord("status" + std::to_string(run), "the program to end");
}

::testing::AssertionResult XTerminalRun::WaitForShellLine(int run) const {
  return WaitForRecord("line" + std::to_string(run), "the shell to read its line");
}

int XTerminalRun::ExitStatus(int run) const {
  const std::string status = Record("status" + std::to_string(run));
  // -1 means that the run has no status yet and cannot be confused with an exit status of 0. A
  // program killed by a signal shows as 128 plus its number, for example 137 for SIGKILL.
  return status.empty() ? -1 : std::atoi(status.c_str());
}

std::string XTerminalRun::SettingsBefore(int run) const {
  return Record("before" + std::to_string(run));
}
std::string XTerminalRun::SettingsAfter(int run) const {
  return Record("after" + std::to_string(run));
}
std::string XTerminalRun::ShellLine(int run) const { return Record("line" + std::to_string(run)); }
std::string XTerminalRun::Output() const { return WithoutScriptHeader(Record("output")); }
std::string XTerminalRun::Input() const { return WithoutScriptHeader(Record("input")); }

// A file that does not exist reads as "", just like an empty one; HasRecord tells the two apart.
std::string XTerminalRun::Record(std::string_view name) const {
  if (dir_.empty()) return "";
  std::ifstream file(dir_ + "/" + std::string(name), std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

bool XTerminalRun::HasRecord(std::string_view name) const {
  struct stat info;
  return !dir_.empty() && ::stat((dir_ + "/" + std::string(name)).c_str(), &info) == 0;
}

}  // namespace real_terminal
