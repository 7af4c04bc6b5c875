// Exhausted memory anywhere in the program ends with the console failure
// report.  Every buffer that report needs is set aside at start (the
// keyboard queue's slots, the terminal's frame and event buffers), so that
// the report itself allocates nothing.
#include "console/failure.h"

#include <cstdlib>
#include <exception>
#include <new>
#include <string_view>

namespace console {
namespace {

constexpr std::string_view kOutOfMemory = "Nicht genuegend Speicher";

bool reporting_memory_failure = false;

// Cleared again when a test's in-memory terminal ends the report by
// throwing instead of exiting.
struct ReportRunning {
  ReportRunning() { reporting_memory_failure = true; }
  ~ReportRunning() { reporting_memory_failure = false; }
  ReportRunning(const ReportRunning&) = delete;
  ReportRunning& operator=(const ReportRunning&) = delete;
};

[[noreturn]] void OnTerminate() {
  if (const std::exception_ptr thrown = std::current_exception()) {
    try {
      std::rethrow_exception(thrown);
    } catch (const std::bad_alloc&) {
      MemoryFailure();
    } catch (...) {
    }
  }
  std::abort();
}

}  // namespace

void MemoryFailure() {
  if (reporting_memory_failure) std::abort();
  const ReportRunning running;
  ConsoleFailure(kOutOfMemory);
}

void InstallMemoryFailureHandlers() {
  std::set_new_handler(MemoryFailure);
  std::set_terminate(OnTerminate);
}

}  // namespace console
