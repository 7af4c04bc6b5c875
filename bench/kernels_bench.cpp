// In-process kernels: one pass of the mouse test screen through the real
// loop (decoder, mouse driver, screen model, presenter), the presenter alone,
// the input decoder for keys and for mouse reports, PixelToCell, and one
// CallMouseDriver through the call routine against the driver called directly.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/mausmenu.h"
#include "app/terminal_wiring.h"
#include "console/text_screen.h"
#include "mouse/mouse_access.h"
#include "terminal/presenter.h"
#include "terminal/vt/input_decoder.h"
#include "terminal/vt/vt_terminal.h"
#include "tests/support/mouse_reports.h"

namespace {

using test_support::Button;
using test_support::SgrMotion;

// The row the pointer moves along in the test screen passes: blank there.
constexpr int kPointerRow = 15;

// The column of pass `pass` when the pointer sweeps one cell per pass from
// column 2 to 79 and back.
int SweepColumn(std::uint64_t pass) {
  const auto phase = static_cast<int>(pass % 154);
  return phase < 78 ? 2 + phase : 79 - (phase - 77);
}

// A terminal that answers reads as a hand following the pointer would: a
// read gets the next motion report once the program has presented since the
// last one (with same_cell, where nothing changes, every read gets one);
// other reads get nothing.  After `passes_left` reports the next read gets a
// key, which ends the test screen.  So one pass is one report, however many
// looks and reads the program makes for it.
class BenchPort final : public terminal::vt::VtPort {
 public:
  static constexpr std::uint64_t kKeyGiven = ~std::uint64_t{0};
  std::uint64_t passes_left = kKeyGiven;
  std::uint64_t pass = 0;
  bool same_cell = false;  // every report names the same cell
  std::uint64_t bytes_written = 0;

  bool HasTerminal() const override { return true; }
  std::optional<std::string> Env(const char* name) const override {
    if (std::string_view(name) == "TERM") return std::string("xterm-256color");
    return std::nullopt;
  }
  terminal::vt::WindowSize Size() override { return {80, 25}; }
  terminal::ReadResult ReadTerminal(char* buffer, std::size_t capacity) override;
  void Write(std::string_view bytes) override {
    bytes_written += bytes.size();
    presented_ = true;
  }
  [[noreturn]] void Exit(int) override { throw std::runtime_error("program ended"); }

 private:
  bool presented_ = true;
};

// The reports of one sweep, made once so that making them is not measured.
const std::vector<std::string>& SweepReports() {
  static const std::vector<std::string> reports = [] {
    std::vector<std::string> made;
    for (std::uint64_t pass = 0; pass < 154; ++pass) {
      made.push_back(SgrMotion(Button::kNone, SweepColumn(pass), kPointerRow));
    }
    return made;
  }();
  return reports;
}

terminal::ReadResult BenchPort::ReadTerminal(char* buffer, std::size_t capacity) {
  std::string_view bytes;
  if (passes_left == 0) {
    bytes = "x";
    passes_left = kKeyGiven;  // one key only
  } else if (passes_left != kKeyGiven && (presented_ || same_cell)) {
    bytes = SweepReports()[same_cell ? 38 : pass++ % 154];
    presented_ = false;
    --passes_left;
  }
  if (bytes.empty() || bytes.size() > capacity) return {terminal::ReadStatus::kNothing, 0};
  bytes.copy(buffer, bytes.size());
  return {terminal::ReadStatus::kData, bytes.size()};
}

// The program wired to a BenchPort, on the test screen's first picture.
struct TestScreenProgram {
  BenchPort port;
  app::ProgramInput input;
  terminal::vt::VtTerminal terminal{port, input};

