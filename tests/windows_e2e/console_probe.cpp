// console_probe.exe: what a console shows and how it is set, for the
// end-to-end tests under wine.
//
//   console_probe screen NAME  attaches to the console of the first process
//                              whose image is NAME (e.g. cmd.exe) and prints
//                              its visible area's top-left 80x25 cells:
//                                25 lines "T" + 80 characters (UTF-8),
//                                25 lines "A" + 80 attributes (2 hex digits each),
//                              then the line of `modes` below.
//   console_probe modes        the same line for its own console:
//                                "M in=HEX out=HEX cursor=VISIBLE,SIZE at=X,Y
//                                 window=L,T,R,B buffer=W,H"
//   console_probe line         reads one line of console input (line mode,
//                              as cmd.exe's `set /p` does) and prints it as
//                              "L" + the line in UTF-8.
//   console_probe pipe FEED PROGRAM
//                              runs PROGRAM (a command line) in this console
//                              with its standard input the read end of a
//                              pipe the probe holds open, and writes into
//                              the pipe whatever is appended to the file
//                              FEED (looked at every 50 ms); when the file
//                              FEED.end appears the pipe is closed.  Its
//                              exit status is PROGRAM's.
//   console_probe buffer NAME ROWS
//                              attaches as `screen` does and makes the
//                              screen buffer 80 x ROWS (a buffer size record).
//   console_probe window NAME TOP ROWS
//                              attaches as `screen` does and moves the
//                              visible area to buffer rows TOP .. TOP+ROWS-1,
//                              80 columns wide (SetConsoleWindowInfo: as the
//                              scroll bar or a lower window does).
//   console_probe cost NAME COUNT
//                              attaches as `screen` does and prints the
//                              time of one GetConsoleScreenBufferInfo and of
//                              one GetNumberOfConsoleInputEvents, each the
//                              mean of COUNT calls: "C window=US input=US".
//
// Output goes to the standard output the probe was started with (a pipe or
// a file), taken before any console is attached.  Exit status 0 on success,
// 1 with a message on standard error otherwise.
#include <windows.h>
// windows.h first: tlhelp32.h needs its types.
#include <tlhelp32.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

constexpr int kColumns = 80;
constexpr int kRows = 25;

HANDLE output = INVALID_HANDLE_VALUE;

void Print(const std::string& text) {
  DWORD written = 0;
  WriteFile(output, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

int Fail(const char* what) {
  std::fprintf(stderr, "console_probe: %s (error %lu)\n", what, GetLastError());
  return 1;
}

std::string Utf8(const wchar_t* text, int length) {
  if (length == 0) return "";
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, length, utf8.data(), bytes, nullptr, nullptr);
  return utf8;
}

DWORD FindProcess(const wchar_t* image_name) {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  DWORD found = 0;
  for (BOOL more = Process32FirstW(snapshot, &entry); more && found == 0;
       more = Process32NextW(snapshot, &entry)) {
    if (_wcsicmp(entry.szExeFile, image_name) == 0) found = entry.th32ProcessID;
  }
  CloseHandle(snapshot);
  return found;
}

HANDLE OpenConsole(const wchar_t* name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, 0, nullptr);
}

// The "M ..." line for the console this process is attached to.
int PrintModes() {
  const HANDLE in = OpenConsole(L"CONIN$");
  const HANDLE out = OpenConsole(L"CONOUT$");
  DWORD in_mode = 0, out_mode = 0;
  CONSOLE_CURSOR_INFO cursor{};
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleMode(in, &in_mode) || !GetConsoleMode(out, &out_mode) ||
      !GetConsoleCursorInfo(out, &cursor) || !GetConsoleScreenBufferInfo(out, &info)) {
    return Fail("cannot read the console's modes");
  }
  char line[200];
  std::snprintf(line, sizeof line,
                "M in=%lX out=%lX cursor=%d,%lu at=%d,%d window=%d,%d,%d,%d buffer=%d,%d\n",
                in_mode, out_mode, cursor.bVisible ? 1 : 0, cursor.dwSize, info.dwCursorPosition.X,
                info.dwCursorPosition.Y, info.srWindow.Left, info.srWindow.Top, info.srWindow.Right,
                info.srWindow.Bottom, info.dwSize.X, info.dwSize.Y);
  Print(line);
  CloseHandle(in);
  CloseHandle(out);
  return 0;
}

