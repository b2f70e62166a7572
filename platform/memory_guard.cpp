// The sanitizer's poisoning of owned memory, behind the platform's own two calls.
#include "platform/memory_guard.h"

#if defined(__SANITIZE_ADDRESS__)
#define KP_GUARD_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KP_GUARD_ASAN 1
#endif
#endif
#ifdef KP_GUARD_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace kp {

#ifdef KP_GUARD_ASAN
void MarkNoAccess(const void* begin, size_t size) {
    if (size != 0) ASAN_POISON_MEMORY_REGION(begin, size);
}
void MarkAccess(const void* begin, size_t size) {
    if (size != 0) ASAN_UNPOISON_MEMORY_REGION(begin, size);
}
#else
void MarkNoAccess(const void*, size_t) {}
void MarkAccess(const void*, size_t) {}
#endif

}  // namespace kp
