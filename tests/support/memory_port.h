// An in-memory terminal for tests: scripted input released step by step as
// the program goes idle, a virtual clock, and a record of everything the
// program wrote, handed back and how it ended.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>

#include "terminal/vt/vt_port.h"

namespace test_support {

// Thrown by Exit: the program ended with `status`.
struct ProgramEnded {
  int status;
};
// Thrown when the program waits for input and the script has none left.
struct ScriptExhausted {};
// Thrown when the program reads a million times without ever waiting.
struct ProgramSpins {};

class MemoryPort final : public terminal::vt::VtPort {
 public:
  // One step of input.  It arrives `delay_ms` after the previous step, or as
  // soon as the program waits, whichever is later in program time.
  struct Step {
    std::string terminal_bytes;
    std::string input_bytes;
    std::int64_t delay_ms = 1000;
    bool resize = false;
    terminal::vt::WindowSize new_size{80, 25};
    bool end_input = false;
    bool continued = false;
    bool hang_up = false;  // the terminal goes away
  };

  // Set up before the run.
  bool has_terminal = true;
  bool input_redirected = false;
  std::map<std::string, std::string> env = {{"TERM", "xterm-256color"}};
  std::optional<std::string> codeset;  // the locale's, none if it cannot be told
  terminal::vt::WindowSize size{80, 25};
  std::deque<Step> script;
  std::string terminal_unread;  // arrived at the terminal, not read yet
  std::string input_unread;     // redirected standard input, not read yet
  bool input_ended = false;
  bool terminal_gone = false;
  // Whether Wait can be told to wake only at a number of waiting bytes.
  bool wake_bytes_supported = true;
  // Whether the system refuses to take keys back (HandBack), as a kernel
  // with dev.tty.legacy_tiocsti=0 does.
  bool hand_back_refused = false;
  // A terminal that answers ESC [ 6 n: each request gets the cursor's place
  // as ESC [ r ; c R, `answer_delay_ms` of waiting after it was written
  // (none: it never answers), and `answer_copies` - 1 times more, each as
  // long after the one before.  The cursor starts on the shell's row and
  // follows CR, ESC [ r ; c H and glyphs (UTF-8 characters one cell each,
  // or every byte one cell on an 8-bit terminal).
  std::optional<std::int64_t> answer_delay_ms;
  int answer_copies = 1;
  // The answer's first bytes: ESC [, or a terminal in 8-bit controls' CSI
  // (9Bh, or C2h 9Bh in UTF-8).  Split after `answer_split_at` bytes (0:
  // whole), its tail `answer_pause_ms` after its head.
  std::string answer_introducer = "\x1b[";
  std::size_t answer_split_at = 0;
  std::int64_t answer_pause_ms = 0;
  bool eight_bit_terminal = false;
  int cursor_row = 1;
  int cursor_column = 1;

  // Observed during the run.
  std::string written;             // everything written, in order
  std::size_t writes = 0;          // how many Write calls
  std::size_t terminal_reads = 0;  // how many ReadTerminal calls
  std::string handed_back;
  std::string signal_restore;
  int signal_restore_sets = 0;  // how many times it was set
  bool raw = false;
  int raw_entries = 0;
  int waits = 0;
  int timed_waits = 0;      // waits with a time limit
  int wake_bytes = 1;       // as SetWakeBytes left it
  int most_wake_bytes = 1;  // the highest it was set to
  std::int64_t now_ms = 0;

  // Script helpers: each adds one step.
  void Type(std::string bytes, std::int64_t delay_ms = 1000);
  void Input(std::string bytes, std::int64_t delay_ms = 1000);

  bool HasTerminal() const override { return has_terminal; }
  bool InputRedirected() const override { return input_redirected; }
  std::optional<std::string> Env(const char* name) const override;
  std::optional<std::string> LocaleCodeset() const override { return codeset; }
  void EnterRawMode() override;
  void RestoreMode() override { raw = false; }
  terminal::vt::WindowSize Size() override {
    return has_terminal ? size : terminal::vt::WindowSize{};
  }
  terminal::ReadResult ReadTerminal(char* buffer, std::size_t capacity) override;
  terminal::ReadResult ReadInput(char* buffer, std::size_t capacity) override;
  int UnreadTerminalBytes() override {
    return terminal_gone ? -1 : static_cast<int>(terminal_unread.size());
  }
  bool InputReady() override { return !input_unread.empty() || input_ended; }
  void Write(std::string_view bytes) override;
  bool HandBack(std::string_view bytes) override;
  void SetSignalRestore(std::string_view bytes) override {
    signal_restore = bytes;
    ++signal_restore_sets;
  }
  // Ends at once, as poll does, when the terminal is watched and holds
  // wake_bytes bytes; otherwise releases the next step.
  void Wait(bool watch_terminal, bool watch_input, int timeout_ms) override;
  bool SetWakeBytes(int bytes) override;
  std::int64_t NowMs() override { return now_ms; }
  terminal::vt::PortSignals TakeSignals() override;
  [[noreturn]] void Exit(int status) override;

 private:
  void Release(const Step& step);
  void FollowCursor(std::string_view bytes);
  void FollowSequence(std::string_view params, char final_byte);
  void ScheduleAnswer();
  void InsertStep(std::string bytes, std::int64_t at_ms);
  terminal::vt::PortSignals pending_signals_;
  std::int64_t reads_since_wait_ = 0;
  std::int64_t waits_ended_at_once_ = 0;
  int empty_timed_waits_ = 0;
};

}  // namespace test_support
