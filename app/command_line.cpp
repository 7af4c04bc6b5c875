/*
 * Turns the arguments into a decision: run the program, or print a text and end with a status.
 * AnswerCommandLine sorts the cases and leaves refusals to Refused, which quotes the offending
 * argument by way of Shown. Nothing is written here; the caller gets the texts and the status.
 */
#include "app/command_line.h"

#include <string_view>

namespace app {
namespace {

// The version CMake gives the project (project(... VERSION ...)).
constexpr std::string_view kVersionLine = "mausmenu " MAUSMENU_VERSION "\n";

// The usage, in lines of at most 72 columns.
#ifdef _WIN32
constexpr std::string_view kUsage =
    "Usage: mausmenu [--help | --version]\n"
    "A mouse menu for the console, as on a PC's 80x25 colour text screen.\n"
    "Without arguments it shows its menu, in German, in the console it is\n"
    "started in.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the name and version and exit\n"
    "\n"
    "The manual, mausmenu.txt beside mausmenu.exe, describes the menu, its\n"
    "keys and the consoles it runs in.\n";
#else
constexpr std::string_view kUsage =
    "Usage: mausmenu [--help | --version]\n"
    "A mouse menu for the terminal, as on a PC's 80x25 colour text screen.\n"
    "Without arguments it shows its menu, in German, on the terminal it is\n"
    "started in.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the name and version and exit\n"
    "\n"
    "The manual page mausmenu(1) describes the menu, its keys and the\n"
    "terminals it runs in.\n";
#endif

// `argument` as it may be shown on a terminal: printable ASCII as it is, the
// backslash as \\, every other byte (control codes, escape sequences, bytes
// of UTF-8) as \xHH.
std::string Shown(std::string_view argument) {
  constexpr std::string_view kHex = "0123456789abcdef";
  std::string shown;
  for (const char ch : argument) {
    // Where char is signed, a byte such as 0xC3 is negative; unsigned, it compares and shifts as
    // 195 and gives valid indexes into kHex.
    const auto byte = static_cast<unsigned char>(ch);
    // Doubling the backslash keeps a typed \x1b (shown as \\x1b) distinct from a real escape byte
    // (shown as \x1b).
    if (byte == '\\') {
      shown += "\\\\";
    } else if (byte >= 0x20 && byte < 0x7F) {
      shown += ch;
    } else {
      shown += "\\x";
      // High digit first: 0x1B gives 1, then b.
      shown += kHex[byte >> 4];
      shown += kHex[byte & 0xF];
    }
  }
  return shown;
}

CommandLineAnswer Refused(std::string_view what, std::string_view argument) {
  CommandLineAnswer answer;
  answer.standard_error = "mausmenu: ";
  answer.standard_error += what;
  answer.standard_error += " '" + Shown(argument) + "'\n";
  answer.standard_error += "Try 'mausmenu --help' for more information.\n";
  answer.status = 2;
  return answer;
}

}  // namespace

CommandLineAnswer AnswerCommandLine(std::span<const char* const> arguments) {
  CommandLineAnswer answer;
  if (arguments.empty()) {
    answer.run_program = true;
    return answer;
  }
  // A string_view must not be built from a null pointer, so a null entry counts as the empty
  // argument and is refused below.
  const std::string_view first = arguments[0] != nullptr ? arguments[0] : "";
  // Checked before the count, so "--foo --help" is refused for --foo, while "--help --version" is
  // refused for --version.
  if (first != "--help" && first != "--version") return Refused("unknown argument", first);
  if (arguments.size() > 1) {
    return Refused("extra argument", arguments[1] != nullptr ? arguments[1] : "");
  }
  // run_program stays false and status 0, so the caller prints this and ends successfully.
  answer.standard_output = std::string(first == "--help" ? kUsage : kVersionLine);
  return answer;
}

}  // namespace app
