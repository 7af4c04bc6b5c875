// The terminals the real-terminal tests run, and the tools each needs.
#include <filesystem>
#include <string>

#include "tests/real_terminal/processes.h"
#include "tests/real_terminal/x_terminal.h"

namespace real_terminal {

// The braces follow the member order of TerminalKind. Members after the title option keep their
// defaults, here a UTF-8 LANG and 80x25 cells.
const TerminalKind& Xterm() {
  static const TerminalKind kind{
      "xterm",
      "xterm",
      {"-geometry", "80x25+0+0", "-b", "0", "-fa", "DejaVu Sans Mono", "-fs", "10"},
      "-T"};
  return kind;
}

// The braces go on to lang and latin1 here. The locale source stays empty, so MissingTool does not
// ask for localedef.
const TerminalKind& Xterm8Bit() {
  static const TerminalKind kind{"xterm_8bit",
                                 "xterm",
                                 {"-geometry", "80x25+0+0", "-b", "0", "-fa", "DejaVu Sans Mono",
                                  "-fs", "10", "+u8", "-en", "ISO-8859-1"},
                                 "-T",
                                 "C",
                                 true};
  return kind;
}

// The last value, the locale source, makes MissingTool also look for localedef and
// /usr/share/i18n/locales/en_US.
const TerminalKind& Urxvt8Bit() {
  static const TerminalKind kind{
      "urxvt_8bit",
      "urxvt",
      {"-geometry", "80x25+0+0", "-b", "0", "+sb", "-fn", "xft:DejaVu Sans Mono:pixelsize=13"},
      "-title",
      "en_US.ISO-8859-1",
      true,
      "en_US"};
  return kind;
}

const TerminalKind& Urxvt() {
  static const TerminalKind kind{
      "urxvt",
      "urxvt",
      {"-geometry", "80x25+0+0", "-b", "0", "+sb", "-fn", "xft:DejaVu Sans Mono:pixelsize=13"},
      "-title"};
  return kind;
}

// Works on a copy, so the shared static kinds keep their own size.
TerminalKind Sized(TerminalKind kind, int columns, int rows) {
  const std::string size = std::to_string(columns) + "x" + std::to_string(rows);
  for (std::string& argument : kind.arguments) {
    // Among the kinds above only the geometry argument ends in +0+0, so its place in the list does
    // not matter. With 132 and 43 it becomes "132x43+0+0", and the name "xterm" becomes
    // "xterm_132x43".
    if (argument.ends_with("+0+0")) argument = size + "+0+0";
  }
  kind.name += "_" + size;
  kind.columns = columns;
  kind.rows = rows;
  return kind;
}

std::string MissingTool(const TerminalKind& kind) {
  for (const std::string& tool : {std::string("Xvfb"), std::string("xdotool"),
                                  std::string("script"), std::string("tmux"), kind.executable}) {
    // The first tool missing in list order is the answer, the terminal itself being tried last.
    if (!OnPath(tool)) return tool;
  }
  if (!kind.latin1_locale_source.empty()) {
    if (!OnPath("localedef")) return "localedef";
    const std::string source = "/usr/share/i18n/locales/" + kind.latin1_locale_source;
    if (!std::filesystem::exists(source)) return source + " (Debian package locales)";
  }
  return "";
}

}  // namespace real_terminal
