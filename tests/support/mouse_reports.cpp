/*
 * Builds the byte sequences of mouse reports in two encodings: decimal SGR text, where the final
 * letter tells press from release, and the older form of single bytes.
 */
#include "tests/support/mouse_reports.h"

namespace test_support {
namespace {

std::string SgrReport(int b, int column, int row, char final_byte) {
  return "\x1b[<" + std::to_string(b) + ";" + std::to_string(column) + ";" + std::to_string(row) +
         final_byte;
}

}  // namespace

std::string SgrPress(Button button, int column, int row) {
  return SgrReport(static_cast<int>(button), column, row, 'M');
}

std::string SgrRelease(Button button, int column, int row) {
  return SgrReport(static_cast<int>(button), column, row, 'm');
}

std::string SgrMotion(Button held, int column, int row) {
  return SgrReport(32 + static_cast<int>(held), column, row, 'M');
}

std::string OldReport(int b, int column, int row) {
  std::string report = "\x1b[M";
  // The offset keeps values out of the control characters: column 1 is sent as byte 33, and 223 is
  // the largest that fits in a byte.
  report += static_cast<char>(b + 32);
  report += static_cast<char>(column + 32);
  report += static_cast<char>(row + 32);
  return report;
}

}  // namespace test_support
