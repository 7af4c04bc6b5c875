// Telling UTF-8 terminals from 8-bit ones: the rules the probe at start
// applies (the probe itself on a terminal is tested with the Terminal).
#include "terminal/vt/encoding_probe.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using terminal::Encoding;

TEST(EncodingFromCodeset, OnlyTheTwoLatinCodesetsMeanAn8BitTerminal) {
  struct Case {
    std::optional<std::string> codeset;
    Encoding encoding;
  };
  // clang-format off
  const Case CASES[] = {
      {"ISO-8859-1", Encoding::kLatin1},    {"ISO-8859-15", Encoding::kLatin1},
      {"UTF-8", Encoding::kUtf8},           {"ANSI_X3.4-1968", Encoding::kUtf8},  // C, POSIX
      {std::nullopt, Encoding::kUtf8},      {"", Encoding::kUtf8},
      {"KOI8-R", Encoding::kUtf8},          {"ISO-8859-2", Encoding::kUtf8},
      {"iso-8859-1", Encoding::kUtf8},
  };
  // clang-format on
  for (const Case& test : CASES) {
    SCOPED_TRACE(test.codeset.value_or("(none)"));
    EXPECT_EQ(terminal::vt::EncodingFromCodeset(test.codeset), test.encoding);
  }
}

TEST(EncodingFromProbeColumn, OnlyColumnTwoIsUtf8) {
  EXPECT_EQ(terminal::vt::EncodingFromProbeColumn(2), Encoding::kUtf8);
  for (const int column : {1, 3, 4, 80, 99999}) {
    EXPECT_EQ(terminal::vt::EncodingFromProbeColumn(column), Encoding::kLatin1) << column;
  }
}

}  // namespace