std::string Hex(WORD attribute) {
  static const char kDigits[] = "0123456789ABCDEF";
  return {kDigits[(attribute >> 4) & 15], kDigits[attribute & 15]};
}

// The visible area's top-left 80x25 cells as "T" and "A" lines.
int PrintScreen() {
  const HANDLE out = OpenConsole(L"CONOUT$");
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(out, &info)) return Fail("cannot read the screen buffer");
  static CHAR_INFO cells[kRows * kColumns];
  SMALL_RECT area{info.srWindow.Left, info.srWindow.Top,
                  static_cast<SHORT>(info.srWindow.Left + kColumns - 1),
                  static_cast<SHORT>(info.srWindow.Top + kRows - 1)};
  if (!ReadConsoleOutputW(out, cells, COORD{kColumns, kRows}, COORD{0, 0}, &area)) {
    return Fail("ReadConsoleOutputW failed");
  }
  std::string text, attributes;
  for (int row = 0; row < kRows; ++row) {
    wchar_t characters[kColumns];
    attributes += 'A';
    for (int column = 0; column < kColumns; ++column) {
      const CHAR_INFO& cell = cells[row * kColumns + column];
      characters[column] = cell.Char.UnicodeChar == 0 ? L' ' : cell.Char.UnicodeChar;
      attributes += Hex(cell.Attributes);
    }
    text += "T" + Utf8(characters, kColumns) + "\n";
    attributes += '\n';
  }
  Print(text + attributes);
  CloseHandle(out);
  return PrintModes();
}

// One line as the console's line input gives it, without its line end.
int PrintLine() {
  const HANDLE in = OpenConsole(L"CONIN$");
  wchar_t buffer[256];
  DWORD got = 0;
  if (!ReadConsoleW(in, buffer, 255, &got, nullptr)) return Fail("ReadConsoleW failed");
  while (got > 0 && (buffer[got - 1] == L'\r' || buffer[got - 1] == L'\n')) --got;
  Print("L" + Utf8(buffer, static_cast<int>(got)) + "\n");
  CloseHandle(in);
  return 0;
}

// Appends to `pipe` what the file `feed` holds beyond `sent` bytes.
void FeedNew(const std::wstring& feed, HANDLE pipe, long long& sent) {
  const HANDLE file = CreateFileW(feed.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  LARGE_INTEGER offset{};
  offset.QuadPart = sent;
  char buffer[256];
  DWORD got = 0, written = 0;
  if (SetFilePointerEx(file, offset, nullptr, FILE_BEGIN)) {
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) {
      WriteFile(pipe, buffer, got, &written, nullptr);
      sent += got;
    }
  }
  CloseHandle(file);
}

int RunWithPipe(const std::wstring& feed, std::wstring command_line) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read_end = nullptr, write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inherit, 0)) return Fail("CreatePipe failed");
  SetHandleInformation(write_end, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = read_end;
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return Fail("CreateProcessW failed");
  }
  CloseHandle(read_end);
  CloseHandle(process.hThread);
  const std::wstring end_mark = feed + L".end";
  long long sent = 0;
  while (WaitForSingleObject(process.hProcess, 50) == WAIT_TIMEOUT) {
    if (write_end == nullptr) continue;
    FeedNew(feed, write_end, sent);
    if (GetFileAttributesW(end_mark.c_str()) != INVALID_FILE_ATTRIBUTES) {
      CloseHandle(write_end);
      write_end = nullptr;
    }
  }
  DWORD status = 1;
  GetExitCodeProcess(process.hProcess, &status);
  return static_cast<int>(status);
}

