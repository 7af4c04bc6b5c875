// The code page 437 glyphs as UTF-8, and back: what a cell's byte looks like
// on the terminal, and which byte a typed character is.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace terminal {

// The UTF-8 text of the code page 437 glyph for `byte`; 00h and 20h are a blank.
std::string_view GlyphUtf8(std::uint8_t byte);

// The code page 437 byte whose glyph is `code_point`, if there is one
// (never 00h or 20h for anything but U+0020).
std::optional<std::uint8_t> Cp437FromCodePoint(char32_t code_point);

}  // namespace terminal
