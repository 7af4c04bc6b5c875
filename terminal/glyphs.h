// The code page 437 glyphs as UTF-8 or Latin-1, and back: what a cell's byte
// looks like on the terminal, and which byte a typed character is.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace terminal {

// The UTF-8 text of the code page 437 glyph for `byte`; 00h and 20h are a blank.
std::string_view GlyphUtf8(std::uint8_t byte);

// How the terminal decodes the bytes it is sent: UTF-8, or one byte per
// cell in ISO-8859-1.
enum class Encoding { kUtf8, kLatin1 };

// The one ISO-8859-1 byte of the glyph for `byte` where Latin-1 has that
// character (84h "ä" is E4h), else "?"; 00h and 20h are a blank.
std::string_view GlyphLatin1(std::uint8_t byte);

// The glyph for `byte` as the terminal's encoding writes it.
inline std::string_view GlyphBytes(std::uint8_t byte, Encoding encoding) {
  return encoding == Encoding::kUtf8 ? GlyphUtf8(byte) : GlyphLatin1(byte);
}

// The code page 437 byte whose glyph is `code_point`, if there is one
// (never 00h or 20h for anything but U+0020).
std::optional<std::uint8_t> Cp437FromCodePoint(char32_t code_point);

}  // namespace terminal
