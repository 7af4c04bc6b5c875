#include "terminal/linux_console/palette.h"

#include <array>

namespace terminal::linux_console {
namespace {

// The VGA colours as RRGGBB, in ANSI order: black red green brown blue
// magenta cyan light grey, then their bright forms.
// clang-format off
constexpr std::array<std::string_view, 16> VGA_RRGGBB = {
    "000000", "aa0000", "00aa00", "aa5500", "0000aa", "aa00aa", "00aaaa", "aaaaaa",
    "555555", "ff5555", "55ff55", "ffff55", "5555ff", "ff55ff", "55ffff", "ffffff",
};
// clang-format on

}  // namespace

std::string VgaPaletteBytes() {
  std::string bytes;
  for (std::size_t entry = 0; entry < VGA_RRGGBB.size(); ++entry) {
    bytes += "\x1b]P";
    bytes += "0123456789abcdef"[entry];
    bytes += VGA_RRGGBB[entry];
  }
  return bytes;
}

}  // namespace terminal::linux_console