  TestScreenProgram() {
    app::ConnectProgram(terminal);
    terminal.Start();
    mouse::BuildMouseRoutine();
    if (mouse::ResetMouse() == 0) throw std::runtime_error("no mouse");
    mouse::ShowPointer();
    console::ClearScreen();
  }
};

// Runs the test screen's loop for `passes` passes, then its key ends it.
void RunPasses(TestScreenProgram& program, std::uint64_t passes) {
  program.port.passes_left = passes;
  app::RunMouseTest();
}

void TestScreenPasses(benchmark::State& state, bool same_cell) {
  TestScreenProgram program;
  program.port.same_cell = same_cell;
  RunPasses(program, 100);  // the first picture, sent whole
  constexpr std::uint64_t kPasses = 1000;
  const std::uint64_t bytes_before = program.port.bytes_written;
  for (auto _ : state) RunPasses(program, kPasses);
  const double passes = static_cast<double>(state.iterations()) * static_cast<double>(kPasses);
  state.counters["time_per_pass"] =
      benchmark::Counter(passes, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["bytes_per_pass"] =
      static_cast<double>(program.port.bytes_written - bytes_before) / passes;
}

// One pass of the test screen's loop: a motion report one cell on, the
// labels and numbers printed, the changed cells presented.
void BM_TestScreenPass(benchmark::State& state) { TestScreenPasses(state, false); }
BENCHMARK(BM_TestScreenPass);

// One pass in which the report names the cell the pointer is on already.
void BM_TestScreenPassUnchanged(benchmark::State& state) { TestScreenPasses(state, true); }
BENCHMARK(BM_TestScreenPassUnchanged);

// The test screen's picture, as the model holds it after a few passes.
terminal::CellGrid TestScreenCells() {
  TestScreenProgram program;
  RunPasses(program, 3);
  return console::text_screen.cells;
}

// PresentFrame for a pointer move of one cell (no digit changes).
void PresentPointerMoves(benchmark::State& state, terminal::ColorMode mode) {
  const terminal::CellGrid cells = TestScreenCells();
  terminal::PresenterState presenter;
  std::string out;
  terminal::PresentFrame(cells, 0, mode, presenter, out);
  int pointer = terminal::CellIndex(kPointerRow, 40);
  for (auto _ : state) {
    out.clear();
    pointer ^= 1;
    terminal::PresentFrame(cells, pointer, mode, presenter, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(out.size());
}

void BM_PresentPointerMove(benchmark::State& state) {
  PresentPointerMoves(state, terminal::ColorMode::kIndexed16);
}
BENCHMARK(BM_PresentPointerMove);

void BM_PresentPointerMoveTrueColor(benchmark::State& state) {
  PresentPointerMoves(state, terminal::ColorMode::kTrueColor);
}
BENCHMARK(BM_PresentPointerMoveTrueColor);

// PresentFrame with every cell sent (what a repaint costs).
void BM_PresentFullRepaint(benchmark::State& state) {
  const terminal::CellGrid cells = TestScreenCells();
  terminal::PresenterState presenter;
  std::string out;
  for (auto _ : state) {
    out.clear();
    presenter.shown_valid = false;
    presenter.cursor_index = -1;
    presenter.sgr.reset();
    terminal::PresentFrame(cells, std::nullopt, terminal::ColorMode::kIndexed16, presenter, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_PresentFullRepaint);

// Feeds `input` to a fresh decoder per iteration and counts bytes per second.
void DecodeBytes(benchmark::State& state, const std::string& input) {
  std::vector<terminal::InputEvent> events;
  events.reserve(input.size());
  for (auto _ : state) {
    terminal::vt::InputDecoder decoder;
    events.clear();
    decoder.Feed(input, 0, events);
    benchmark::DoNotOptimize(events.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(input.size()));
  state.counters["events"] = static_cast<double>(events.size());
}

void BM_DecodeKeys(benchmark::State& state) {
  const std::string keys[] = {"a",        "Z",      "\r",        "\x7f",    "\x1bOP",
                              "\x1b[15~", "\x1b[A", "\x1b[1;5C", "\x1b[3~", "\x1bx",
                              "\xc3\xa4", "\x1b[Z", "7",         " "};
  std::string input;
  while (input.size() < 4096) {
    for (const std::string& key : keys) input += key;
  }
  DecodeBytes(state, input);
}
BENCHMARK(BM_DecodeKeys);

void BM_DecodeSgrMouse(benchmark::State& state) {
  std::string input;
  for (int i = 0; input.size() < 4096; ++i)
    input += SgrMotion(Button::kNone, 1 + i % 80, 1 + i % 25);
  DecodeBytes(state, input);
}
BENCHMARK(BM_DecodeSgrMouse);

void BM_DecodeOldMouse(benchmark::State& state) {
  std::string input;
  for (int i = 0; input.size() < 4096; ++i) {
    input += "\x1b[M";
    input += static_cast<char>(32 + 35);
    input += static_cast<char>(32 + 1 + i % 80);
    input += static_cast<char>(32 + 1 + i % 25);
  }
  DecodeBytes(state, input);
}
BENCHMARK(BM_DecodeOldMouse);

// The driver both calls below reach: function 3 with the left button down.
void AnswerRead(std::int16_t& ax, std::int16_t& bx, std::int16_t& cx, std::int16_t& dx) {
  if (ax != 3) return;
  bx = 1;
  cx = 320;
  dx = 96;
}

// One CallMouseDriver for function 3: the call routine run on its core, with
// interrupt 33h reaching the driver.
void BM_CallMouseDriver(benchmark::State& state) {
  mouse::BuildMouseRoutine();
  mouse::SetMouseDriver(AnswerRead);
  std::int16_t returned_bx = 0;
  for (auto _ : state) {
    std::int16_t ax = 3, bx = 0, cx = 0, dx = 0;
    mouse::CallMouseDriver(ax, bx, cx, dx);
    benchmark::DoNotOptimize(ax);
    benchmark::DoNotOptimize(bx);
    benchmark::DoNotOptimize(cx);
    benchmark::DoNotOptimize(dx);
    returned_bx = bx;
  }
  mouse::SetMouseDriver(nullptr);
  if (returned_bx != 1) state.SkipWithError("the driver was not reached");
}
BENCHMARK(BM_CallMouseDriver);

// The same driver called directly, through the same kind of holder.
void BM_DirectDriverCall(benchmark::State& state) {
  const mouse::MouseDriver driver = AnswerRead;
  for (auto _ : state) {
    std::int16_t ax = 3, bx = 0, cx = 0, dx = 0;
    benchmark::DoNotOptimize(ax);
    driver(ax, bx, cx, dx);
    benchmark::DoNotOptimize(ax);
    benchmark::DoNotOptimize(bx);
    benchmark::DoNotOptimize(cx);
    benchmark::DoNotOptimize(dx);
  }
}
BENCHMARK(BM_DirectDriverCall);

// PixelToCell over every x coordinate the driver reports.
void BM_PixelToCell(benchmark::State& state) {
  for (auto _ : state) {
    for (std::int16_t p = 0; p < 640; ++p) benchmark::DoNotOptimize(app::PixelToCell(p));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 640);
}
BENCHMARK(BM_PixelToCell);

}  // namespace

BENCHMARK_MAIN();
