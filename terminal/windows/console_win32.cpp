// The console API calls, and the handlers for the ends the console takes
// on its own.
#include "terminal/windows/console_win32.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

#include "terminal/pc_attribute.h"
#include "terminal/windows/pipe_input_win32.h"

namespace terminal::windows {

// Filled by the constructor and EnterConsoleMode. The handlers reach it through active_console, so
// what the program changes during the run and they read is atomic.
struct Win32Console::State {
  HANDLE input = INVALID_HANDLE_VALUE;   // CONIN$
  HANDLE output = INVALID_HANDLE_VALUE;  // CONOUT$
  // The standard handles may be redirected, so they are kept apart from the two above. The
  // destructor does not close them, as they were not opened here.
  HANDLE standard_input = nullptr;
  HANDLE standard_output = nullptr;
  bool has_console = false;
  bool input_redirected = false;
  std::optional<PipeInput> pipe;  // standard input when it is a pipe
  DWORD input_mode = 0;
  DWORD output_mode = 0;
  CONSOLE_CURSOR_INFO cursor{};
  // The whole buffer information as found, of which RestoreSaved writes back only the colour
  // table.
  CONSOLE_SCREEN_BUFFER_INFOEX palette{};
  bool palette_set = false;
  // The end cell, read by the handlers on their own thread while the
  // program may set it: packed into one word (PackEndCell), 0 for none.
  std::atomic<std::uint64_t> end_cell{0};
  // Where those ends leave the cursor, set by the program as its window moves.
  std::atomic<int> emergency_x{0}, emergency_y{0};
  // The two buffers serve the program's own reads and writes; the handlers use neither.
  std::vector<INPUT_RECORD> records;
  std::vector<CHAR_INFO> cells;
};

namespace {

// The input mode for the run: mouse and window records; no line input, no
// echo, no processed Ctrl+C; QuickEdit and Insert off.
constexpr DWORD kRunInputMode = ENABLE_MOUSE_INPUT | ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS;
// The most records one ReadConsoleInputW call takes; ReadRecords loops for a longer queue.
constexpr std::size_t kRecordRoom = 256;

// The VGA palette as COLORREF values (0x00BBGGRR), PC colour numbers 0-15.
constexpr std::array<COLORREF, 16> kVgaPalette = [] {
  std::array<COLORREF, 16> palette{};
  for (std::size_t colour = 0; colour < palette.size(); ++colour) {
    const std::uint32_t rgb = VGA_PALETTE[colour];
    // Swaps the red and blue bytes and leaves green in place: 0xaa5500 becomes 0x0055aa.
    palette[colour] = (rgb & 0xff) << 16 | (rgb & 0xff00) | rgb >> 16;
  }
  return palette;
}();

// The one console of the process, for the handlers.
Win32Console* active_console = nullptr;

// Windows calls this on a thread of its own while the program keeps running.
BOOL WINAPI OnConsoleControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT: return TRUE;  // nothing, as on a PC
    default:
      // The restore has to come before ExitProcess, which ends the program's thread wherever it
      // is.
      if (active_console != nullptr) active_console->EmergencyRestore();
      ExitProcess(0);
  }
}

LONG WINAPI OnCrash(EXCEPTION_POINTERS* /*exception*/) {
  if (active_console != nullptr) active_console->EmergencyRestore();
  return EXCEPTION_CONTINUE_SEARCH;  // the process ends as the crash ends it
}

// Both access rights on both handles: the output is also queried, and keys are written back to the
// input. Without a console the result is INVALID_HANDLE_VALUE.
HANDLE OpenConsoleFile(const wchar_t* name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, 0, nullptr);
}

