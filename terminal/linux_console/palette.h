// The console's palette: set to the VGA colours at start, reset at the end.
#pragma once

#include <string>
#include <string_view>

namespace terminal::linux_console {

// ESC ] P, the entry as one hex digit (the console's numbering: ANSI order,
// red before blue), RRGGBB; for the 16 entries in order.
std::string VgaPaletteBytes();

// The console's own palette back.
inline constexpr std::string_view kPaletteReset = "\x1b]R";

}  // namespace terminal::linux_console
