// Marks bytes that the program owns but must never read or write (the slack an allocation
// keeps around aligned pixels), so that an address-sanitizer build reports any access to them
// at once. In other builds both calls do nothing.
#pragma once
#include <cstddef>

namespace kp {

// From now on, any access to [`begin`, `begin` + `size`) is a sanitizer report.
void MarkNoAccess(const void* begin, size_t size);
// The bytes may be used again (call before the allocation is freed or reused).
void MarkAccess(const void* begin, size_t size);

}  // namespace kp