InputRecord FromRecord(const INPUT_RECORD& record) {
  switch (record.EventType) {
    case KEY_EVENT: {
      const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
      return KeyRecord{key.bKeyDown != FALSE,
                       key.wRepeatCount,
                       key.wVirtualKeyCode,
                       key.wVirtualScanCode,
                       static_cast<char16_t>(key.uChar.UnicodeChar),
                       key.dwControlKeyState};
    }
    case MOUSE_EVENT: {
      const MOUSE_EVENT_RECORD& mouse = record.Event.MouseEvent;
      return MouseRecord{mouse.dwMousePosition.X, mouse.dwMousePosition.Y, mouse.dwButtonState,
                         mouse.dwControlKeyState, mouse.dwEventFlags};
    }
    case WINDOW_BUFFER_SIZE_EVENT: {
      const COORD size = record.Event.WindowBufferSizeEvent.dwSize;
      return ResizeRecord{size.X, size.Y};
    }
    // Menu and focus records still yield an entry, so each console record read gives exactly one
    // InputRecord.
    default: return OtherRecord{};
  }
}

INPUT_RECORD ToRecord(const KeyRecord& key) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  KEY_EVENT_RECORD& event = record.Event.KeyEvent;
  event.bKeyDown = key.key_down ? TRUE : FALSE;
  event.wRepeatCount = key.repeat_count;
  event.wVirtualKeyCode = key.virtual_key;
  event.wVirtualScanCode = key.scan_code;
  event.uChar.UnicodeChar = static_cast<WCHAR>(key.unicode_char);
  event.dwControlKeyState = key.control_keys;
  return record;
}

// Clamps rather than wraps: 40000 becomes 32767, where a plain cast would give -25536.
SHORT Short(int value) { return static_cast<SHORT>(std::clamp(value, -32768, 32767)); }

// An end cell as one word: x + 1 and y (buffer coordinates, 0 to 32767)
// in the high 32 bits, the character and the attribute in the low ones.
std::uint64_t PackEndCell(const EndCell& cell) {
  // The 1 added to x keeps a blank cell at 0,0 distinct from the 0 that means none, and 32768
  // still fits in 16 bits. Column 5, row 2, character 0x41, attribute 0x07 pack to
  // 0x0006000200410007.
  const auto x = static_cast<std::uint64_t>(std::clamp(cell.x, 0, 32767) + 1);
  const auto y = static_cast<std::uint64_t>(std::clamp(cell.y, 0, 32767));
  return x << 48 | y << 32 | std::uint64_t{cell.cell.ch} << 16 | cell.cell.attributes;
}

// Writes the packed end cell, if any, with nothing shared with the
// program's own writes.
void WritePackedEndCell(HANDLE output, std::uint64_t packed) {
  if (packed == 0) return;
  CHAR_INFO cell{};
  cell.Char.UnicodeChar = static_cast<WCHAR>((packed >> 16) & 0xffff);
  cell.Attributes = static_cast<WORD>(packed & 0xffff);
  // Takes off the 1 that PackEndCell added.
  const auto x = static_cast<SHORT>((packed >> 48) - 1);
  const auto y = static_cast<SHORT>((packed >> 32) & 0xffff);
  SMALL_RECT target{x, y, x, y};
  WriteConsoleOutputW(output, &cell, COORD{1, 1}, COORD{0, 0}, &target);
}

}  // namespace

Win32Console::Win32Console() : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.input = OpenConsoleFile(L"CONIN$");
  s.output = OpenConsoleFile(L"CONOUT$");
  // One handle alone does not count: input and output must both have opened.
  s.has_console = s.input != INVALID_HANDLE_VALUE && s.output != INVALID_HANDLE_VALUE;
  s.standard_input = GetStdHandle(STD_INPUT_HANDLE);
  s.standard_output = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  const bool valid_input = s.standard_input != nullptr && s.standard_input != INVALID_HANDLE_VALUE;
  // GetConsoleMode fails on anything but a console, so a file, a pipe or NUL counts as redirected,
  // while a missing handle does not.
  s.input_redirected = valid_input && GetConsoleMode(s.standard_input, &mode) == FALSE;
  if (s.input_redirected && GetFileType(s.standard_input) == FILE_TYPE_PIPE) {
    s.pipe.emplace(s.standard_input);
  }
  s.records.resize(kRecordRoom);
  s.cells.reserve(80 * 25);
  // Set once the state is filled and before the handlers go in, so that they find a complete
  // object.
  active_console = this;
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
  SetUnhandledExceptionFilter(OnCrash);
}

