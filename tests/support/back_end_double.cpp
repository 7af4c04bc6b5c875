#include "tests/support/back_end_double.h"

#include <string_view>
#include <utility>

#include "terminal/pc_attribute.h"
#include "terminal/vt/control_sequences.h"
#include "terminal/vt/encoding_probe.h"
#include "terminal/vt/vt_terminal.h"
#include "terminal/windows/console_terminal.h"
#include "tests/support/memory_console.h"
#include "tests/support/memory_port.h"
#include "tests/support/mouse_reports.h"
#include "tests/support/virtual_terminal.h"
#ifndef _WIN32
#include "terminal/linux_console/linux_console_terminal.h"
#include "terminal/linux_console/palette.h"
#include "tests/support/memory_linux_console.h"
#endif

namespace test_support {
namespace {

// What an ASCII-only reading shows for a glyph.
char AsciiOf(std::string_view glyph) {
  return glyph.size() == 1 && static_cast<unsigned char>(glyph[0]) < 0x80 ? glyph[0] : '?';
}

void Replace(std::string& bytes, std::string_view what, std::string_view with) {
  for (auto at = bytes.find(what); at != std::string::npos;
       at = bytes.find(what, at + with.size())) {
    bytes.replace(at, what.size(), with);
  }
}

// A double whose screen is the bytes written, read back by the virtual
// terminal (Shown), and whose port ends the program by throwing
// ProgramEnded (memory_port.h).
class ScreenBytesDouble : public BackEndDouble {
 public:
  Outcome Call(const std::function<void()>& procedure, int& status) override {
    try {
      procedure();
    } catch (const ProgramEnded& ended) {
      status = ended.status;
      return Outcome::kEnded;
    } catch (const ScriptExhausted&) {
      return Outcome::kScriptExhausted;
    }
    return Outcome::kReturned;
  }
  std::string ShownText(int row, int count) override {
    const VirtualTerminal shown = Shown();
    std::string text;
    for (int column = 1; column <= count; ++column) {
      text += AsciiOf(shown.At(terminal::CellIndex(row, column)).glyph);
    }
    return text;
  }
  int ShownAttribute(int row, int column) override {
    const VirtualTerminal shown = Shown();
    const VtCell cell = shown.At(terminal::CellIndex(row, column));
    return terminal::CellAttribute(terminal::Cell{' ', static_cast<std::uint8_t>(cell.fg),
                                                  static_cast<std::uint8_t>(cell.bg)});
  }

 protected:
  virtual VirtualTerminal Shown() const = 0;
};

class VtDouble final : public ScreenBytesDouble {
 public:
  void SetWindow(int columns, int rows) override { port_.size = {columns, rows}; }
  void SetNoMouse() override { port_.env["TERM"] = "dumb"; }
  void RedirectInput(const std::string& bytes) override {
    port_.input_redirected = true;
    port_.input_unread = bytes;
    port_.input_ended = true;
  }
  void TypeKey(char key) override { port_.Type(std::string(1, key)); }
  void Mouse(int column, int row, bool left_held) override {
    if (left_held != left_held_) {
      port_.Type(left_held ? SgrPress(Button::kLeft, column, row)
                           : SgrRelease(Button::kLeft, column, row));
    } else {
      port_.Type(SgrMotion(left_held ? Button::kLeft : Button::kNone, column, row));
    }
    left_held_ = left_held;
  }
  void KeyNeverRead(char key) override { port_.terminal_unread += key; }
  std::unique_ptr<terminal::Terminal> Open(terminal::InputSink& sink) override {
    return std::make_unique<terminal::vt::VtTerminal>(port_, sink);
  }
  std::string HandedBack() override { return port_.handed_back; }

 private:
  // The screen as the bytes written leave it; the modes, the question and
  // the erase (the virtual terminal knows cursor moves, colours and glyphs)
  // left out, the cursor's home kept (as the row and column it stands for),
  // and a reset taken as the terminal's default light grey on black.
  VirtualTerminal Shown() const override {
    std::string bytes = port_.written;
    for (const std::string_view mode :
         {terminal::vt::kMouseReportingOn, terminal::vt::kMouseReportingOff,
          terminal::vt::kCursorHidden, terminal::vt::kModesReset, terminal::vt::kEncodingProbe,
          std::string_view("\x1b[2J"), std::string_view("\x1b[?25h"), std::string_view("\x18")}) {
      for (auto at = bytes.find(mode); at != std::string::npos; at = bytes.find(mode, at)) {
        bytes.erase(at, mode.size());
      }
    }
    Replace(bytes, "\x1b[H", "\x1b[1;1H");
    Replace(bytes, "\x1b[0m", "\x1b[0;37;40m");
    VirtualTerminal shown(terminal::ColorMode::kIndexed16);
    shown.Apply(bytes);
    return shown;
  }

