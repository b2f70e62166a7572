// See out_of_memory.h.
#include "core/out_of_memory.h"

#include <cstdlib>
#include <exception>
#include <new>

namespace {

// Rethrows the exception behind a terminate to learn its type: std::bad_alloc runs the registered
// end, other causes reach the saved handler.
void (*g_end)() = nullptr;
bool g_ranOut = false;
std::terminate_handler g_previous = nullptr;

[[noreturn]] void EndOnTerminate() {
    // Null when terminate was called without an exception.
    if (std::exception_ptr thrown = std::current_exception()) {
        try {
            std::rethrow_exception(thrown);
        } catch (const std::bad_alloc&) {
            if (g_end != nullptr) g_end();
        } catch (...) {
        }
    }
    if (g_previous != nullptr) g_previous();
    std::abort();
}

}  // namespace

void KestEndOnOutOfMemory(void (*end)()) {
    g_end = end;
    const std::terminate_handler previous = std::set_terminate(EndOnTerminate);
    // A repeated call gets EndOnTerminate back; saving it would make the handler call itself
    // endlessly.
    if (previous != EndOnTerminate) g_previous = previous;
}

void KestNoteOutOfMemory() { g_ranOut = true; }

bool KestRanOutOfMemory() { return g_ranOut; }
