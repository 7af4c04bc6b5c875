// What a finished report sequence means: the terminal's mouse reports and
// its answer to a cursor position request.  The decoder decides which bytes
// make one sequence; these functions only read a whole one.
#pragma once

#include <optional>
#include <string_view>

#include "terminal/input_events.h"

namespace terminal::vt {

// SGR: ESC [ < b ; x ; y M (press, or motion with b + 32) or ... m (release of
// that button); `fields` is what follows the '<'.  None for a wheel or
// extra-button report, or a malformed one (a missing or non-numeric field, a
// field of six digits or more, a column or row of 0, another final byte).
std::optional<MouseReport> SgrMouseReport(std::string_view fields, char final_byte);

// Old style: ESC [ M b x y, each value + 32; the three bytes.  b + 32 is
// motion; otherwise button 3 is a release that names no button, any other a
// press.  None for a wheel or extra-button report, a column or row of 0, or
// a byte below 20h among the three (malformed).
std::optional<MouseReport> OldMouseReport(unsigned char b, unsigned char x, unsigned char y);

// ESC [ r ; c R with both r and c of 1-5 digits and not 0; `params` is
// "r;c".  None otherwise.
std::optional<CursorReport> CursorPositionReport(std::string_view params);

// How many ';' the parameters of ESC [ params R hold if they are only digits
// and ';', else -1.
int CursorReportSeparators(std::string_view params);

// Whether ESC [ params R has the shape of a cursor position report, valid or
// not: digits, one ';', digits (either side may be empty or over-long).
bool HasCursorReportShape(std::string_view params);

}  // namespace terminal::vt
