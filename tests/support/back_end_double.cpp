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

class VtDouble final : public BackEndDouble {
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
  std::string HandedBack() override { return port_.handed_back; }

 private:
  // The screen as the bytes written leave it; the modes, the question and
  // the erase (the virtual terminal knows cursor moves, colours and glyphs)
  // left out, the cursor's home kept (as the row and column it stands for),
  // and a reset taken as the terminal's default light grey on black.
  VirtualTerminal Shown() const {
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
    VirtualTerminal shown(terminal::vt::ColorMode::kIndexed16);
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

}  // namespace

std::unique_ptr<BackEndDouble> VtBackEnd() { return std::make_unique<VtDouble>(); }
std::unique_ptr<BackEndDouble> WindowsConsoleBackEnd() {
  return std::make_unique<WindowsConsoleDouble>();
}
std::vector<BackEndMaker> EveryBackEnd() {
  return {{"Vt", VtBackEnd}, {"WindowsConsole", WindowsConsoleBackEnd}};
}

}  // namespace test_support
