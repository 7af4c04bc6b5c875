// The Linux console's medium-raw key codes from arbitrary bytes, through the
// test keymaps or through one made of the input itself: every key text must
// be one a PC key can have, a console switch names 1-12 and carries no key,
// and the bytes handed back stay short.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "terminal/linux_console/key_codes.h"
#include "tests/support/keymap_fixture.h"

namespace {

using terminal::linux_console::Keymap;
using terminal::linux_console::Keysym;

void Check(bool holds) {
  if (!holds) std::abort();
}

bool IsKeyText(const std::string& text) {
  return text.size() <= 1 || (text.size() == 2 && text[0] == '\0');
}

// A keymap whose keysyms are the input's bytes taken two at a time.
Keymap KeymapOf(const std::uint8_t* data, std::size_t size) {
  Keymap keymap = test_support::UsKeymap();
  for (std::size_t at = 0; at + 1 < size && at / 2 < 4 * 128; at += 2) {
    const std::size_t entry = at / 2;
    keymap.tables[entry / 128][entry % 128] = static_cast<Keysym>(data[at] << 8 | data[at + 1]);
  }
  return keymap;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t choice = data[0];
  const std::size_t keymap_bytes = (choice & 3) == 3 ? std::min<std::size_t>(size / 2, 1024) : 0;
  const Keymap fuzzed = KeymapOf(data + 1, keymap_bytes);
  const Keymap& keymap = (choice & 3) == 0   ? test_support::UsKeymap()
                         : (choice & 3) == 1 ? test_support::GermanKeymap()
                                             : fuzzed;
  terminal::linux_console::KeyCodes codes(
      keymap, (choice & 4) != 0, terminal::linux_console::Locks::FromLedBits(choice >> 3 & 7));
  for (std::size_t at = 1 + keymap_bytes; at < size; ++at) {
    const auto result = codes.Take(data[at]);
    if (result.key) {
      Check(IsKeyText(result.key->text));
      Check(terminal::HandBackBytes(*result.key).size() <= 16);
    }
    if (result.switch_to_console) {
      Check(*result.switch_to_console >= 1 && *result.switch_to_console <= 12 && !result.key);
    }
    if (result.key || result.switch_to_console) Check(result.key_down);
    Check(codes.CurrentLocks().LedBits() <= 7);
  }
  return 0;
}
