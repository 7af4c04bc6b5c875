// The test machine driven through QMP and the guest agent.
#include "tests/linux_console/console_vm.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>
#include <thread>
#include <utility>

namespace linux_console {
namespace {

using Clock = std::chrono::steady_clock;
// Ask uses this limit both for a single read and for its loop over unrelated lines.
constexpr std::chrono::seconds kAnswerLimit{10};
// A PS/2 packet carries at most 127 units; gpm divides the motion by 10 (a
// column) and 20 (a row), truncating towards zero and keeping the rest.
// Pieces of 120, a whole number of columns and of rows, leave no rest
// behind at the corner, where gpm stops the pointer.
constexpr int kMaxPiece = 120;
constexpr int kUnitsPerColumn = 10;
constexpr int kUnitsPerRow = 20;

struct TypedKey {
  std::string qcode;
  bool shift = false;
};

// The key that types `c` on a US keyboard, or nothing.
std::optional<TypedKey> KeyFor(char c) {
  // The qcode of a letter is the lower-case letter itself, so 'a' gives {"a", false} and 'A' gives
  // {"a", true}.
  if (c >= 'a' && c <= 'z') return TypedKey{std::string(1, c)};
  if (c >= 'A' && c <= 'Z') return TypedKey{std::string(1, static_cast<char>(c - 'A' + 'a')), true};
  if (c >= '0' && c <= '9') return TypedKey{std::string(1, c)};
  static const std::vector<std::pair<char, TypedKey>> kOthers = {{' ', {"spc"}},
                                                                 {'\n', {"ret"}},
                                                                 {'.', {"dot"}},
                                                                 {',', {"comma"}},
                                                                 {'-', {"minus"}},
                                                                 {'=', {"equal"}},
                                                                 {'/', {"slash"}},
                                                                 {';', {"semicolon"}},
                                                                 {'\'', {"apostrophe"}},
                                                                 {'_', {"minus", true}},
                                                                 {':', {"semicolon", true}},
                                                                 {'$', {"4", true}},
                                                                 {'&', {"7", true}},
                                                                 {'|', {"backslash", true}},
                                                                 {'>', {"dot", true}},
                                                                 {'<', {"comma", true}},
                                                                 {'"', {"apostrophe", true}}};
  for (const auto& [character, key] : kOthers) {
    if (character == c) return key;
  }
  return std::nullopt;
}

// A PS/2 IntelliMouse packet (gpm -t imps2 sets the mouse up so) is 4 bytes.
constexpr long kBytesPerPacket = 4;

// (dx, dy) as pieces of at most kMaxPiece units on each axis, both axes in
// each piece.
std::vector<std::pair<int, int>> MotionPieces(int dx, int dy) {
  std::vector<std::pair<int, int>> pieces;
  // Cuts the next piece off `units` through the reference and keeps its sign: (250, -40) becomes
  // (120, -40), (120, 0), (10, 0). An axis that is used up adds zeros while the other goes on, and
  // (0, 0) gives no pieces at all.
  const auto take = [](int& units) {
    const int piece = units > kMaxPiece ? kMaxPiece : (units < -kMaxPiece ? -kMaxPiece : units);
    units -= piece;
    return piece;
  };
  while (dx != 0 || dy != 0) {
    const int x = take(dx);
    pieces.emplace_back(x, take(dy));
  }
  return pieces;
}

}  // namespace

ConsoleVm* ConsoleVm::Get() {
  // Decided on the first call and kept, so a later change of the environment variable has no
  // effect. Callers share the one instance, and with it the sockets that Attach connected.
  static ConsoleVm* const vm = [] {
    static ConsoleVm instance;
    return std::getenv("MAUSMENU_VM_QMP") != nullptr ? &instance : nullptr;
  }();
  return vm;
}

bool ConsoleVm::Attach(const std::string& qmp_path, const std::string& agent_path,
                       std::chrono::milliseconds boot_limit, std::string& failure) {
  // Fixed before the two connects, so the time they take is lost to the pings below.
  const auto deadline = Clock::now() + boot_limit;
  if (!qmp_.Connect(qmp_path, boot_limit)) {
    failure = qmp_.LastAnswer();
    return false;
  }
  if (!agent_.Connect(agent_path, boot_limit)) {
    failure = "no agent socket at " + agent_path;
    return false;
  }
  // Until the guest has booted and the agent reads, nothing answers.
  while (Clock::now() < deadline) {
    // Asked again on each turn, since a ping sent during the boot may go unanswered. Lines other
    // than "pong" are skipped until one read of 100 ms brings nothing; then the next ping goes
    // out.
    agent_.WriteLine("ping");
    auto line = agent_.ReadLine(std::chrono::milliseconds(500));
    while (line && *line != "pong") line = agent_.ReadLine(std::chrono::milliseconds(100));
    if (line) {
      // Several pings may have gone out before the first answer; this drops what else has come in
      // for them.
      agent_.Discard();
      return true;
    }
  }
  failure = "the guest agent did not answer within the boot limit";
  return false;
}

void ConsoleVm::PowerOff() { qmp_.Quit(); }

// ADD_FAILURE marks the test as failed but lets it run on, so a key's release is still sent after
// a press that failed.
void ConsoleVm::SendOrFail(const std::vector<std::string>& events) {
  if (!qmp_.SendEvents(events)) ADD_FAILURE() << "QMP input-send-event: " << qmp_.LastAnswer();
}

void ConsoleVm::Key(std::string_view qcode) {
  SendOrFail({KeyEvent(qcode, true)});
  SendOrFail({KeyEvent(qcode, false)});
}

void ConsoleVm::Keys(const std::vector<std::string>& qcodes) {
  for (const std::string& qcode : qcodes) KeyDown(qcode);
  // The reverse order holds a modifier until the keys after it are up: {"ctrl", "c"} goes ctrl
  // down, c down, c up, ctrl up.
  for (auto it = qcodes.rbegin(); it != qcodes.rend(); ++it) KeyUp(*it);
}

void ConsoleVm::KeyDown(std::string_view qcode) { SendOrFail({KeyEvent(qcode, true)}); }
void ConsoleVm::KeyUp(std::string_view qcode) { SendOrFail({KeyEvent(qcode, false)}); }

void ConsoleVm::Type(std::string_view text) {
  for (char c : text) {
    const auto key = KeyFor(c);
    if (!key) {
      ADD_FAILURE() << "no key types the character " << static_cast<int>(c);
      continue;
    }
    // Shift goes down and up again for each character that needs it: "_" is shift down, minus
    // down, minus up, shift up.
    if (key->shift) {
      Keys({"shift", key->qcode});
    } else {
      Key(key->qcode);
    }
  }
}

void ConsoleVm::SendMotion(const std::vector<std::pair<int, int>>& pieces, long start,
                           long& packets) {
  // QEMU's PS/2 queue holds 16 bytes; motion that finds it full stays in
  // QEMU until the next input event.  So a few packets at a time, each
  // batch read by gpm before the next.
  constexpr std::size_t kPacketsPerBatch = 3;
  // Three packets fill 12 of the queue's 16 bytes. Seven pieces go out as batches of 3, 3 and 1;
  // an empty list sends nothing and waits for nothing.
  for (std::size_t at = 0; at < pieces.size(); at += kPacketsPerBatch) {
    const std::size_t end = std::min(pieces.size(), at + kPacketsPerBatch);
    for (std::size_t piece = at; piece < end; ++piece) {
      SendOrFail(
          {RelativeMotion("x", pieces[piece].first), RelativeMotion("y", pieces[piece].second)});
      ++packets;
    }
    // The target is an absolute interrupt count, one per byte, so `packets` must go on counting
    // over calls that share a `start`: from 1000, seven packets give 1000 + 7 * 4 = 1028.
    const std::string answer =
        Ask("settle " + std::to_string(start + packets * kBytesPerPacket), "settled");
    if (answer.empty()) {
      ADD_FAILURE() << "the mouse's motion did not all reach gpm";
      return;
    }
  }
}

void ConsoleVm::MouseMoveTo(int column, int row) {
  // Read once, before any motion, as both phases count from it. For cell (8, 6) the corner takes 7
  // packets and the way back, (70, 100), takes one, so the last wait is for start + 32. Cell (1,
  // 1) has no second phase.
  const long start = MouseInterrupts();
  long packets = 0;
  // Past the top-left corner first: 84 columns, 30 rows.
  SendMotion(MotionPieces(-7 * kMaxPiece, -5 * kMaxPiece), start, packets);
  SendMotion(MotionPieces((column - 1) * kUnitsPerColumn, (row - 1) * kUnitsPerRow), start,
             packets);
}

void ConsoleVm::MouseMoveBy(int columns, int rows) {
  const int dx = columns * kUnitsPerColumn;
  const int dy = rows * kUnitsPerRow;
  // 12 columns or 6 rows come to exactly 120 units and pass; 13 columns, 130 units, are refused
  // before anything is sent.
  if (std::abs(dx) > kMaxPiece || std::abs(dy) > kMaxPiece) {
    ADD_FAILURE() << "a move of " << columns << " columns, " << rows << " rows is no one packet";
    return;
  }
  long packets = 0;
  SendMotion({{dx, dy}}, MouseInterrupts(), packets);
}

// Sends one change of the button and returns without waiting for gpm to read it, unlike the moves.
void ConsoleVm::Button(std::string_view button, bool down) {
  SendOrFail({ButtonEvent(button, down)});
}

std::string ConsoleVm::Ask(std::string_view request, std::string_view verb) {
  // A line left over from an earlier request could otherwise pass for this answer.
  agent_.Discard();
  if (!agent_.WriteLine(request)) return "";
  const std::string prefix = std::string(verb) + " ";
  const auto deadline = Clock::now() + kAnswerLimit;
  // A read that brings nothing ends the wait at once; the deadline is there for an agent that
  // keeps sending other lines.
  while (Clock::now() < deadline) {
    auto line = agent_.ReadLine(kAnswerLimit);
    if (!line) break;
    // The space in the prefix keeps longer words from matching: for the verb "size", "size 25 80"
    // counts and "sizes" does not.
    if (*line == verb || line->starts_with(prefix)) return *line;
    if (line->starts_with("error ")) {
      ADD_FAILURE() << "the agent, asked \"" << request << "\": " << *line;
      return "";
    }
  }
  ADD_FAILURE() << "the agent did not answer \"" << request << "\"";
  return "";
}

// Splits the answer at whitespace, with the verb as field 0. No answer gives an empty list, which
// callers catch by checking the number of fields before they read one.
std::vector<std::string> ConsoleVm::Fields(std::string_view request, std::string_view verb) {
  std::istringstream answer(Ask(request, verb));
  std::vector<std::string> fields;
  for (std::string field; answer >> field;) fields.push_back(field);
  return fields;
}

ConsoleScreen ConsoleVm::Screen() {
  const std::string answer = Ask("screen", "screen");
  auto screen = ConsoleScreen::FromAnswer(answer);
  if (!screen) ADD_FAILURE() << "the screen's dump does not parse (" << answer.size() << " bytes)";
  // The default screen has 0 rows, so At gives its blank outside cell for any position, and
  // WaitForScreen can still pass the screen to `holds`.
  return screen.value_or(ConsoleScreen{});
}

::testing::AssertionResult ConsoleVm::WaitForScreen(
    const std::function<bool(const ConsoleScreen&)>& holds, std::string_view what,
    std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  ConsoleScreen screen;
  while (true) {
    // Reads first and looks at the clock afterwards, so the condition is tried at least once, even
    // with a limit of 0, and once more after the last sleep.
    screen = Screen();
    if (holds(screen)) return ::testing::AssertionSuccess();
    if (Clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return ::testing::AssertionFailure()
         << "waited " << limit.count() << " ms for " << what << "; the screen:\n"
         << screen.Dump();
}

int ConsoleVm::Run(std::string_view command_line) {
  // The number is used up even when the agent does not confirm the command, so no two runs share
  // one. Run does not wait for the exit status; WaitForEnd does, given this number.
  const int id = next_id_++;
  const std::string request = "run " + std::to_string(id) + " " + std::string(command_line);
  if (Ask(request, "ran").empty()) ADD_FAILURE() << "could not run: " << command_line;
  return id;
}

std::optional<int> ConsoleVm::Status(int id) {
  const auto fields = Fields("status " + std::to_string(id), "status");
  // The value is the third field, after the verb and the number. A running command, a missing
  // answer and a value that is no number all give nothing, so WaitForEnd keeps polling in each
  // case.
  if (fields.size() != 3 || fields[2] == "running") return std::nullopt;
  try {
    return std::stoi(fields[2]);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

::testing::AssertionResult ConsoleVm::WaitForEnd(int id, int& status,
                                                 std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (true) {
    if (auto ended = Status(id)) {
      // Written only on success; after a timeout the caller's variable still has its old value.
      status = *ended;
      return ::testing::AssertionSuccess();
    }
    if (Clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return ::testing::AssertionFailure()
         << "command " << id << " still runs after " << limit.count() << " ms; the screen:\n"
         << Screen().Dump();
}

std::string ConsoleVm::SettingsBefore(int id) {
  const auto fields = Fields("settings " + std::to_string(id), "settings");
  // `stty -g` prints its settings without spaces, so each state is one field: the verb, the
  // number, before, after. Any other count gives "".
  return fields.size() == 4 ? fields[2] : "";
}

std::string ConsoleVm::SettingsAfter(int id) {
  const auto fields = Fields("settings " + std::to_string(id), "settings");
  return fields.size() == 4 ? fields[3] : "";
}

std::string ConsoleVm::SettingsNow() {
  const auto fields = Fields("stty", "stty");
  return fields.size() == 2 ? fields[1] : "";
}

int ConsoleVm::NumberAnswer(std::string_view request, std::string_view verb, std::size_t digits) {
  const auto fields = Fields(request, verb);
  // The limit on digits keeps stoi in range: callers pass at most 9, and 999999999 fits a 32-bit
  // int. As a sign is refused too, -1 can only mean failure.
  if (fields.size() != 2 || fields[1].empty() || fields[1].size() > digits) return -1;
  for (char c : fields[1]) {
    if (std::isdigit(static_cast<unsigned char>(c)) == 0) return -1;
  }
  return std::stoi(fields[1]);
}

int ConsoleVm::KeyboardMode() { return NumberAnswer("kbmode", "kbmode", 1); }

int ConsoleVm::SetKeyboardMode(int mode) {
  return NumberAnswer("kbmode set " + std::to_string(mode), "kbmode", 1);
}

int ConsoleVm::ActiveConsole() { return NumberAnswer("active", "active", 2); }

long ConsoleVm::MouseInterrupts() { return NumberAnswer("mouse", "mouse", 9); }

int ConsoleVm::Pid(std::string_view name) {
  const int pid = NumberAnswer("pid " + std::string(name), "pid", 9);
  // Turns the -1 of a failed question into 0, so callers have one value to test for "no process".
  return pid < 0 ? 0 : pid;
}

std::optional<ProcessFigures> ConsoleVm::Figures(int pid) {
  const auto fields = Fields("proc " + std::to_string(pid), "proc");
  if (fields.size() != 6) return std::nullopt;
  try {
    // Fields 2 and 3 add up to the CPU time: "proc 812 5 3 40 2" gives 8 ticks, 40 voluntary and 2
    // involuntary switches. stol throws on a field that does not start with a number, which the
    // catch turns into nothing.
    return ProcessFigures{std::stol(fields[2]) + std::stol(fields[3]), std::stol(fields[4]),
                          std::stol(fields[5])};
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<long> ConsoleVm::WriteCalls(int pid) {
  const auto fields = Fields("writes " + std::to_string(pid), "writes");
  // Any number of 18 digits fits a 64-bit long, so after the check for digits stol has no reason
  // to throw.
  if (fields.size() != 3 || fields[2].empty() || fields[2].size() > 18) return std::nullopt;
  for (char c : fields[2]) {
    if (std::isdigit(static_cast<unsigned char>(c)) == 0) return std::nullopt;
  }
  return std::stol(fields[2]);
}

// True means that the agent confirmed the request, not that the process has acted on the signal;
// EndLeftoverProgram polls Pid to learn that.
bool ConsoleVm::Signal(int pid, std::string_view signal_name) {
  return !Ask("signal " + std::string(signal_name) + " " + std::to_string(pid), "signalled")
              .empty();
}

bool ConsoleVm::Resize(int rows, int columns) {
  const std::string size = std::to_string(rows) + " " + std::to_string(columns);
  const std::string answer = Ask("resize " + size, "size");
  // The whole line has to match: after "resize 30 100" only "size 30 100" counts as success.
  if (answer == "size " + size) return true;
  ADD_FAILURE() << "resize " << size << ": " << (answer.empty() ? "no answer" : answer);
  return false;
}

bool ConsoleVm::EndLeftoverProgram(std::string_view name) {
  constexpr int kUnicodeMode = 3;
  int pid = Pid(name);
  if (pid == 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  Signal(pid, "TERM");
  // A stopped process acts on the pending SIGTERM only once it is continued, so CONT has to
  // follow.
  Signal(pid, "CONT");
  while (Pid(name) == pid && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (Pid(name) == pid) {
    // SIGKILL cannot be caught, so the program gets no chance to restore the keyboard mode, and it
    // is set here instead. A program that ended in time skips this step.
    Signal(pid, "KILL");
    SetKeyboardMode(kUnicodeMode);
  }
  return true;
}

bool ConsoleVm::ScreenDump(const std::string& path) {
  if (qmp_.ScreenDump(path)) return true;
  ADD_FAILURE() << "QMP screendump: " << qmp_.LastAnswer();
  return false;
}

}  // namespace linux_console
