// The one notation for colours in tests: a row's attributes as runs, e.g.
// "07x4 1Fx17 07x59".  An attribute is two hex digits, background then
// foreground (PC colour numbers); a blinking foreground (16-31) adds a
// leading 1 ("11F": bright white blinking on blue); "--" stands for colours
// that are no PC colours.
#pragma once

#include <string>
#include <vector>

namespace test_support {

// The attribute of foreground `fg` (0-31) on background `bg` (0-15).
std::string AttributeText(int fg, int bg);

// Equal neighbours of `cells` joined into runs: "07x4 1Fx17 07x59".
std::string Runs(const std::vector<std::string>& cells);

}  // namespace test_support
