// Exhausted memory anywhere in the program ends with the console failure
// report; before the terminal is set up, with one line on standard error.
// Every buffer that report needs is set aside at start (the keyboard queue's
// slots, the terminal's frame and event buffers), so that the report itself
// allocates nothing.
#include "console/failure.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <string_view>

namespace console {
namespace {

constexpr std::string_view kOutOfMemoryLine = "Nicht genuegend Speicher\n";
constexpr std::string_view kOutOfMemory = kOutOfMemoryLine.substr(0, kOutOfMemoryLine.size() - 1);

// The status of an end for too little memory to start.
constexpr int kStartMemoryFailureStatus = 1;

bool reporting_memory_failure = false;

// Cleared again when a test's in-memory terminal ends the report by
// throwing instead of exiting.
struct ReportRunning {
  ReportRunning() { reporting_memory_failure = true; }
  ~ReportRunning() { reporting_memory_failure = false; }
  ReportRunning(const ReportRunning&) = delete;
  ReportRunning& operator=(const ReportRunning&) = delete;
};

// A std::bad_alloc thrown past the new-handler ends as the new-handler
// in force ends a failed allocation.
[[noreturn]] void OnTerminate() {
  if (const std::exception_ptr thrown = std::current_exception()) {
    try {
      std::rethrow_exception(thrown);
    } catch (const std::bad_alloc&) {
      if (const std::new_handler memory_failure = std::get_new_handler()) memory_failure();
    } catch (...) {
    }
  }
  std::abort();
}

// Standard error is unbuffered: the line goes out in one write, and
// nothing here allocates.
[[noreturn]] void StartMemoryFailure() {
  std::fwrite(kOutOfMemoryLine.data(), 1, kOutOfMemoryLine.size(), stderr);
  std::_Exit(kStartMemoryFailureStatus);
}

}  // namespace

void MemoryFailure() {
  if (reporting_memory_failure) std::abort();
  const ReportRunning running;
  ConsoleFailure(kOutOfMemory);
}

void InstallStartMemoryFailure() {
  std::set_new_handler(StartMemoryFailure);
  std::set_terminate(OnTerminate);
}

void InstallMemoryFailureHandlers() {
  std::set_new_handler(MemoryFailure);
  std::set_terminate(OnTerminate);
}

}  // namespace console
