/*
 * Renders raw bytes as readable text; a backslash becomes \x5c, so it cannot be mistaken for an
 * escape.
 */
#include "tests/support/escaped.h"

#include <cstdio>

namespace test_support {

std::string Escaped(std::string_view bytes) {
  std::string out;
  for (const char ch : bytes) {
    // Without the cast, a signed char holding 0xe9 would print as \xffffffe9.
    const auto byte = static_cast<unsigned char>(ch);
    if (byte >= 0x20 && byte < 0x7f && byte != '\\') {
      out += ch;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", byte);
      out += hex;
    }
  }
  return out;
}

}  // namespace test_support
