// The call routine built from its table of byte texts, the register contract
// and the five mouse operations.
#include "mouse/mouse_access.h"

#include "mouse/routine_machine.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <stdexcept>
#include <utility>

namespace mouse {

std::string routine_image;
RoutineCpu routine_cpu;

namespace {

// Where the reading of MOUSE_ROUTINE_HEX stands: a line of the table and an
// offset in it.  It only ever moves forward.
struct ReadingPosition {
  std::size_t line = 0;
  std::size_t offset = 0;
};

constexpr char kBlank = ' ';
constexpr char kSeparator = ',';

// The value of one hexadecimal digit (0-9, A-F, a-f), or none.
constexpr std::optional<unsigned> HexDigitValue(char digit) {
  if (digit >= '0' && digit <= '9') return static_cast<unsigned>(digit - '0');
  if (digit >= 'A' && digit <= 'F') return static_cast<unsigned>(digit - 'A' + 10);
  if (digit >= 'a' && digit <= 'f') return static_cast<unsigned>(digit - 'a' + 10);
  return std::nullopt;
}

// An item of one or two hexadecimal digits as its byte value (0-255); none for
// an empty item, a longer one or any other character.
constexpr std::optional<std::uint8_t> HexItemValue(std::string_view item) {
  if (item.empty() || item.size() > 2) return std::nullopt;
  unsigned value = 0;
  for (const char digit : item) {
    const std::optional<unsigned> digit_value = HexDigitValue(digit);
    if (!digit_value) return std::nullopt;
    value = value * 16 + *digit_value;
  }
  return static_cast<std::uint8_t>(value);
}

// Reads the next item at `position` and leaves the position just after it
// (after its comma, or at the end of its line).  Blanks before an item are
// skipped, blanks at its end are not part of it, and a line with no item
// left goes on with the next line.  None once the table has no item left.
constexpr std::optional<std::string_view> NextItem(ReadingPosition& position) {
  while (position.line < MOUSE_ROUTINE_HEX.size()) {
    const std::string_view line = MOUSE_ROUTINE_HEX[position.line];
    while (position.offset < line.size() && line[position.offset] == kBlank) ++position.offset;
    if (position.offset == line.size()) {
      ++position.line;
      position.offset = 0;
      continue;
    }
    std::size_t item_end = line.find(kSeparator, position.offset);
    if (item_end == std::string_view::npos) item_end = line.size();
    std::string_view item = line.substr(position.offset, item_end - position.offset);
    while (!item.empty() && item.back() == kBlank) item.remove_suffix(1);
    position.offset = item_end < line.size() ? item_end + 1 : item_end;
    return item;
  }
  return std::nullopt;
}

// The table holds exactly kRoutineLength items of one or two hexadecimal
// digits, so the build below can neither fail nor run past the table's end.
constexpr bool TableIsWellFormed() {
  ReadingPosition position;
  for (std::size_t i = 1; i <= kRoutineLength; ++i) {
    const std::optional<std::string_view> item = NextItem(position);
    if (!item || !HexItemValue(*item)) return false;
  }
  return !NextItem(position).has_value();
}
static_assert(TableIsWellFormed(), "MOUSE_ROUTINE_HEX must hold 57 items of 1-2 hex digits");

// The reading position stands on the table's first item until the build.
ReadingPosition reading_position;
bool routine_built = false;
MouseDriver mouse_driver;
RoutineFaultReport routine_fault_report = nullptr;

constexpr std::string_view kNotAllowedText = "Unzulaessiger Befehl im Mausaufruf an Position ";
constexpr std::string_view kOutsideSegmentText =
    "Unzulaessiger Speicherzugriff im Mausaufruf an Position ";
constexpr std::string_view kStepLimitText = "Zu viele Befehle im Mausaufruf an Position ";

std::int16_t Signed(std::uint16_t word) { return static_cast<std::int16_t>(word); }
std::uint16_t Unsigned(std::int16_t value) { return static_cast<std::uint16_t>(value); }

void ReportRoutineFault(StepEnd fault, std::uint16_t ip) {
  char buffer[kFaultTextRoom];
  const std::string_view report = RoutineFaultText(fault, ip, buffer);
  if (routine_fault_report == nullptr) throw std::logic_error(std::string(report));
  routine_fault_report(report);
}

}  // namespace

void SetMouseDriver(MouseDriver driver) { mouse_driver = std::move(driver); }

// The table is read once, item by item, and never again: a second call finds
// the routine built and does nothing (with the reading position past the last
// item, reading on would run off the table).
void BuildMouseRoutine() {
  if (routine_built) return;
  routine_image.assign(kRoutineLength, kBlank);
  for (std::size_t i = 1; i <= kRoutineLength; ++i) {
    // Every item is there and a byte: TableIsWellFormed() holds (static_assert above).
    const std::string_view item = *NextItem(reading_position);
    routine_image[i - 1] = static_cast<char>(*HexItemValue(item));
  }
  routine_built = true;
}

void SetRoutineFaultReport(RoutineFaultReport report) { routine_fault_report = report; }

// The registers of a caller in the middle of its work: 0 in the general
// registers, BP included; ES on the caller's own segment.  The pushes are
// the far call's: the four references, the return segment, the return offset.
void EnterMouseRoutine(RoutineCpu& cpu, std::int16_t ax, std::int16_t bx, std::int16_t cx,
                       std::int16_t dx) {
  const std::array<std::int16_t, 4> values = {ax, bx, cx, dx};
  for (std::size_t i = 0; i < values.size(); ++i) {
    WriteWord(cpu, kValueOffsets[i], Unsigned(values[i]));
  }
  const std::uint16_t image_offset = kRoutineOffset;  // taken anew at every call
  const std::size_t room = cpu.memory.size() - image_offset;
  std::copy_n(routine_image.begin(), std::min(routine_image.size(), room),
              cpu.memory.begin() + image_offset);
  cpu.regs = {};
  cpu.regs[kSP] = kStackAtCall;
  cpu.sregs[kES] = kCallerSegment;
  cpu.sregs[kCS] = cpu.sregs[kSS] = cpu.sregs[kDS] = kRoutineSegment;
  cpu.segment = kRoutineSegment;
  cpu.flags = kFlagsAtCall;
  for (const std::uint16_t reference : kValueOffsets) PushWord(cpu, reference);
  PushWord(cpu, kCallerSegment);
  PushWord(cpu, kCallerReturnOffset);
  cpu.exit_segment = kCallerSegment;
  cpu.exit_offset = kCallerReturnOffset;
  cpu.ip = image_offset;
}

void AnswerInterrupt(RoutineCpu& cpu, std::uint8_t vector) {
  if (vector == kMouseInterrupt && mouse_driver) {
    std::int16_t ax = Signed(cpu.regs[kAX]);
    std::int16_t bx = Signed(cpu.regs[kBX]);
    std::int16_t cx = Signed(cpu.regs[kCX]);
    std::int16_t dx = Signed(cpu.regs[kDX]);
    mouse_driver(ax, bx, cx, dx);
    cpu.regs[kAX] = Unsigned(ax);
    cpu.regs[kBX] = Unsigned(bx);
    cpu.regs[kCX] = Unsigned(cx);
    cpu.regs[kDX] = Unsigned(dx);
  }
  ReturnFromInterrupt(cpu);
}

std::string_view RoutineFaultText(StepEnd fault, std::uint16_t ip, char (&buffer)[kFaultTextRoom]) {
  std::string_view text = kNotAllowedText;
  if (fault == StepEnd::kOutsideSegment) text = kOutsideSegmentText;
  if (fault == StepEnd::kStepLimit) text = kStepLimitText;
  char* const end = std::copy(text.begin(), text.end(), buffer);
  const unsigned position = static_cast<std::uint16_t>(ip - kRoutineOffset) + 1u;
  const std::to_chars_result written = std::to_chars(end, buffer + kFaultTextRoom, position);
  return {buffer, static_cast<std::size_t>(written.ptr - buffer)};
}

// The routine runs until its far return lands back here; interrupt 33h on
// the way reaches the driver.  Only then are the four values read back.
void CallMouseDriver(std::int16_t& ax, std::int16_t& bx, std::int16_t& cx, std::int16_t& dx) {
  if (routine_image.size() != kRoutineLength) return;
  EnterMouseRoutine(routine_cpu, ax, bx, cx, dx);
  int steps_left = kRoutineStepLimit;
  for (;;) {
    const StepResult result = RunRoutine(routine_cpu, steps_left);
    if (result.end == StepEnd::kReturned) break;
    if (result.end != StepEnd::kInterrupt) return ReportRoutineFault(result.end, routine_cpu.ip);
    AnswerInterrupt(routine_cpu, result.vector);
  }
  ax = Signed(ReadWord(routine_cpu, kValueOffsets[0]));
  bx = Signed(ReadWord(routine_cpu, kValueOffsets[1]));
  cx = Signed(ReadWord(routine_cpu, kValueOffsets[2]));
  dx = Signed(ReadWord(routine_cpu, kValueOffsets[3]));
}

std::int16_t ResetMouse() {
  std::int16_t ax = 0, bx = 0, cx = 0, dx = 0;
  CallMouseDriver(ax, bx, cx, dx);
  return ax;
}

void ShowPointer() {
  std::int16_t ax = 1, bx = 0, cx = 0, dx = 0;
  CallMouseDriver(ax, bx, cx, dx);
}

void HidePointer() {
  std::int16_t ax = 2, bx = 0, cx = 0, dx = 0;
  CallMouseDriver(ax, bx, cx, dx);
}

// BX bit 0: left button down, bit 1: right button down; higher bits ignored.
void ReadMouse(std::int16_t& left_button, std::int16_t& right_button, std::int16_t& pixel_x,
               std::int16_t& pixel_y) {
  std::int16_t ax = 3, bx = 0, cx = 0, dx = 0;
  CallMouseDriver(ax, bx, cx, dx);
  left_button = (bx & 1) != 0 ? std::int16_t{-1} : std::int16_t{0};
  right_button = (bx & 2) != 0 ? std::int16_t{-1} : std::int16_t{0};
  pixel_x = cx;
  pixel_y = dx;
}

void MovePointer(std::int16_t x, std::int16_t y) {
  std::int16_t ax = 4, bx = 0, cx = x, dx = y;
  CallMouseDriver(ax, bx, cx, dx);
}

}  // namespace mouse
