// The cursor position report found byte by byte, as the stop handler looks
// for the answer it waits for: after which byte of a stream the report ends.
#include "terminal/vt/cursor_report_scan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

#include "tests/support/escaped.h"

namespace {

using test_support::Escaped;

constexpr int kNever = -1;

// The index of the byte that ends the report, kNever for none.
constexpr int EndOfReport(std::string_view bytes) {
  terminal::vt::CursorReportScan scan;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (scan.Feed(static_cast<std::uint8_t>(bytes[i]))) return static_cast<int>(i);
  }
  return kNever;
}

static_assert(EndOfReport("\x1b[2;2R") == 5);

struct Case {
  std::string_view bytes;
  int end;
};

TEST(CursorReportScan, FindsTheAnswerInEachFormAndNoKeyBeforeIt) {
  const Case cases[] = {
      {"\x1b[2;2R", 5},
      {"\x1b[24;80R", 7},
      {"\x1b[99999;99999R", 13},
      {"\x9b"
       "2;2R",
       4},  // 8-bit CSI
      {"\xc2\x9b"
       "2;81R",
       6},                                     // 8-bit CSI in UTF-8
      {"x\x1b[A\x1b[24~\x1bOR\x1b[2;2R", 17},  // keys before it
      {"\xc3\xa4\x1b[2;2R", 7},                // a character before it
      {"\x1b\x1b[2;2R", 6},                    // a lone ESC before it
      {"\x1b[2;\x1b[3;4R", 9},                 // a cut-off one before it
      {"\x1b[1;2R\x1b[2;2R", 11},              // Shift+F3 before it
      {"2;2R", kNever},                        // no ESC [
      {"\x1b[1;2R", kNever},                   // Shift+F3, the form of row 1
      {"\x1b[2;2;2R", kNever},                 // three fields
      {"\x1b[0;2R", kNever},                   // row 0
      {"\x1b[2;0R", kNever},                   // column 0
      {"\x1b[;2R", kNever},                    // an empty field
      {"\x1b[2R", kNever},                     // one field
      {"\x1b[123456;2R", kNever},              // six digits
      {"\x1b[?2;2R", kNever},                  // a private marker
      {"\x1b[2;2~R", kNever},                  // a key, then R
      {"\x1b[2;2\x18R", kNever},               // cancelled by CAN
      {"\x1b[2;2\x1bR", kNever},               // Alt+R after a cut-off one
      {"\xc4\x9b"
       "2;2R",
       kNever},  // "ě" ends in 9Bh: no CSI
      {"\xe2\x80\x9b"
       "2;2R",
       kNever},  // nor does a three-byte character
  };
  for (const Case& c : cases) EXPECT_EQ(EndOfReport(c.bytes), c.end) << Escaped(c.bytes);
}

// Fed in pieces, as a stop handler reads them: the scan carries on.
bool FeedAll(terminal::vt::CursorReportScan& scan, std::string_view bytes) {
  bool found = false;
  for (const char byte : bytes) found = scan.Feed(static_cast<std::uint8_t>(byte)) || found;
  return found;
}

TEST(CursorReportScan, FindsTheAnswerSplitAnywhere) {
  constexpr std::string_view kAnswer = "\x1b[12;34R";
  for (std::size_t cut = 1; cut < kAnswer.size(); ++cut) {
    terminal::vt::CursorReportScan scan;
    EXPECT_FALSE(FeedAll(scan, kAnswer.substr(0, cut))) << "cut at " << cut;
    EXPECT_TRUE(FeedAll(scan, kAnswer.substr(cut))) << "cut at " << cut;
  }
}

}  // namespace
