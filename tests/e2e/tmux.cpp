#include "tests/e2e/tmux.h"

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

constexpr auto kPollInterval = 20ms;
constexpr auto kWaitLimit = 5s;

std::string SocketName() { return "mausmenu-e2e-" + std::to_string(::getpid()); }

struct CommandResult {
  int status = -1;
  std::string output;  // standard output and standard error
};

// Runs tmux on the private server with `args`, no shell in between.
CommandResult RunTmux(const std::vector<std::string>& args) {
  std::vector<std::string> argv_strings = {"tmux", "-L", SocketName(), "-f", "/dev/null"};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& arg : argv_strings) argv.push_back(arg.data());
  argv.push_back(nullptr);

  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(pipe_fds[1], STDOUT_FILENO);
    ::dup2(pipe_fds[1], STDERR_FILENO);
    ::close(pipe_fds[0]);
    if (pipe_fds[1] > STDERR_FILENO) ::close(pipe_fds[1]);
    ::unsetenv("TMUX");  // tests started inside tmux drive their own server alike
    ::execvp("tmux", argv.data());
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
  if (child > 0 && ::waitpid(child, &status, 0) == child) result.status = status;
  return result;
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
// before, after: stty -g; pid: the program's pid; program-errors: its
// standard error; leftover: what was waiting
// at the terminal after the end (read for 0.1 s); status: the exit status,
// written last.  With `hold`, "held" marks that the wrapper waits for "go".
std::string WrapperScript(const std::string& dir, const ProgramOptions& options) {
  const bool hold = options.hold_before_start;
  const char* wrapper = std::getenv("MAUSMENU_E2E_WRAPPER");
  std::string command = options.launcher;
  if (wrapper != nullptr && *wrapper != '\0') command += std::string(" ") + wrapper;
  command += " \"$2\" 2>\"$1/program-errors\" " + options.redirect;
  const std::string program = options.crashable ? MAUSMENU_CRASHABLE_BINARY : MAUSMENU_BINARY;
  // The shell's own messages ("Terminated") and the program's standard
  // error go to files, not onto the screen.
  std::string script = "d=" + ShellQuoted(dir) + "\n" +
                       "exec 2>\"$d/shell-errors\"\n"
                       "stty -g > \"$d/before\"\n";
  if (hold) {
    script +=
        ": > \"$d/held\"\n"
        "while [ ! -e \"$d/go\" ]; do sleep 0.01; done\n";
  }
  if (options.job_control) script += "set -m\n";
  script += "sh -c " + ShellQuoted("echo $$ > \"$1/pid\"; exec " + command) + " sh \"$d\" " +
            ShellQuoted(program) + "\n" +
            "status=$?\n";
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
  script +=
            "stty -g > \"$d/after\"\n"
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

// PC colour number of ANSI colour `ansi` (0-15): red and blue swapped.
int PcColour(int ansi) { return (ansi & 0b1010) | ((ansi & 1) << 2) | ((ansi & 4) >> 2); }

// PC colour of the 24-bit colour, if it is one of the VGA palette's sixteen.
int PcColourOfRgb(int r, int g, int b) {
  static constexpr int kPalette[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                       0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                       0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  const int rgb = (r << 16) | (g << 8) | b;
  for (int i = 0; i < 16; ++i) {
    if (kPalette[i] == rgb) return i;
  }
  return kOtherColour;
}

struct SgrState {
  int fg = kDefaultColour;
  int bg = kDefaultColour;
  bool reverse = false;
};

// An extended colour "5;n" or "2;r;g;b" starting at params[i + 1]; moves i
// past it.
int ExtendedColour(const std::vector<int>& params, std::size_t& i) {
  if (i + 2 < params.size() && params[i + 1] == 5) {
    const int index = params[i + 2];
    i += 2;
    return index < 16 ? PcColour(index) : kOtherColour;
  }
  if (i + 4 < params.size() && params[i + 1] == 2) {
    const int colour = PcColourOfRgb(params[i + 2], params[i + 3], params[i + 4]);
    i += 4;
    return colour;
  }
  i = params.size();
  return kOtherColour;
}

// Applies the SGR parameter params[i]; after 38 or 48 also the extended
// colour that follows, moving i past it.
void ApplySgrParameter(const std::vector<int>& params, std::size_t& i, SgrState& state) {
  const int p = params[i];
  if (p == 0) {
    state = SgrState{};
  } else if (p == 7 || p == 27) {
    state.reverse = p == 7;
  } else if (p == 38 || p == 48) {
    (p == 38 ? state.fg : state.bg) = ExtendedColour(params, i);
  } else if (p == 39 || p == 49) {
    (p == 39 ? state.fg : state.bg) = kDefaultColour;
  } else if ((p >= 30 && p <= 37) || (p >= 90 && p <= 97)) {
    state.fg = PcColour(p >= 90 ? p - 90 + 8 : p - 30);
  } else if ((p >= 40 && p <= 47) || (p >= 100 && p <= 107)) {
    state.bg = PcColour(p >= 100 ? p - 100 + 8 : p - 40);
  }
}

void ApplySgr(const std::vector<int>& params, SgrState& state) {
  for (std::size_t i = 0; i < params.size(); ++i) ApplySgrParameter(params, i, state);
}

// Parses "ESC [ params m" at capture[pos] (pos on the ESC); returns the
// position after it.  Other escape sequences are skipped.
std::size_t ParseEscape(std::string_view capture, std::size_t pos, SgrState& state) {
  std::size_t end = pos + 1;
  if (end >= capture.size() || capture[end] != '[') return end;
  ++end;
  while (end < capture.size() && (capture[end] < 0x40 || capture[end] > 0x7E)) ++end;
  if (end >= capture.size()) return end;
  if (capture[end] == 'm') {
    std::vector<int> params;
    std::string_view body = capture.substr(pos + 2, end - pos - 2);
    std::size_t start = 0;
    while (start <= body.size()) {
      const std::size_t stop = std::min(body.find_first_of(";:", start), body.size());
      params.push_back(std::atoi(std::string(body.substr(start, stop - start)).c_str()));
      start = stop + 1;
    }
    ApplySgr(params, state);
  }
  return end + 1;
}

std::size_t Utf8Length(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

std::string TrimRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

std::string Printable(std::string_view bytes) {
  std::string out;
  char hex[8];
  for (char byte : bytes) {
    const auto c = static_cast<unsigned char>(byte);
    if (c < 0x20 || c == 0x7F) {
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// ---------------------------------------------------------------- Screen

Screen Screen::Parse(std::string_view capture) {
  Screen screen;
  screen.rows_.assign(kRows, std::vector<Cell>());
  SgrState state;
  std::size_t row = 0;
  std::size_t pos = 0;
  while (pos < capture.size() && row < kRows) {
    const char c = capture[pos];
    if (c == '\n') {
      ++row;
      ++pos;
    } else if (c == '\x1b') {
      pos = ParseEscape(capture, pos, state);
    } else {
      const std::size_t length = Utf8Length(static_cast<unsigned char>(c));
      screen.rows_[row].push_back(
          Cell{std::string(capture.substr(pos, length)), state.fg, state.bg, state.reverse});
      pos += length;
    }
  }
  for (auto& cells : screen.rows_) cells.resize(kColumns);
  return screen;
}

const Cell& Screen::At(int row, int column) const {
  static const Cell kOutside;
  if (row < 1 || row > kRows || column < 1 || column > kColumns) return kOutside;
  return rows_[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
}

std::string Screen::Text(int row, int column, int length) const {
  std::string text;
  for (int c = column; c < column + length; ++c) text += At(row, c).glyph;
  return text;
}

std::string Screen::Row(int row) const { return TrimRight(Text(row, 1, kColumns)); }

std::string Screen::AllText() const {
  std::string text;
  for (int row = 1; row <= kRows; ++row) text += Row(row) + (row < kRows ? "\n" : "");
  return text;
}

int Screen::Attr(int row, int column) const {
  const Cell& cell = At(row, column);
  if (cell.fg < 0 || cell.bg < 0 || cell.reverse) return -1;
  return cell.bg * 16 + cell.fg;
}

std::string Screen::AttrRuns(int row, int first, int last) const {
  std::string runs;
  char piece[32];
  for (int column = first; column <= last;) {
    const int attr = Attr(row, column);
    int end = column;
    while (end + 1 <= last && Attr(row, end + 1) == attr) ++end;
    if (attr < 0) {
      std::snprintf(piece, sizeof piece, "--x%d", end - column + 1);
    } else {
      std::snprintf(piece, sizeof piece, "%02Xx%d", attr, end - column + 1);
    }
    runs += (runs.empty() ? "" : " ") + std::string(piece);
    column = end + 1;
  }
  return runs;
}

std::string Screen::Dump() const {
  std::string dump;
  char number[8];
  for (int row = 1; row <= kRows; ++row) {
    std::snprintf(number, sizeof number, "%02d |", row);
    dump += number + Text(row, 1, kColumns) + "| " + AttrRuns(row, 1, kColumns) + "\n";
  }
  return dump;
}

std::string ScreenText(const std::vector<std::pair<int, std::string>>& rows) {
  std::vector<std::string> lines(kRows);
  for (const auto& [row, text] : rows) lines.at(static_cast<std::size_t>(row - 1)) = text;
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i)
    text += lines[i] + (i + 1 < lines.size() ? "\n" : "");
  return text;
}

// ---------------------------------------------------------------- mouse reports

std::string MousePress(int button, int column, int row) {
  return "\x1b[<" + std::to_string(button) + ";" + std::to_string(column) + ";" +
         std::to_string(row) + "M";
}

std::string MouseRelease(int button, int column, int row) {
  return "\x1b[<" + std::to_string(button) + ";" + std::to_string(column) + ";" +
         std::to_string(row) + "m";
}

std::string MouseMotion(int held_button, int column, int row) {
  return MousePress(kMotion + held_button, column, row);
}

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
    ADD_FAILURE() << "send-keys -l \"" << Printable(bytes) << "\": " << sent.output;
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
      return ::testing::AssertionFailure()
             << "gave up after " << limit_ms << " ms waiting for " << what
             << "; the screen shows:\n"
             << screen.Dump();
    }
    std::this_thread::sleep_for(kPollInterval);
    screen = Capture();
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult TmuxProgram::WaitForText(int row, int column, std::string_view text) {
  std::ostringstream what;
  what << "\"" << Printable(text) << "\" at row " << row << ", column " << column;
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

namespace {

// The fields of /proc/<pid>/stat after the command name: field 3 (the state)
// is [0].
std::vector<std::string> ProcStat(int pid) {
  if (pid <= 0) return {};
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(file, line);
  const std::size_t name_end = line.rfind(')');
  if (name_end == std::string::npos) return {};
  std::istringstream rest(line.substr(name_end + 1));
  std::vector<std::string> fields;
  for (std::string field; rest >> field;) fields.push_back(field);
  return fields;
}

}  // namespace

int TmuxProgram::ProgramPid() const { return std::atoi(ReadRecord("pid").c_str()); }

char TmuxProgram::ProgramState() const {
  const auto fields = ProcStat(ProgramPid());
  return fields.empty() ? '\0' : fields[0][0];
}

bool TmuxProgram::ProgramRunning() const {
  const char state = ProgramState();
  return state != '\0' && state != 'Z' && state != 'X';
}

long TmuxProgram::ProgramCpuTicks() const {
  const auto fields = ProcStat(ProgramPid());
  if (fields.size() < 13) return -1;
  return std::atol(fields[11].c_str()) + std::atol(fields[12].c_str());  // utime + stime
}

long TmuxProgram::ProgramPeakMemoryKb() const {
  std::ifstream file("/proc/" + std::to_string(ProgramPid()) + "/status");
  for (std::string line; std::getline(file, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

::testing::AssertionResult TmuxProgram::WaitForProgramGone(int limit_ms) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
  while (ProgramRunning()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return ::testing::AssertionFailure() << "the program (pid " << ProgramPid()
                                           << ") still runs after " << limit_ms
                                           << " ms, state " << ProgramState();
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult TmuxProgram::WaitForProgramState(char state) const {
  const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
  while (ProgramState() != state) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return ::testing::AssertionFailure() << "the program's state is '" << ProgramState()
                                           << "', not '" << state << "', after 5 s";
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  return ::testing::AssertionSuccess();
}

void TmuxProgram::SendFile(const std::string& path) {
  const std::string buffer = "file-" + session_;
  const CommandResult loaded = RunTmux({"load-buffer", "-b", buffer, path});
  if (loaded.status != 0) ADD_FAILURE() << "load-buffer " << path << ": " << loaded.output;
  const CommandResult pasted = RunTmux({"paste-buffer", "-d", "-r", "-b", buffer, "-t", session_});
  if (pasted.status != 0) ADD_FAILURE() << "paste-buffer: " << pasted.output;
}

void TmuxProgram::Resize(int columns, int rows) {
  const CommandResult resized = RunTmux({"resize-window", "-t", session_, "-x",
                                         std::to_string(columns), "-y", std::to_string(rows)});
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
