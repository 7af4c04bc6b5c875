/*
 * Plays a terminal from memory on a virtual clock that only Wait moves. Each wait either ends at
 * once on unread bytes, lets its timeout pass, or releases the next step into the unread strings,
 * where the read methods find it. Written bytes are also scanned to follow the cursor, so that a
 * position request can put its answer into the same script. Counters of reads and waits turn a
 * program that loops without progress into an exception.
 */
#include "tests/support/memory_port.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace test_support {
namespace {

// Applies to reads between waits and, separately, to waits in a row that end at once.
constexpr std::int64_t kSpinLimit = 1'000'000;
constexpr int kEmptyTimedWaitLimit = 10'000;

terminal::ReadResult TakeBytes(std::string& from, char* buffer, std::size_t capacity) {
  if (from.empty()) return {terminal::ReadStatus::kNothing, 0};
  const std::size_t count = std::min(capacity, from.size());
  std::memcpy(buffer, from.data(), count);
  from.erase(0, count);
  return {terminal::ReadStatus::kData, count};
}

}  // namespace

void MemoryPort::Type(std::string bytes, std::int64_t delay_ms) {
  Step step;
  step.terminal_bytes = std::move(bytes);
  step.delay_ms = delay_ms;
  script.push_back(std::move(step));
}

void MemoryPort::Input(std::string bytes, std::int64_t delay_ms) {
  Step step;
  step.input_bytes = std::move(bytes);
  step.delay_ms = delay_ms;
  script.push_back(std::move(step));
}

std::optional<std::string> MemoryPort::Env(const char* name) const {
  const auto found = env.find(name);
  if (found == env.end()) return std::nullopt;
  return found->second;
}

void MemoryPort::EnterRawMode() {
  raw = true;
  ++raw_entries;
}

terminal::ReadResult MemoryPort::ReadTerminal(char* buffer, std::size_t capacity) {
  // Both read methods share this counter, and a wait that ends at once does not reset it.
  if (++reads_since_wait_ > kSpinLimit) throw ProgramSpins{};
  ++terminal_reads;
  // Bytes that arrived before the hang-up are still delivered; the end follows them.
  if (terminal_unread.empty() && terminal_gone) return {terminal::ReadStatus::kEnd, 0};
  return TakeBytes(terminal_unread, buffer, capacity);
}

terminal::ReadResult MemoryPort::ReadInput(char* buffer, std::size_t capacity) {
  if (++reads_since_wait_ > kSpinLimit) throw ProgramSpins{};
  if (input_unread.empty() && input_ended) return {terminal::ReadStatus::kEnd, 0};
  return TakeBytes(input_unread, buffer, capacity);
}

void MemoryPort::Write(std::string_view bytes) {
  written += bytes;
  ++writes;
  FollowCursor(bytes);
}

bool MemoryPort::HandBack(std::string_view bytes) {
  if (hand_back_refused) return false;
  handed_back += bytes;
  return true;
}

// Only what the program writes needs following: CR, CSI sequences, glyphs.
void MemoryPort::FollowCursor(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    const auto byte = static_cast<unsigned char>(bytes[at]);
    if (byte == '\r') {
      cursor_column = 1;
    } else if (byte == 0x1b && at + 1 < bytes.size() && bytes[at + 1] == '[') {
      std::size_t end = at + 2;
      while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7e)) ++end;
      // No state is kept between calls, so a sequence cut off by the end of one Write has no
      // effect on the cursor.
      if (end == bytes.size()) return;
      // For ESC [ 12;5H the parameters are "12;5" and the final byte is 'H'.
      FollowSequence(bytes.substr(at + 2, end - at - 2), bytes[end]);
      at = end;
    } else if (byte >= 0x20 && (eight_bit_terminal || (byte & 0xc0) != 0x80)) {
      // The cursor stops at the last column and does not wrap. UTF-8 continuation bytes (80h to
      // BFh) do not get here unless the terminal is 8-bit, so C3h A4h moves it one column.
      cursor_column = std::min(cursor_column + 1, std::max(size.columns, 1));
    }
  }
}

void MemoryPort::FollowSequence(std::string_view params, char final_byte) {
  if (final_byte == 'n' && params == "6") {
    ScheduleAnswer();
  } else if (final_byte == 'H') {
    const std::size_t semicolon = params.find(';');
    const auto number = [](std::string_view digits) {
      // An empty parameter means 1, so ESC [ H goes to row 1, column 1. Other text must start with
      // a number, or std::stoi throws.
      return digits.empty() ? 1 : std::stoi(std::string(digits));
    };
    cursor_row = number(params.substr(0, semicolon));
    cursor_column = semicolon == std::string_view::npos ? 1 : number(params.substr(semicolon + 1));
  }
}

