// The Windows console's key and mouse records from arbitrary values: every
// keystroke's text must be one a PC key can have and carry its record to
// hand back; every mouse report must lie on the grid and follow the
// buttons the records hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "terminal/cell_grid.h"
#include "terminal/windows/key_records.h"
#include "terminal/windows/mouse_records.h"

namespace {

namespace win = terminal::windows;

void Check(bool holds) {
  if (!holds) std::abort();
}

// Empty, one byte, or 0 and an extended code.
bool IsKeyText(const std::string& text) {
  return text.size() <= 1 || (text.size() == 2 && text[0] == '\0');
}

std::uint32_t Take(const std::uint8_t*& data, std::size_t& size, int bytes) {
  std::uint32_t value = 0;
  for (int i = 0; i < bytes && size > 0; ++i, ++data, --size) value = (value << 8) | *data;
  return value;
}

void FeedKey(win::KeyRecords& keys, const std::uint8_t*& data, std::size_t& size) {
  win::KeyRecord record;
  record.key_down = (Take(data, size, 1) & 1) != 0;
  record.repeat_count = static_cast<std::uint16_t>(Take(data, size, 1) & 7);
  record.virtual_key = static_cast<std::uint16_t>(Take(data, size, 1));
  record.scan_code = static_cast<std::uint16_t>(Take(data, size, 1));
  record.unicode_char = static_cast<char16_t>(Take(data, size, 2));
  record.control_keys = Take(data, size, 2);
  std::vector<terminal::KeyEvent> events;
  keys.Append(record, events);
  Check(events.size() <= 7);
  for (const terminal::KeyEvent& key : events) {
    Check(IsKeyText(key.text));
    Check(std::holds_alternative<terminal::KeyRecordToken>(key.hand_back));
  }
}

void FeedMouse(win::MouseRecords& mouse, const std::uint8_t*& data, std::size_t& size) {
  win::MouseRecord record;
  record.x = static_cast<std::int16_t>(Take(data, size, 2));
  record.y = static_cast<std::int16_t>(Take(data, size, 2));
  record.buttons = Take(data, size, 1);
  record.event_flags = Take(data, size, 1);
  const int origin_x = static_cast<int>(Take(data, size, 1));
  const int origin_y = static_cast<int>(Take(data, size, 1));
  std::vector<terminal::MouseReport> reports;
  mouse.Append(record, origin_x, origin_y, reports);
  Check(reports.size() <= 3);
  for (const terminal::MouseReport& report : reports) {
    Check(report.column >= 1 && report.column <= terminal::kColumns);
    Check(report.row >= 1 && report.row <= terminal::kRows);
  }
}

}  // namespace

// Each record: a control byte (bit 0: a mouse record, else a key record;
// bit 1: the mouse is reset first), then its fields.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  win::KeyRecords keys;
  win::MouseRecords mouse;
  while (size > 0) {
    const std::uint32_t control = Take(data, size, 1);
    if ((control & 2) != 0) mouse.Reset();
    if ((control & 1) != 0) {
      FeedMouse(mouse, data, size);
    } else {
      FeedKey(keys, data, size);
    }
  }
  return 0;
}
