// A tmux harness for end-to-end tests of the real program.
//
// Each TmuxProgram runs the program in its own detached tmux session of
// exactly 80x25 on a private server (socket "mausmenu-e2e-<pid>", no user
// configuration), under `env TERM=<term>`, through a wrapper script that
// records the terminal settings (`stty -g`) before the program starts and
// after it ends, its exit status, its pid, and the bytes still waiting at the
// terminal after the end.  The pane stays open after the end, as long as the
// test program runs, so the last screen can still be read.  The server is
// killed once all tests have run.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/escaped.h"
#include "tests/support/mouse_reports.h"

namespace e2e {

// Every wait looks every kPollInterval, for at most kWaitLimit unless told.
inline constexpr std::chrono::milliseconds kPollInterval{20};
inline constexpr std::chrono::seconds kWaitLimit{5};

inline constexpr int kRows = 25;
inline constexpr int kColumns = 80;

// One cell as tmux shows it.  Colours are PC colour numbers (0 black,
// 1 blue, ... 7 light grey, 8-15 the bright forms); kDefaultColour where the
// terminal's default is in effect, kOtherColour for a colour that is none of
// the sixteen.
inline constexpr int kDefaultColour = -1;
inline constexpr int kOtherColour = -2;
struct Cell {
  std::string glyph = " ";  // the cell's character as UTF-8
  int fg = kDefaultColour;  // the colours shown: reverse video already applied
  int bg = kDefaultColour;
  bool reverse = false;  // sent in reverse video
};

// A screen read back with `capture-pane -p -e`: 25 rows of 80 cells.
// Rows and columns count from 1.
class Screen {
 public:
  // Parses the capture: UTF-8 text with SGR sequences, the colour state
  // carrying on from one line to the next.
  static Screen Parse(std::string_view capture);

  const Cell& At(int row, int column) const;
  // The row's text, trailing blanks removed.
  std::string Row(int row) const;
  // `length` cells from (row, column) as text.
  std::string Text(int row, int column, int length) const;
  // All 25 rows, trailing blanks removed, joined by '\n'.
  std::string AllText() const;
  // The PC attribute, background * 16 + foreground, or -1 when either colour
  // is not a PC colour.
  int Attr(int row, int column) const;
  int Background(int row, int column) const { return At(row, column).bg; }
  // Attributes of the cells from `first` to `last` column as runs, e.g.
  // "07x4 1Fx17 07x59" ("--" for an attribute that is no PC attribute).
  std::string AttrRuns(int row, int first, int last) const;
  // Every row framed by its number, with its attribute runs, for failure
  // messages.
  std::string Dump() const;

 private:
  std::vector<std::vector<Cell>> rows_;
};

// The text of a whole screen: the given rows (1-based) hold the given texts,
// all others are blank.  Compare with Screen::AllText().
std::string ScreenText(const std::vector<std::pair<int, std::string>>& rows);

// The one byte escaper and the one set of mouse-report builders, shared
// with the unit tests.
using test_support::Button;
using test_support::Escaped;
using test_support::SgrMotion;
using test_support::SgrPress;
using test_support::SgrRelease;

struct ProgramOptions {
  std::string term = "xterm-256color";
  // When set, the wrapper records the settings and then waits for
  // StartProgram() before it starts the program, so keys can be typed first.
  bool hold_before_start = false;
  // The build with the crash hooks (MAUSMENU_TEST_CRASH) instead of the
  // shipped program.
  bool crashable = false;
  // More variables for the program, e.g. "MAUSMENU_TEST_CRASH=segv".
  std::string env = "";
  // Shell redirections for the program, e.g. "</dev/null" or "<&-".
  std::string redirect = "";
  // A command the program is started under, e.g. "setsid".
  std::string launcher = "";
  // The wrapper runs the program as a job of its own in the foreground, as
  // an interactive shell does, so that a stop signal stops it.  While it is
  // stopped the wrapper waits for Resume() and then continues it with fg.
  bool job_control = false;
  // A shell command the wrapper runs in the pane right before the program,
  // e.g. "seq 40" for earlier output on the screen.
  std::string before_start = "";
};

// The environment variable MAUSMENU_E2E_WRAPPER, when set, is put before the
// program's command line, e.g. "valgrind --error-exitcode=1 -q".
bool UnderWrapper();

// The program the tests run: the one built here, or the one the environment
// variable MAUSMENU_E2E_PROGRAM names (an older build, to see that a test
// catches the fault it is about).
std::string ProgramBinary();

class TmuxProgram {
 public:
  explicit TmuxProgram(ProgramOptions options = {});
  ~TmuxProgram();
  TmuxProgram(const TmuxProgram&) = delete;
  TmuxProgram& operator=(const TmuxProgram&) = delete;