  MemoryPort port_;
  bool left_held_ = false;
};

terminal::windows::KeyRecord KeyOf(char key, bool down) {
  terminal::windows::KeyRecord record;
  record.key_down = down;
  record.virtual_key = static_cast<std::uint16_t>(key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key);
  record.unicode_char = static_cast<char16_t>(key);
  return record;
}

class WindowsConsoleDouble final : public BackEndDouble {
 public:
  void SetWindow(int columns, int rows) override { console_.window = {0, 0, columns, rows}; }
  void SetNoMouse() override { console_.mouse_buttons = 0; }
  void RedirectInput(const std::string& bytes) override {
    console_.input_redirected = true;
    console_.input_unread = bytes;
    console_.input_ended = true;
  }
  void TypeKey(char key) override { console_.Send({KeyOf(key, true), KeyOf(key, false)}); }
  void Mouse(int column, int row, bool left_held) override {
    console_.Send({terminal::windows::MouseRecord{column - 1, row - 1, left_held ? 1u : 0u, 0, 0}});
  }
  void KeyNeverRead(char key) override {
    console_.waiting.push_back(KeyOf(key, true));
    console_.waiting.push_back(KeyOf(key, false));
  }
  std::unique_ptr<terminal::Terminal> Open(terminal::InputSink& sink) override {
    return std::make_unique<terminal::windows::ConsoleTerminal>(console_, sink);
  }
  Outcome Call(const std::function<void()>& procedure, int& status) override {
    try {
      procedure();
    } catch (const ConsoleProgramEnded& ended) {
      status = ended.status;
      return Outcome::kEnded;
    } catch (const ConsoleScriptExhausted&) {
      return Outcome::kScriptExhausted;
    }
    return Outcome::kReturned;
  }
  std::string ShownText(int row, int count) override {
    std::string text;
    for (int x = 0; x < count; ++x) {
      const char16_t ch = console_.At(x, row - 1).ch;
      text += ch < 0x80 ? static_cast<char>(ch) : '?';
    }
    return text;
  }
  int ShownAttribute(int row, int column) override {
    return console_.At(column - 1, row - 1).attributes;
  }
  std::string HandedBack() override {
    std::string keys;
    for (const terminal::windows::KeyRecord& record : console_.written_back) {
      if (record.key_down) keys += static_cast<char>(record.unicode_char);
    }
    return keys;
  }

 private:
  MemoryConsole console_;
};

#ifndef _WIN32
// A printable ASCII key as the key codes that type it on the US keymap:
// its key, with Shift around it where the shifted table has it.
std::string KeyCodesOf(char key) {
  const terminal::linux_console::Keymap& keymap = UsKeymap();
  for (int code = 1; code < terminal::linux_console::kKeyCodes; ++code) {
    for (const auto table :
         {terminal::linux_console::kPlainTable, terminal::linux_console::kShiftTable}) {
      if ((keymap.At(table, code) & 0xff) != static_cast<unsigned char>(key)) continue;
      const char press = static_cast<char>(code);
      const char release = static_cast<char>(code | key_code::kRelease);
      if (table == terminal::linux_console::kPlainTable) return {press, release};
      return {static_cast<char>(key_code::kLeftShift), press, release,
              static_cast<char>(key_code::kLeftShift | key_code::kRelease)};
    }
  }
  return {};
}

class LinuxConsoleDouble final : public ScreenBytesDouble {
 public:
  void SetWindow(int columns, int rows) override { console_.size = {columns, rows}; }
  void SetNoMouse() override { console_.gpm_running = false; }
  void RedirectInput(const std::string& bytes) override {
    console_.input_redirected = true;
    console_.input_unread = bytes;
    console_.input_ended = true;
  }
  void TypeKey(char key) override { console_.Press(KeyCodesOf(key)); }
  void Mouse(int column, int row, bool left_held) override {
    using namespace terminal::linux_console;
    const unsigned type = left_held == left_held_ ? (left_held ? kGpmDrag : kGpmMove)
                          : left_held             ? kGpmDown
                                                  : kGpmUp;
    const unsigned buttons = left_held || type == kGpmUp ? kGpmButtonLeft : 0;
    console_.Move({type, buttons, column, row, column - column_, row - row_});
    left_held_ = left_held;
    column_ = column;
    row_ = row;
  }
  void KeyNeverRead(char key) override { console_.key_codes_unread += KeyCodesOf(key); }
  std::unique_ptr<terminal::Terminal> Open(terminal::InputSink& sink) override {
    return std::make_unique<terminal::linux_console::LinuxConsoleTerminal>(console_, sink);
  }
  std::string HandedBack() override { return console_.handed_back; }

 private:
  // The screen as the bytes written leave it, read by the model of the
  // console; the palette, the cursor's showing and the erase left out, the
  // cursor's home kept, a reset taken as light grey on black.
  VirtualTerminal Shown() const override {
    std::string bytes = console_.written;
    for (const std::string& mode :
         {terminal::linux_console::VgaPaletteBytes(),
          std::string(terminal::linux_console::kPaletteReset), std::string("[?25l"),
          std::string("[?25h"), std::string("[2J")}) {
      for (auto at = bytes.find(mode); at != std::string::npos; at = bytes.find(mode, at)) {
        bytes.erase(at, mode.size());
      }
    }
    Replace(bytes, "[H", "[1;1H");
    Replace(bytes, "[0m", "[0;37;40m");
    VirtualTerminal shown(terminal::ColorMode::kLinuxConsole);
    shown.Apply(bytes);
    return shown;
  }

  MemoryLinuxConsole console_;
  bool left_held_ = false;
  // gpm's last cell; none yet, so that the first scripted event is a move.
  int column_ = 0;
  int row_ = 0;
};
#endif

}  // namespace

std::unique_ptr<BackEndDouble> VtBackEnd() { return std::make_unique<VtDouble>(); }
std::unique_ptr<BackEndDouble> WindowsConsoleBackEnd() {
  return std::make_unique<WindowsConsoleDouble>();
}
std::vector<BackEndMaker> EveryBackEnd() {
#ifndef _WIN32
  return {{"Vt", VtBackEnd},
          {"WindowsConsole", WindowsConsoleBackEnd},
          {"LinuxConsole", [] { return std::unique_ptr<BackEndDouble>(new LinuxConsoleDouble); }}};
#else
  return {{"Vt", VtBackEnd}, {"WindowsConsole", WindowsConsoleBackEnd}};
#endif
}

}  // namespace test_support
