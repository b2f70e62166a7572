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

void MarkNoAccess(const void* begin, size_t size)
{
#ifdef KP_GUARD_ASAN
    if (size != 0) ASAN_POISON_MEMORY_REGION(begin, size);
#else
    (void)begin;
    (void)size;
#endif
}

void MarkAccess(const void* begin, size_t size)
{
#ifdef KP_GUARD_ASAN
    if (size != 0) ASAN_UNPOISON_MEMORY_REGION(begin, size);
#else
    (void)begin;
    (void)size;
#endif
}

}  // namespace kp
