/*
 * Plays a Windows console from memory. Input waits in a queue of steps; a wait moves the next
 * step's records to `waiting`, and ReadRecords hands them on from there. Cells written by the
 * program land in one flat buffer, row after row, which At and Text read back. A wait that needs a
 * step when none is left throws, so a run cannot hang.
 */
#include "tests/support/memory_console.h"

#include <algorithm>
#include <cstring>

namespace test_support {

using terminal::windows::CellRect;
using terminal::windows::ConsoleCell;

// The record and the window change share one step, so a program that reads the record already
// finds Window() at the new size.
void MemoryConsole::Resize(ConsoleWindow new_window) {
  script.push_back(
      {{terminal::windows::ResizeRecord{new_window.columns, new_window.rows}}, new_window});
}

void MemoryConsole::EnsureBuffer() {
  const auto size =
      static_cast<std::size_t>(buffer_columns) * static_cast<std::size_t>(buffer_rows);
  // Cells nobody wrote read back as '.'. A change in the total number of cells refills the whole
  // buffer and drops what was written.
  if (buffer.size() != size) buffer.assign(size, ConsoleCell{u'.', 0x0e});
}

ConsoleCell MemoryConsole::At(int x, int y) {
  EnsureBuffer();
  return buffer[static_cast<std::size_t>(y * buffer_columns + x)];
}

std::string MemoryConsole::Text(int x, int y, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    const char32_t ch = At(x + i, y).ch;
    if (ch < 0x80) {
      text += static_cast<char>(ch);
    } else if (ch < 0x800) {
      text += static_cast<char>(0xc0 | (ch >> 6));
      text += static_cast<char>(0x80 | (ch & 0x3f));
    } else {
      // Three bytes cover U+0800 to U+FFFF: U+2500 gives E2 94 80.
      text += static_cast<char>(0xe0 | (ch >> 12));
      text += static_cast<char>(0x80 | ((ch >> 6) & 0x3f));
      text += static_cast<char>(0x80 | (ch & 0x3f));
    }
  }
  return text;
}

std::optional<std::string> MemoryConsole::Env(const char* name) const {
  const auto found = env.find(name);
  if (found == env.end()) return std::nullopt;
  return found->second;
}

terminal::ReadResult MemoryConsole::ReadInput(char* out, std::size_t capacity) {
  if (input_unread.empty()) {
    return {input_ended ? terminal::ReadStatus::kEnd : terminal::ReadStatus::kNothing, 0};
  }
  const std::size_t count = std::min(capacity, input_unread.size());
  std::memcpy(out, input_unread.data(), count);
  input_unread.erase(0, count);
  return {terminal::ReadStatus::kData, count};
}

void MemoryConsole::Wait(bool /*watch_terminal*/, bool /*watch_input*/, int /*timeout_ms*/) {
  // Releases a step on every call, even with records still waiting, unlike WaitForRecords.
  ReleaseStep();
}

void MemoryConsole::RestoreConsole(int x, int y) {
  mode_entered = false;
  restored = true;
  cursor_x = x;
  cursor_y = y;
}

bool MemoryConsole::ReadRecords(std::vector<InputRecord>& records) {
  ++record_reads;
  // A failed read still counts in `record_reads` and leaves `waiting` as it was.
  if (console_gone) return false;
  records.insert(records.end(), waiting.begin(), waiting.end());
  waiting.clear();
  return true;
}

// Ends at once, as WaitForSingleObject does, while records are waiting.
void MemoryConsole::WaitForRecords() {
  ++record_waits;
  if (waiting.empty()) ReleaseStep();
}

void MemoryConsole::ReleaseStep() {
  if (script.empty()) throw ConsoleScriptExhausted{};
  Step step = std::move(script.front());
  script.pop_front();
  if (step.window) window = *step.window;
  waiting.insert(waiting.end(), step.records.begin(), step.records.end());
}

void MemoryConsole::WriteRecords(std::span<const terminal::windows::KeyRecord> records) {
  written_back.insert(written_back.end(), records.begin(), records.end());
}

void MemoryConsole::WriteCells(const CellRect& area, std::span<const ConsoleCell> cells) {
  EnsureBuffer();
  write_areas.push_back(area);
  std::size_t next = 0;
  for (int y = area.top; y <= area.bottom; ++y) {
    for (int x = area.left; x <= area.right; ++x, ++next) {
      // Both edges of the area are inclusive. `next` also advances over cells outside the buffer,
      // so the rest keep their places: with left = -1, cells[0] is dropped and cells[1] lands in
      // column 0.
      if (next >= cells.size()) return;
      if (x < 0 || y < 0 || x >= buffer_columns || y >= buffer_rows) continue;
      buffer[static_cast<std::size_t>(y * buffer_columns + x)] = cells[next];
    }
  }
}

}  // namespace test_support
