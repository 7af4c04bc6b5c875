#include "terminal/linux_console/palette.h"

#include <cstdint>
#include <string_view>

#include "terminal/pc_attribute.h"

namespace terminal::linux_console {

// The console numbers its palette in ANSI order (red before blue).
std::string VgaPaletteBytes() {
  constexpr std::string_view kHexDigits = "0123456789abcdef";
  std::string bytes;
  for (int entry = 0; entry < 16; ++entry) {
    bytes += "\x1b]P";
    bytes += kHexDigits[static_cast<std::size_t>(entry)];
    const std::uint32_t rgb = VGA_PALETTE[static_cast<std::size_t>(AnsiFromPc(entry))];
    for (int shift = 20; shift >= 0; shift -= 4) bytes += kHexDigits[rgb >> shift & 0xf];
  }
  return bytes;
}

}  // namespace terminal::linux_console
