// Run-time modules: our own ELF shared objects inside the game folder, each exporting only
// the C-linkage KestInterfaceInitProc.
#pragma once
#include <string>

#include "platform/types.h"

// Marks a module's entry point: C linkage and default visibility, so that it is the one symbol
// the module exports (modules build with hidden visibility; see cmake/KestModule.cmake).
#define KEST_MODULE_EXPORT extern "C" __attribute__((visibility("default")))

namespace kp {

// Loads a shared object by a CP932 path relative to the game folder (or an absolute host
// path that lies inside the game folder); null on failure. The file is always opened by its
// full path, so the system's library search path is never used. Loading the same file
// twice returns the same handle (each load needs its own FreeModule).
HMODULE LoadModule(const char* path);
// The address of an exported symbol; null when missing or when `module` is null.
void* GetModuleSymbol(HMODULE module, const char* name);
// Releases one load; the object is unloaded when the last load is released.
void FreeModule(HMODULE module);
// Why the last LoadModule on this thread failed (for the debug log); empty after success.
std::string LastModuleError();

}  // namespace kp