Win32Console::~Win32Console() {
  // Comes before the handles are closed, so that a handler called later does not use them.
  if (active_console == this) active_console = nullptr;
  if (state_->input != INVALID_HANDLE_VALUE) CloseHandle(state_->input);
  if (state_->output != INVALID_HANDLE_VALUE) CloseHandle(state_->output);
}

bool Win32Console::HasConsole() const { return state_->has_console; }
bool Win32Console::InputRedirected() const { return state_->input_redirected; }

std::optional<std::string> Win32Console::Env(const char* name) const {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

ReadResult Win32Console::ReadInput(char* buffer, std::size_t capacity) {
  State& s = *state_;
  if (!s.input_redirected) return {};
  if (s.pipe) return s.pipe->Read(buffer, capacity);
  const auto wanted = static_cast<DWORD>(std::min<std::size_t>(capacity, 1 << 16));
  DWORD got = 0;
  // A failed read and a read of no bytes both end the input.
  if (ReadFile(s.standard_input, buffer, wanted, &got, nullptr) == FALSE || got == 0) {
    return {ReadStatus::kEnd, 0};
  }
  return {ReadStatus::kData, got};
}

bool Win32Console::InputReady() {
  State& s = *state_;
  if (!s.input_redirected) return false;
  return !s.pipe || s.pipe->Ready();  // a file: a byte or its end
}

// Writes at most 65536 bytes at a time and goes on after a partial write: 150000 bytes take at
// least three rounds. A failed or empty write gives up the rest, so the loop cannot spin.
void Win32Console::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 16));
    if (WriteFile(state_->standard_output, bytes.data(), chunk, &written, nullptr) == FALSE ||
        written == 0) {
      return;
    }
    bytes.remove_prefix(written);
  }
}

// In WaitForMultipleObjects on the console input (when watched) and, for a
// pipe, its reader's event.  Should the reader's thread not start, the pipe
// is looked at every 10 ms instead.
void Win32Console::Wait(bool watch_terminal, bool watch_input, int timeout_ms) {
  State& s = *state_;
  // A negative timeout waits without limit.
  const DWORD limit = timeout_ms < 0 ? INFINITE : static_cast<DWORD>(timeout_ms);
  // Input that can be read at once, which includes any redirected file, leaves nothing to wait
  // for.
  if (watch_input && InputReady()) return;
  std::array<HANDLE, 2> handles{};
  DWORD count = 0;
  if (watch_terminal && s.has_console) handles[count++] = s.input;
  DWORD step = limit;
  if (watch_input && s.pipe) {
    if (void* answer = s.pipe->AskToWait()) {
      handles[count++] = answer;
    } else {
      step = std::min<DWORD>(limit, 10);
    }
  }
  const ULONGLONG start = GetTickCount64();
  for (;;) {
    // WaitForMultipleObjects fails when given no handles, so the time is slept instead.
    if (count == 0) {
      Sleep(step);
    } else if (WaitForMultipleObjects(count, handles.data(), FALSE, step) != WAIT_TIMEOUT) {
      return;
    }
    // With step equal to limit, the one round was the whole timeout. Otherwise this was a polling
    // round and the pipe is looked at again: a limit of 25 ms ends after about three rounds of 10.
    if (step == limit || InputReady()) return;
    if (limit != INFINITE && GetTickCount64() - start >= limit) return;
  }
}

std::int64_t Win32Console::NowMs() { return static_cast<std::int64_t>(GetTickCount64()); }

void Win32Console::Exit(int status) { ExitProcess(static_cast<UINT>(status)); }