  // With hold_before_start: waits until the wrapper is waiting, or lets it go.
  ::testing::AssertionResult WaitUntilHeld();
  void StartProgram();
  // With job_control: lets the wrapper bring the stopped program back (fg).
  void Resume();

  // Keys by tmux name ("x", "Escape", "C-c", "F1"), sent one by one.
  void SendKeys(const std::vector<std::string>& key_names);
  // Bytes sent as they are (send-keys -l), e.g. a mouse report.
  void SendBytes(std::string_view bytes);
  // Sends `signal` to the program itself (not to the wrapper).
  ::testing::AssertionResult Signal(int signal);

  Screen Capture() const;
  // The pane's scrollback (the rows above the screen) as text, one row a
  // line, oldest first.
  std::string History() const;
  // A tmux format, e.g. "#{mouse_any_flag}", as display-message -p expands it.
  std::string Query(std::string_view format) const;
  int QueryNumber(std::string_view format) const;

  // Polls the screen every 20 ms until `holds` is true, for at most 5 s; the
  // failure names `what` and shows the last screen.
  ::testing::AssertionResult WaitUntil(const std::function<bool(const Screen&)>& holds,
                                       std::string_view what);
  // Waits until the text at (row, column) reads `text`.
  ::testing::AssertionResult WaitForText(int row, int column, std::string_view text);
  // Waits until the program has ended and the wrapper has recorded the end.
  ::testing::AssertionResult WaitForEnd();

  // The same with a limit of `limit_ms` instead of 5 s.
  ::testing::AssertionResult WaitUntil(const std::function<bool(const Screen&)>& holds,
                                       std::string_view what, int limit_ms);

  // The program's process: its pid (0 before it is known), whether it still
  // runs (a zombie does not), its state letter from /proc ('S', 'T', ...),
  // the CPU time it used in clock ticks, and its peak resident memory in KiB.
  int ProgramPid() const;
  bool ProgramRunning() const;
  char ProgramState() const;
  long ProgramCpuTicks() const;
  long ProgramPeakMemoryKb() const;
  // How often the program's process has been switched out so far, voluntary
  // and not (-1 when /proc does not say): each time it woke up, it adds one.
  long ProgramContextSwitches() const;
  // Waits until the program's process has gone, for at most `limit_ms`.
  ::testing::AssertionResult WaitForProgramGone(int limit_ms = 5000) const;
  // Waits until the program's state letter is `state`.
  ::testing::AssertionResult WaitForProgramState(char state) const;

  // The file's bytes sent to the program as typed, unchanged (paste-buffer -r).
  void SendFile(const std::string& path);
  void Resize(int columns, int rows);
  void KillPane();
  // The pane's terminal device, and its settings now (stty -g).
  std::string PaneTty() const;
  std::string SettingsNow() const;
  // The tmux server's pid.
  int ServerPid() const;

  bool Ended() const;
  int ExitStatus() const;              // after WaitForEnd
  std::string SettingsBefore() const;  // stty -g before the start
  std::string SettingsAfter() const;   // stty -g after the end
  std::string Leftover() const;        // bytes left at the terminal after the end
  // The file flags (F_GETFL, octal) of the shell's own file description of
  // the terminal, before the start and after the end.
  std::string FlagsBefore() const;
  std::string FlagsAfter() const;

 private:
  std::string ReadRecord(std::string_view name) const;
  bool HasRecord(std::string_view name) const;

  std::string dir_;
  std::string session_;
};

}  // namespace e2e