// Each copy joins the script where its time falls among the steps; split,
// its tail `answer_pause_ms` after its head.
void MemoryPort::ScheduleAnswer() {
  if (!answer_delay_ms) return;
  // The position is fixed when the request is written; later cursor movement does not change the
  // answer.
  const std::string answer =
      answer_introducer + std::to_string(cursor_row) + ";" + std::to_string(cursor_column) + "R";
  const std::size_t head = std::min(answer_split_at, answer.size());
  for (int copy = 1; copy <= answer_copies; ++copy) {
    // With a delay of 50 and two copies, the answers come 50 and 100 ms from now.
    const std::int64_t at_ms = *answer_delay_ms * copy;
    if (head > 0) {
      InsertStep(answer.substr(0, head), at_ms);
      InsertStep(answer.substr(head), at_ms + answer_pause_ms);
    } else {
      InsertStep(answer, at_ms);
    }
  }
}

// `bytes` arriving `at_ms` of waiting from now, among the steps.
void MemoryPort::InsertStep(std::string bytes, std::int64_t at_ms) {
  // Each step's delay counts from the step before it, so the loop uses up `at_ms` step by step.
  // With delays 100 and 200 and `at_ms` 150, the new step goes between them with delay 50. A step
  // due at the same moment stays ahead of the new one.
  std::int64_t remaining = at_ms;
  auto at = script.begin();
  while (at != script.end() && at->delay_ms <= remaining) {
    remaining -= at->delay_ms;
    ++at;
  }
  // The following step now counts from the inserted one, so its delay shrinks (200 to 150 above)
  // and its arrival time stays the same.
  if (at != script.end()) at->delay_ms -= remaining;
  Step step;
  step.terminal_bytes = std::move(bytes);
  step.delay_ms = remaining;
  script.insert(at, std::move(step));
}

void MemoryPort::Release(const Step& step) {
  terminal_unread += step.terminal_bytes;
  input_unread += step.input_bytes;
  if (step.end_input) input_ended = true;
  if (step.resize) {
    size = step.new_size;
    pending_signals_.resized = true;
  }
  if (step.continued) pending_signals_.continued = true;
  if (step.hang_up) terminal_gone = true;
}

bool MemoryPort::SetWakeBytes(int bytes) {
  // A refusal leaves the earlier threshold in force.
  if (!wake_bytes_supported) return false;
  wake_bytes = bytes;
  most_wake_bytes = std::max(most_wake_bytes, bytes);
  return true;
}

void MemoryPort::Wait(bool watch_terminal, bool, int timeout_ms) {
  ++waits;
  if (timeout_ms >= 0) ++timed_waits;
  // Fewer bytes than `wake_bytes` do not end the wait; they stay unread while the script goes on.
  if (watch_terminal && !terminal_unread.empty() &&
      terminal_unread.size() >= static_cast<std::size_t>(wake_bytes)) {
    if (++waits_ended_at_once_ > kSpinLimit) throw ProgramSpins{};
    return;
  }
  waits_ended_at_once_ = 0;
  reads_since_wait_ = 0;
  if (script.empty()) {
    // Nothing will ever arrive: a wait without a limit, or one that keeps
    // timing out for a long stretch of program time, ends the run.
    if (timeout_ms < 0 || ++empty_timed_waits_ > kEmptyTimedWaitLimit) throw ScriptExhausted{};
    now_ms += timeout_ms;
    return;
  }
  empty_timed_waits_ = 0;
  Step& next = script.front();
  // The step is not due yet: with delay 1000 and timeout 300, the clock gains 300 and the step
  // keeps 700. An equal delay releases the step.
  if (timeout_ms >= 0 && next.delay_ms > timeout_ms) {
    now_ms += timeout_ms;
    next.delay_ms -= timeout_ms;
    return;
  }
  now_ms += next.delay_ms;
  // `next` refers to the queue's front, so the step is moved out before pop_front destroys it.
  const Step step = std::move(next);
  script.pop_front();
  Release(step);
}

terminal::vt::PortSignals MemoryPort::TakeSignals() {
  const terminal::vt::PortSignals signals = pending_signals_;
  pending_signals_ = {};
  return signals;
}

void MemoryPort::Exit(int status) { throw ProgramEnded{status}; }

}  // namespace test_support
