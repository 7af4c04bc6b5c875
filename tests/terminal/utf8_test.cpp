// The one UTF-8 decoder, shared by the input decoder and the glyph table.
#include "terminal/utf8.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "tests/support/escaped.h"

namespace {

using terminal::DecodeUtf8;

struct Utf8Case {
  std::string_view text;
  std::optional<char32_t> code_point;
};

TEST(Utf8, OneWellFormedCharacterIsItsCodePointAnythingElseNone) {
  // clang-format off
  const Utf8Case cases[] = {
      {"a", U'a'},
      {std::string_view("\0", 1), U'\0'},
      {"\xc3\xa4", 0xe4},
      {"\xe2\x96\x91", 0x2591},
      {"\xf0\x9f\x98\x80", 0x1f600},
      {"\xf4\x8f\xbf\xbf", 0x10ffff},
      {"", std::nullopt},
      {"ab", std::nullopt},                // two characters
      {"\xc3", std::nullopt},              // cut short
      {"\xc3\xa4\xa4", std::nullopt},      // one continuation too many
      {"\xc3" "a", std::nullopt},          // no continuation byte
      {"\x80", std::nullopt},              // a continuation byte alone
      {"\xc0\x80", std::nullopt},          // overlong, two bytes
      {"\xe0\x80\x80", std::nullopt},      // overlong, three bytes
      {"\xed\xa0\x80", std::nullopt},      // a surrogate
      {"\xf4\x90\x80\x80", std::nullopt},  // beyond 10FFFFh
      {"\xf5\x80\x80\x80", std::nullopt},  // no lead byte
  };
  // clang-format on
  for (const Utf8Case& c : cases) {
    SCOPED_TRACE("text \"" + test_support::Escaped(c.text) + "\"");
    EXPECT_EQ(DecodeUtf8(c.text), c.code_point);
  }
}

}  // namespace
