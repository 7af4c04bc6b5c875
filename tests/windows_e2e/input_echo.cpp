// input_echo.exe: the harness's own check, the smallest program that
// uses the console as mausmenu does.  It writes "input echo ready ☺" at the top
// left of the visible area (one WriteConsoleOutputW, 0Fh on 01h), then
// shows each input record on row 2 until Esc goes down:
//   "mouse X,Y buttons=B"   for a mouse record (cell coordinates in the
//                           visible area, dwButtonState)
//   "key VK down=D char=C"  for a key record (C as a decimal number)
// The input mode is set as mausmenu sets it and restored at the end.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

CONSOLE_SCREEN_BUFFER_INFO screen_info{};

void WriteRow(HANDLE out, int row, const std::wstring& text, WORD attribute) {
  CHAR_INFO cells[80];
  for (int column = 0; column < 80; ++column) {
    const std::size_t at = static_cast<std::size_t>(column);
    cells[column].Char.UnicodeChar = at < text.size() ? text[at] : L' ';
    cells[column].Attributes = attribute;
  }
  const SHORT top = static_cast<SHORT>(screen_info.srWindow.Top + row - 1);
  SMALL_RECT area{screen_info.srWindow.Left, top,
                  static_cast<SHORT>(screen_info.srWindow.Left + 79), top};
  WriteConsoleOutputW(out, cells, COORD{80, 1}, COORD{0, 0}, &area);
}

std::wstring Describe(const INPUT_RECORD& record) {
  wchar_t text[80] = L"";
  if (record.EventType == MOUSE_EVENT) {
    const MOUSE_EVENT_RECORD& mouse = record.Event.MouseEvent;
    std::swprintf(text, 80, L"mouse %d,%d buttons=%lu",
                  mouse.dwMousePosition.X - screen_info.srWindow.Left,
                  mouse.dwMousePosition.Y - screen_info.srWindow.Top, mouse.dwButtonState);
  } else if (record.EventType == KEY_EVENT) {
    const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    std::swprintf(text, 80, L"key %u down=%d char=%u", key.wVirtualKeyCode, key.bKeyDown ? 1 : 0,
                  static_cast<unsigned>(key.uChar.UnicodeChar));
  }
  return text;
}

bool IsEscDown(const INPUT_RECORD& record) {
  return record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
         record.Event.KeyEvent.wVirtualKeyCode == VK_ESCAPE;
}

}  // namespace

int main() {
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD saved_mode = 0;
  GetConsoleMode(in, &saved_mode);
  SetConsoleMode(in, ENABLE_MOUSE_INPUT | ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS);
  GetConsoleScreenBufferInfo(out, &screen_info);
  WriteRow(out, 1, L"input echo ready \x263A", 0x1F);
  for (;;) {
    WaitForSingleObject(in, INFINITE);
    INPUT_RECORD record;
    DWORD got = 0;
    if (!ReadConsoleInputW(in, &record, 1, &got) || got == 0) continue;
    if (IsEscDown(record)) break;
    const std::wstring description = Describe(record);
    if (!description.empty()) WriteRow(out, 2, description, 0x07);
  }
  SetConsoleMode(in, saved_mode);
  return 0;
}
