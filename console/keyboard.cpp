#include "console/keyboard.h"

#include <cstdlib>
#include <vector>

#include "console/text_screen.h"
#include "terminal/terminal.h"

namespace console {
namespace {

// The keyboard's state, kept in one place.
struct Keyboard {
  terminal::Terminal* terminal = nullptr;
  // Oldest first, at most kKeyQueueRoom, its room set aside at first use.
  std::vector<terminal::KeyEvent> queue;
};

// Made on first use, not before main: the queue's room is allocated, and
// too little memory for it must meet the program's own report.
Keyboard& TheKeyboard() {
  static Keyboard keyboard = [] {
    Keyboard made;
    made.queue.reserve(kKeyQueueRoom);
    return made;
  }();
  return keyboard;
}

constexpr std::string_view kFailurePrompt = "Weiter mit beliebiger Taste";

bool NoKeyQueued() { return TheKeyboard().queue.empty(); }
bool NoInputByteReady() { return !TheKeyboard().terminal->InputByteReady(); }

std::string PollRedirectedInput() {
  terminal::Terminal& terminal = *TheKeyboard().terminal;
  terminal.Look(terminal::Terminal::LookFor::kKey, NoInputByteReady);
  std::uint8_t byte = 0;
  switch (terminal.TakeInputByte(byte)) {
    case terminal::Terminal::InputByte::kByte: return std::string(1, static_cast<char>(byte));
    case terminal::Terminal::InputByte::kNone: return {};
    case terminal::Terminal::InputByte::kEnd: break;
  }
  EndProgram();
}

}  // namespace

void QueueKey(const terminal::KeyEvent& key) {
  Keyboard& keyboard = TheKeyboard();
  if (keyboard.queue.size() >= kKeyQueueRoom) return;
  keyboard.queue.push_back(key);
}

void AttachTerminal(terminal::Terminal& terminal) {
  Keyboard& keyboard = TheKeyboard();
  keyboard.terminal = &terminal;
  keyboard.queue.clear();
  terminal.ShowScreen(&text_screen.cells, &text_screen.version);
}

std::string PollKey() {
  Keyboard& keyboard = TheKeyboard();
  if (keyboard.terminal->InputRedirected()) return PollRedirectedInput();
  keyboard.terminal->Look(terminal::Terminal::LookFor::kKey, NoKeyQueued);
  if (keyboard.queue.empty()) return {};
  std::string text = std::move(keyboard.queue.front().text);
  keyboard.queue.erase(keyboard.queue.begin());
  return text;
}

void WaitKeyPress() { TheKeyboard().terminal->WaitForKeyDown(); }

void EndProgram() {
  // Keys still on their way join the queue before it is handed back.
  terminal::Terminal& terminal = *TheKeyboard().terminal;
  terminal.StopMouseReporting();
  terminal.Finish(text_screen.row, text_screen.column, TheKeyboard().queue, 0);
  std::abort();  // Finish does not return
}

void ConsoleFailure(std::string_view what) {
  Keyboard& keyboard = TheKeyboard();
  keyboard.queue.clear();
  keyboard.terminal->DiscardInput();
  if (text_screen.column != 1) PrintText("", PrintEnd::Newline);
  PrintText(what, PrintEnd::Newline);
  PrintText("", PrintEnd::Newline);
  PrintText(kFailurePrompt, PrintEnd::Newline);
  while (PollKey().empty()) {
  }
  EndProgram();
}

std::size_t QueuedKeys() { return TheKeyboard().queue.size(); }

}  // namespace console