// A count or row from the command line: 0 to 9999, else -1.
int RowNumber(const wchar_t* text) {
  wchar_t* end = nullptr;
  const long value = std::wcstol(text, &end, 10);
  if (end == text || *end != L'\0' || value < 0 || value > 9999) return -1;
  return static_cast<int>(value);
}

int SetBufferRows(int rows) {
  const HANDLE out = OpenConsole(L"CONOUT$");
  if (!SetConsoleScreenBufferSize(out, COORD{kColumns, static_cast<SHORT>(rows)})) {
    return Fail("SetConsoleScreenBufferSize failed");
  }
  CloseHandle(out);
  return 0;
}

int SetWindow(int top, int rows) {
  const HANDLE out = OpenConsole(L"CONOUT$");
  const SMALL_RECT window{0, static_cast<SHORT>(top), kColumns - 1,
                          static_cast<SHORT>(top + rows - 1)};
  if (!SetConsoleWindowInfo(out, TRUE, &window)) return Fail("SetConsoleWindowInfo failed");
  CloseHandle(out);
  return 0;
}

// The mean time of `count` calls of `call`, in microseconds.
template <typename Call>
double MeanMicroseconds(int count, Call call) {
  LARGE_INTEGER frequency{}, start{}, end{};
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  for (int i = 0; i < count; ++i) call();
  QueryPerformanceCounter(&end);
  return static_cast<double>(end.QuadPart - start.QuadPart) * 1e6 /
         static_cast<double>(frequency.QuadPart) / count;
}

int PrintCost(int count) {
  const HANDLE in = OpenConsole(L"CONIN$");
  const HANDLE out = OpenConsole(L"CONOUT$");
  CONSOLE_SCREEN_BUFFER_INFO info{};
  DWORD waiting = 0;
  const double window = MeanMicroseconds(count, [&] { GetConsoleScreenBufferInfo(out, &info); });
  const double input =
      MeanMicroseconds(count, [&] { GetNumberOfConsoleInputEvents(in, &waiting); });
  char line[100];
  std::snprintf(line, sizeof line, "C window=%.1f input=%.1f\n", window, input);
  Print(line);
  CloseHandle(in);
  CloseHandle(out);
  return 0;
}

// Attaches to the console of the process whose image is `image_name`: 0,
// or 1 with a message.
int AttachTo(const wchar_t* image_name) {
  const DWORD pid = FindProcess(image_name);
  if (pid == 0) return Fail("no such process");
  FreeConsole();
  if (!AttachConsole(pid)) return Fail("AttachConsole failed");
  return 0;
}

int Usage() {
  std::fprintf(stderr,
               "usage: console_probe screen NAME | modes | line | pipe FEED PROGRAM"
               " | buffer NAME ROWS | window NAME TOP ROWS | cost NAME COUNT\n");
  return 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  output = GetStdHandle(STD_OUTPUT_HANDLE);
  const std::wstring command = argc > 1 ? argv[1] : L"";
  if (command == L"modes") return PrintModes();
  if (command == L"line") return PrintLine();
  if (command == L"pipe" && argc > 3) return RunWithPipe(argv[2], argv[3]);
  if (command == L"screen" && argc > 2) return AttachTo(argv[2]) != 0 ? 1 : PrintScreen();
  if (command == L"buffer" && argc > 3) {
    const int rows = RowNumber(argv[3]);
    if (rows < 1) return Usage();
    return AttachTo(argv[2]) != 0 ? 1 : SetBufferRows(rows);
  }
  if (command == L"window" && argc > 4) {
    const int top = RowNumber(argv[3]), rows = RowNumber(argv[4]);
    if (top < 0 || rows < 1) return Usage();
    return AttachTo(argv[2]) != 0 ? 1 : SetWindow(top, rows);
  }
  if (command == L"cost" && argc > 3) {
    const int count = RowNumber(argv[3]);
    if (count < 1) return Usage();
    return AttachTo(argv[2]) != 0 ? 1 : PrintCost(count);
  }
  return Usage();
}
