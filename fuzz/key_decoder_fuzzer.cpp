// Keys from arbitrary bytes: the input is cut into pieces, with time passing
// between them; every key text must be one a PC key can have, and the decoder
// must never hold more than its bound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "terminal/vt/input_decoder.h"

namespace {

void Check(bool holds) {
  if (!holds) std::abort();
}

// Empty, one byte, or 0 and an extended code.
bool IsKeyText(const std::string& text) {
  return text.size() <= 1 || (text.size() == 2 && text[0] == '\0');
}

void CheckEvents(const std::vector<terminal::InputEvent>& events) {
  for (const terminal::InputEvent& event : events) {
    if (const auto* key = std::get_if<terminal::KeyEvent>(&event)) {
      Check(IsKeyText(key->text));
      Check(!terminal::HandBackBytes(*key).empty() &&
            terminal::HandBackBytes(*key).size() <= terminal::vt::InputDecoder::kMaxPendingBytes);
    } else if (const auto* cursor = std::get_if<terminal::CursorReport>(&event)) {
      Check(cursor->row >= 1 && cursor->row <= 99999 && cursor->column >= 1 &&
            cursor->column <= 99999);
    }
  }
}

}  // namespace

// Each piece: one control byte (low 5 bits: length - 1; bit 5: expect a
// cursor report; bits 6-7: time passing, 0 / 10 / 25 / 40 ms), then its bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  terminal::vt::InputDecoder decoder;
  std::vector<terminal::InputEvent> events;
  std::int64_t now = 0;
  std::size_t pos = 0;
  while (pos < size) {
    const std::uint8_t control = data[pos++];
    const std::size_t length = std::min<std::size_t>((control & 31u) + 1u, size - pos);
    decoder.ExpectCursorReport((control & 32u) != 0);
    static constexpr std::int64_t STEPS[] = {0, 10, 25, 40};
    now += STEPS[control >> 6];
    decoder.Expire(now, events);
    decoder.Feed(std::string_view(reinterpret_cast<const char*>(data + pos), length), now, events);
    pos += length;
    Check(decoder.Pending().size() <= terminal::vt::InputDecoder::kMaxPendingBytes);
    if (const auto deadline = decoder.Deadline()) Check(*deadline > now - 1);
    CheckEvents(events);
    events.clear();
  }
  if (const auto deadline = decoder.Deadline()) decoder.Expire(*deadline, events);
  CheckEvents(events);
  Check(!decoder.Deadline().has_value());
  return 0;
}