namespace {

// When the colours already match, EnterConsoleMode leaves palette_set false and the palette is
// touched neither then nor at the end.
bool SamePalette(const CONSOLE_SCREEN_BUFFER_INFOEX& info) {
  return std::equal(kVgaPalette.begin(), kVgaPalette.end(), std::begin(info.ColorTable));
}

// SetConsoleScreenBufferInfoEx takes the window's right and bottom edges as
// exclusive where GetConsoleScreenBufferInfoEx gives them inclusive: without
// the correction every call would shrink the window by a cell.
void SetScreenBufferInfo(HANDLE output, CONSOLE_SCREEN_BUFFER_INFOEX info) {
  // The structure came by value, so the caller's copy keeps its inclusive edges: a right edge of
  // 79 is passed as 80.
  ++info.srWindow.Right;
  ++info.srWindow.Bottom;
  SetConsoleScreenBufferInfoEx(output, &info);
}

}  // namespace

void Win32Console::EnterConsoleMode() {
  State& s = *state_;
  if (!s.has_console) return;
  GetConsoleMode(s.input, &s.input_mode);
  GetConsoleMode(s.output, &s.output_mode);
  GetConsoleCursorInfo(s.output, &s.cursor);
  // The call fails unless cbSize holds the structure's size.
  s.palette.cbSize = sizeof(s.palette);
  if (GetConsoleScreenBufferInfoEx(s.output, &s.palette) != FALSE && !SamePalette(s.palette)) {
    // Changed in a copy, because s.palette must keep the colours found for the restore.
    CONSOLE_SCREEN_BUFFER_INFOEX vga = s.palette;
    std::copy(kVgaPalette.begin(), kVgaPalette.end(), std::begin(vga.ColorTable));
    SetScreenBufferInfo(s.output, vga);
    s.palette_set = true;
  }
  const ConsoleWindow window = Window();
  s.emergency_x = window.left;
  // The last of the grid's 25 rows: a window top of 100 gives row 124. It holds until SetEndCursor
  // is called.
  s.emergency_y = window.top + 24;
  // Set only after everything RestoreSaved reads has been filled in, since a handler may run from
  // here on. Before this, both restores change nothing.
  entered_ = true;
  // Leaving out the QuickEdit bit takes effect only because ENABLE_EXTENDED_FLAGS is in the mode;
  // with QuickEdit on, the console would keep the mouse for selecting text.
  SetConsoleMode(s.input, kRunInputMode);
  CONSOLE_CURSOR_INFO hidden = s.cursor;
  hidden.bVisible = FALSE;
  SetConsoleCursorInfo(s.output, &hidden);
}

void Win32Console::RestoreConsole(int x, int y) {
  // The exchange lets exactly one restore through, whether the program's or a handler's.
  if (restored_.exchange(true)) return;
  RestoreSaved(x, y);
}

void Win32Console::RestoreSaved(int x, int y) {
  State& s = *state_;
  if (!s.has_console || !entered_) return;
  SetConsoleCursorPosition(s.output, COORD{Short(x), Short(y)});
  SetConsoleCursorInfo(s.output, &s.cursor);
  SetConsoleMode(s.input, s.input_mode);
  SetConsoleMode(s.output, s.output_mode);
  if (s.palette_set) {
    // Reads the present information and replaces only its colours, because writing s.palette back
    // whole would also undo changes to the buffer's size or window since the start.
    CONSOLE_SCREEN_BUFFER_INFOEX now{};
    now.cbSize = sizeof(now);
    if (GetConsoleScreenBufferInfoEx(s.output, &now) != FALSE) {
      std::copy(std::begin(s.palette.ColorTable), std::end(s.palette.ColorTable),
                std::begin(now.ColorTable));
      SetScreenBufferInfo(s.output, now);
    }
  }
}

