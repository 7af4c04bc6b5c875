/*
 * Replaces the global operator new and delete with versions on malloc and free, where flags set
 * through the test_support functions make one allocation fail and count the later ones.
 */
#include "tests/out_of_memory/failing_allocation.h"

#include <cstdlib>
#include <new>

namespace {

bool fail_next = false;
bool counting = false;
int allocations_since_failure = 0;

}  // namespace

namespace test_support {

void FailNextAllocation() { fail_next = true; }
int AllocationsSinceFailure() { return allocations_since_failure; }
void ResetAllocationFailure() {
  fail_next = counting = false;
  allocations_since_failure = 0;
}

}  // namespace test_support

void* operator new(std::size_t size) {
  if (fail_next) {
    fail_next = false;
    counting = true;
    for (;;) {
      // Fetched anew on each turn because a handler may install another or remove itself; the loop
      // ends only when something throws or a handler does not return.
      const std::new_handler handler = std::get_new_handler();
      if (handler == nullptr) throw std::bad_alloc();
      handler();
    }
  }
  if (counting) ++allocations_since_failure;
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
