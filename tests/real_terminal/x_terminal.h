// A harness for end-to-end tests in real X terminals (xterm, rxvt-unicode).
//
// Each XTerminalRun starts its own Xvfb (a free display, found with
// -displayfd), one terminal of 80x25 cells in a fixed font at the top-left
// of the screen, with a private HOME and an environment of PATH, HOME,
// SHELL=/bin/sh, LANG (C.UTF-8 unless the kind says otherwise) and DISPLAY (TERM as the terminal
// sets it). In the terminal, `script` records every byte the terminal received
// ("output") and every byte it sent ("input"), and runs a shell script that
// runs the program once or more; around each run it records the terminal
// settings (`stty -g`) before and after the program, its pid and exit
// status, and then reads one line as the shell would, so a test can see what
// reaches the shell after the end.  Runs count from 1.
//
// The screen is read by replaying "output" live (tail -f) into a detached
// 80x25 tmux pane and parsing its capture with the end-to-end tests' Screen.
// The pointer and the keyboard are the real X ones, driven by xdotool.
// Every process started here is ended when the run is destroyed.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/tmux.h"

namespace real_terminal {

using e2e::Screen;

// A terminal and how to start it at 80x25 cells, no border, no scroll bar,
// in a fixed font.
struct TerminalKind {
  std::string name;                    // for test names: "xterm", "urxvt"
  std::string executable;              // looked up on PATH
  std::vector<std::string> arguments;  // before the title and -e
  std::string title_option;            // "-T" or "-title"
  std::string lang = "C.UTF-8";        // LANG for the terminal, the shell and the program
  // The terminal decodes one byte per cell as ISO-8859-1: the replay shows
  // each byte as that character, as the terminal does.
  bool latin1 = false;
  // When set, `lang` names a locale that localedef makes from this source
  // ("en_US") and the ISO-8859-1 charmap in a directory of the run's own
  // (LOCPATH): an 8-bit locale without touching the system.
  std::string latin1_locale_source = "";
  // The window in cells, as its -geometry says.
  int columns = e2e::kColumns;
  int rows = e2e::kRows;
  // Shell commands run before each run of the program in the shell that
  // runs it, e.g. a printf of the modes an earlier program left.
  std::string before_program = "";
};

// `kind` left by an earlier program in 8-bit controls (ESC SP G, as
// printf '\033 G' sends it): its answers begin with 9Bh, or C2h 9Bh in UTF-8.
inline TerminalKind In8BitControls(TerminalKind kind) {
  kind.name += "_in_8bit_controls";
  kind.before_program = "printf '\\033 G'";
  return kind;
}

inline void PrintTo(const TerminalKind& kind, std::ostream* out) { *out << kind.name; }

const TerminalKind& Xterm();
const TerminalKind& Urxvt();
// xterm without UTF-8 (+u8) under LANG=C: an 8-bit terminal.
const TerminalKind& Xterm8Bit();
// rxvt-unicode under an ISO-8859-1 locale made for the run: an 8-bit
// terminal whose locale says so.
const TerminalKind& Urxvt8Bit();

// `kind` in a window of `columns` x `rows` cells, named with its size.
TerminalKind Sized(TerminalKind kind, int columns, int rows);

// The first of Xvfb, xdotool, script, tmux and the terminal that is not on
// PATH (or localedef and the locale source a kind needs), or "" when all
// are there.
std::string MissingTool(const TerminalKind& kind);

// X buttons as xdotool numbers them.
inline constexpr int kLeft = 1;
inline constexpr int kRight = 3;

class XTerminalRun {
 public:
  explicit XTerminalRun(const TerminalKind& kind, int runs = 1);
  ~XTerminalRun();
  XTerminalRun(const XTerminalRun&) = delete;
  XTerminalRun& operator=(const XTerminalRun&) = delete;

  // Whether everything started: display, terminal window, replay.  On false
  // a failure has been added.
  bool Started() const { return started_; }

  // The real pointer to the centre of cell (row, column), counted from 1.
  void MoveTo(int row, int column);
  void Press(int button);
  void Release(int button);
  // A key by its X name ("x", "Escape", "Return"), or text typed as keys.
  void Key(std::string_view key_name);
  void Type(std::string_view text);
  // The window made `columns` x `rows` cells (the terminal tells the program).
  void Resize(int columns, int rows);

  Screen Capture() const;
  // Polls the screen until `holds`, for at most 30 s; the failure names
  // `what` and shows the last screen and the bytes the terminal sent.
  ::testing::AssertionResult WaitUntil(const std::function<bool(const Screen&)>& holds,
                                       std::string_view what) const;
  ::testing::AssertionResult WaitForEnd(int run = 1) const;
  // Waits until the shell after the run has read its line.
  ::testing::AssertionResult WaitForShellLine(int run = 1) const;

  int ExitStatus(int run = 1) const;              // after WaitForEnd
  std::string SettingsBefore(int run = 1) const;  // stty -g before the program
  std::string SettingsAfter(int run = 1) const;   // stty -g after it
  std::string ShellLine(int run = 1) const;       // the line the shell read after the end
  std::string Output() const;                     // every byte the terminal received, all runs
  std::string Input() const;                      // every byte the terminal sent, all runs

 private:
  bool StartDisplay();
  bool StartTerminal(const TerminalKind& kind);
  bool MakeLocale(const TerminalKind& kind);
  bool FindWindow(const std::string& title, const TerminalKind& kind);
  bool StartReplay(bool latin1);
  void EndOrphanedProgram(int run) const;
  void Xdotool(const std::vector<std::string>& arguments) const;
  std::string Record(std::string_view name) const;
  bool HasRecord(std::string_view name) const;
  ::testing::AssertionResult WaitForRecord(std::string_view name, std::string_view what) const;

  int runs_;
  std::string dir_;
  std::string display_;  // ":n"
  pid_t xvfb_pid_ = 0;
  pid_t terminal_pid_ = 0;
  std::string replay_session_;
  std::string window_;
  int window_x_ = 0, window_y_ = 0, cell_width_ = 0, cell_height_ = 0;
  bool started_ = false;
};

}  // namespace real_terminal