void Win32Console::EmergencyRestore() {
  if (restored_.exchange(true)) return;
  State& s = *state_;
  if (!s.has_console || !entered_) return;
  // Only the emergency path draws this cell; the program's own ends take the pointer off through
  // Present first.
  WritePackedEndCell(s.output, s.end_cell.load());
  RestoreSaved(s.emergency_x.load(), s.emergency_y.load());
}

ConsoleWindow Win32Console::Window() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!state_->has_console || GetConsoleScreenBufferInfo(state_->output, &info) == FALSE) {
    // An empty window stands for no console or a failed query, and ClearWindow draws nothing in
    // it.
    return {0, 0, 0, 0};
  }
  const SMALL_RECT& window = info.srWindow;
  // The edges are inclusive, hence the 1: left 0 and right 79 make 80 columns.
  return {window.Left, window.Top, window.Right - window.Left + 1, window.Bottom - window.Top + 1};
}

int Win32Console::MouseButtons() const {
  DWORD buttons = 0;
  if (!state_->has_console || GetNumberOfConsoleMouseButtons(&buttons) == FALSE) return 0;
  return static_cast<int>(std::min<DWORD>(buttons, 2));
}

// Appends without clearing `records`, and returns false only when a console call fails. The count
// is asked first because ReadConsoleInputW blocks on an empty queue.
bool Win32Console::ReadRecords(std::vector<InputRecord>& records) {
  State& s = *state_;
  for (;;) {
    DWORD waiting = 0;
    if (GetNumberOfConsoleInputEvents(s.input, &waiting) == FALSE) return false;
    if (waiting == 0) return true;
    DWORD got = 0;
    const auto room = static_cast<DWORD>(std::min<std::size_t>(waiting, s.records.size()));
    if (ReadConsoleInputW(s.input, s.records.data(), room, &got) == FALSE) return false;
    for (DWORD i = 0; i < got; ++i) records.push_back(FromRecord(s.records[i]));
    // Goes round again only if more was waiting than fitted: 300 records are read as 256 and then
    // 44.
    if (got < room || waiting <= room) return true;
  }
}

// The input handle stays signalled while records are queued, so this returns at once if some are
// waiting, and it reads none.
void Win32Console::WaitForRecords() { WaitForSingleObject(state_->input, INFINITE); }

void Win32Console::DiscardRecords() {
  if (state_->has_console) FlushConsoleInputBuffer(state_->input);
}

// The console puts these behind whatever is still queued, which is why WriteBackKeys empties the
// queue first to keep the typing order.
void Win32Console::WriteRecords(std::span<const KeyRecord> records) {
  std::vector<INPUT_RECORD> converted;
  converted.reserve(records.size());
  for (const KeyRecord& key : records) converted.push_back(ToRecord(key));
  DWORD written = 0;
  WriteConsoleInputW(state_->input, converted.data(), static_cast<DWORD>(converted.size()),
                     &written);
}

// `cells` runs row by row and must hold width times height entries, since the console reads the
// buffer by the area's size.
void Win32Console::WriteCells(const CellRect& area, std::span<const ConsoleCell> cells) {
  State& s = *state_;
  s.cells.resize(cells.size());
  for (std::size_t i = 0; i < cells.size(); ++i) {
    s.cells[i].Char.UnicodeChar = static_cast<WCHAR>(cells[i].ch);
    s.cells[i].Attributes = cells[i].attributes;
  }
  SMALL_RECT target{Short(area.left), Short(area.top), Short(area.right), Short(area.bottom)};
  WriteConsoleOutputW(s.output, s.cells.data(), COORD{Short(area.Width()), Short(area.Height())},
                      COORD{0, 0}, &target);
}

void Win32Console::SetEndCell(std::optional<EndCell> cell) {
  // One atomic store, so a handler sees the old cell or the new one and never a mixture.
  state_->end_cell.store(cell ? PackEndCell(*cell) : 0);
}

void Win32Console::SetEndCursor(int x, int y) {
  state_->emergency_x.store(x);
  state_->emergency_y.store(y);
}

}  // namespace terminal::windows
