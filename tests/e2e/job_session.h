// A session of its own for end-to-end tests of job control and of the
// state a program inherits, without tmux: a pseudo-terminal of 80x25 read
// by the test, a "shell" that leads the terminal's session and runs the
// program as a job (in the foreground, in the background, or as an
// orphaned background job), and reports what becomes of the job.
//
// The processes: the test; a reaper (a subreaper in the test's session,
// which becomes the parent of an orphaned job); the shell (setsid, the
// terminal its controlling one); the program.  The shell ignores the stop
// signals, as an interactive shell does, and hands the terminal to the job
// or takes it back only when told.
#pragma once

#include <gtest/gtest.h>
#include <termios.h>

#include <chrono>
#include <string>
#include <string_view>

namespace e2e {

struct JobOptions {
  std::string term = "xterm-256color";
  enum class Start { kForeground, kBackground, kOrphaned };
  Start start = Start::kForeground;
  // The shell's terminal file description, shared with the program, is
  // non-blocking (O_NONBLOCK), as a crashed program may leave it.
  bool nonblocking = false;
  // The program starts with every signal but SIGKILL and SIGSTOP blocked.
  bool all_signals_blocked = false;
  // stty tostop: a background job that writes to the terminal is stopped.
  bool tostop = false;
  // The program runs in a session of its own: the terminal is its standard
  // input and output, but not its controlling terminal.
  bool own_session = false;
  // The program runs without CAP_SYS_ADMIN (DropSysAdmin), also as root.
  bool without_sys_admin = false;
};

// What became of the job, as waitpid tells it.
struct JobEnd {
  bool exited = false;  // else ended by a signal
  int value = -1;       // the exit status or the signal
  long cpu_ms = -1;     // the CPU time it used in all
};

class JobSession {
 public:
  explicit JobSession(JobOptions options = {});
  ~JobSession();
  JobSession(const JobSession&) = delete;
  JobSession& operator=(const JobSession&) = delete;

  int ProgramPid() const { return program_pid_; }
  int ShellPid() const { return shell_pid_; }

  // Reads what the program wrote (unless reading is paused) and the
  // shell's reports; returns at once.
  void Pump();
  // Pumps for `span`, then once more.
  void PumpFor(std::chrono::milliseconds span);
  // Pumps until `text` stands in the output at or after `from`, for at most
  // `limit_ms`; the failure shows the output's tail.
  ::testing::AssertionResult WaitForOutput(std::string_view text, std::size_t from = 0,
                                           int limit_ms = 5000);
  const std::string& Output() const { return output_; }
  // While paused nothing is read from the terminal: it fills up.
  void PauseReading(bool paused) { paused_ = paused; }

  // Writes `bytes` as typed at the terminal.
  void Type(std::string_view bytes);
  // The shell hands the terminal to the job (tcsetpgrp), then continues it:
  // fg.  Background: continues it without the terminal: bg.  TakeTerminal:
  // the shell takes the terminal back, as after the job stopped; pumps
  // until the terminal's foreground is the shell's, for at most `limit_ms`.
  void Foreground() { Command('F'); }
  void Background() { Command('B'); }
  ::testing::AssertionResult TakeTerminal(int limit_ms = 3000);

  // Pumps until the job has stopped, or has ended, for at most `limit_ms`.
  ::testing::AssertionResult WaitForStop(int limit_ms = 5000);
  ::testing::AssertionResult WaitForEnd(int limit_ms = 5000);
  bool Stopped() const { return stopped_; }
  bool Ended() const { return ended_; }
  const JobEnd& End() const { return end_; }

  // The terminal's settings now, and as the session found them.
  termios Settings() const;
  const termios& SettingsBefore() const { return settings_before_; }
  // The file flags (F_GETFL) of the shell's own terminal description.
  int ShellFlags() const;
  // CPU time the program has used so far, in clock ticks (-1: gone).
  long CpuTicks() const;
  // What the next reader of the terminal finds in its input, once the
  // program has gone: all of it, read with the terminal raw for the moment
  // (its settings then as they were).
  std::string LeftoverInput() const;

 private:
  void Command(char command);
  void TakeReport();

  int master_ = -1;
  int slave_ = -1;  // the test's own description, for the settings
  int command_fd_ = -1;
  int report_fd_ = -1;
  int reaper_pid_ = -1;
  int shell_pid_ = -1;
  int program_pid_ = -1;
  bool paused_ = false;
  bool stopped_ = false;
  bool ended_ = false;
  JobEnd end_;
  std::string output_;
  termios settings_before_{};
};

// Takes CAP_SYS_ADMIN from the calling process and from every program it
// runs (the bounding, inheritable, permitted and effective sets); false when
// the process still has it afterwards.
bool DropSysAdmin();

// Whether the settings are the program's raw mode: no echo, no lines.
bool IsRaw(const termios& settings);
// Whether two settings are the same in their flags and control characters.
bool SameSettings(const termios& a, const termios& b);

}  // namespace e2e
