// What a finished key sequence means: its PC key text.  The decoder decides
// which bytes make one sequence; these functions only read a whole one.
// Every key text is one byte, "\0" and the PC extended code, or empty for a
// combination the PC keyboard has no text for.
#pragma once

#include <string>
#include <string_view>

namespace terminal::vt {

// A byte below 80h other than ESC: the byte itself, but Backspace (7Fh or
// 08h) is 08h and NUL (Ctrl+@, Ctrl+Space) is the PC's 0;3.
std::string PlainKeyText(unsigned char byte);

// ESC followed by `byte` (below 80h, not ESC): Alt with that key.  A letter in
// either case or 1-9 0 - = has a PC code.  ESC O and ESC [ only reach here
// once settled by time, as Alt+O and Alt+[.
std::string AltKeyText(unsigned char byte);

// ESC O params final (SS3): the cursor keys and F1-F4, params "" or "1;m".
std::string Ss3KeyText(std::string_view params, char final_byte);

// ESC [ params final (CSI), no mouse report, and with final R no cursor
// report (only IsModifiedF3 forms come here as keys): ESC [ n ~ and
// ESC [ n ; m ~, ESC [ X and ESC [ 1 ; m X, ESC [ Z.
std::string CsiKeyText(std::string_view params, char final_byte);

// Whether ESC [ params R is F3 with a modifier as a key sends it: params
// "1;m" with m from 2 to 16 (1 + Shift 1, Alt 2, Ctrl 4, Meta 8).  Only
// these are keys among the sequences shaped like a cursor position report.
bool IsModifiedF3(std::string_view params);

// ESC [ [ byte: the Linux console's F1-F5 are ESC [ [ A ... E.
std::string LinuxConsoleKeyText(unsigned char byte);

// One complete UTF-8 character, as many bytes as its lead byte announces: its
// code page 437 byte, if it has one.
std::string CharacterKeyText(std::string_view utf8);

}  // namespace terminal::vt
