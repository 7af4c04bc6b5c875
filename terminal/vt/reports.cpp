// Mouse reports in their two encodings, and the cursor position report.
#include "terminal/vt/reports.h"

#include "terminal/cell_grid.h"
#include "terminal/vt/sequence_fields.h"

namespace terminal::vt {
namespace {

constexpr int kWheel = 64;
constexpr int kExtraButtons = 128;
constexpr int kMotion = 32;
// Equal to kMotion but unrelated to it: this is subtracted from whole bytes, while kMotion is a
// bit tested in b.
constexpr int kOldStyleOffset = 32;

// A report from its b and 1-based cell, clamped to the screen, or none for a
// wheel, extra-button or malformed one.  Its kind is for the caller to set.
std::optional<MouseReport> MouseCell(int b, int column, int row) {
  // An empty field arrives as -1, so the test for 0 or less rejects it too.
  if (column <= 0 || row <= 0 || (b & (kWheel | kExtraButtons)) != 0) return std::nullopt;
  MouseReport report;
  // Only the low two bits choose the button; bits 4, 8 and 16 are ignored, so b = 20 gives button
  // 0.
  report.button = static_cast<Button>(b & 3);
  report.column = column < kColumns ? column : kColumns;
  report.row = row < kRows ? row : kRows;
  return report;
}

}  // namespace

std::optional<MouseReport> SgrMouseReport(std::string_view fields_text, char final_byte) {
  const Fields fields = ParseFields(fields_text);
  if (!fields.ok || fields.count != 3) return std::nullopt;
  // 0 is a valid b, so only the -1 of an empty field is refused; MouseCell checks column and row.
  if (fields.values[0] < 0 || (final_byte != 'M' && final_byte != 'm')) return std::nullopt;
  auto report = MouseCell(fields.values[0], fields.values[1], fields.values[2]);
  if (!report) return std::nullopt;
  // The final byte outranks the motion bit: b = 32 is motion with M but a release with m.
  if (final_byte == 'm') {
    report->kind = MouseReport::Kind::kRelease;
  } else {
    const bool motion = (fields.values[0] & kMotion) != 0;
    report->kind = motion ? MouseReport::Kind::kMotion : MouseReport::Kind::kPress;
  }
  return report;
}

std::optional<MouseReport> OldMouseReport(unsigned char b_byte, unsigned char x, unsigned char y) {
  // Checked before subtracting, so b is never negative; an x of exactly 32 passes and becomes
  // column 0, which MouseCell refuses.
  if (b_byte < kOldStyleOffset || x < kOldStyleOffset || y < kOldStyleOffset) return std::nullopt;
  const int b = b_byte - kOldStyleOffset;
  auto report = MouseCell(b, x - kOldStyleOffset, y - kOldStyleOffset);
  if (!report) return std::nullopt;
  // Motion goes first: byte 67 gives b = 35, motion with button bits 3, which the next branch
  // would take for a release.
  if ((b & kMotion) != 0) {
    report->kind = MouseReport::Kind::kMotion;
  } else if (report->button == Button::kNone) {
    report->kind = MouseReport::Kind::kRelease;
    report->names_button = false;
  } else {
    report->kind = MouseReport::Kind::kPress;
  }
  return report;
}

std::optional<CursorReport> CursorPositionReport(std::string_view params) {
  const Fields fields = ParseFields(params);
  if (!fields.ok || fields.count != 2 || fields.values[0] <= 0 || fields.values[1] <= 0) {
    return std::nullopt;
  }
  return CursorReport{fields.values[0], fields.values[1]};
}

// Counts without ParseFields, so over-long numbers still count: "1234567;1" gives 1 here, though
// CursorPositionReport returns none for it.
int CursorReportSeparators(std::string_view params) {
  int separators = 0;
  for (const char ch : params) {
    if (ch == ';') {
      ++separators;
    } else if (ch < '0' || ch > '9') {
      return -1;
    }
  }
  return separators;
}

bool HasCursorReportShape(std::string_view params) { return CursorReportSeparators(params) == 1; }

}  // namespace terminal::vt
