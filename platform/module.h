// Run-time modules: our own ELF shared objects inside the game folder, each exporting only
// the C-linkage KestInterfaceInitProc.
#pragma once
#include <string>
#include <string_view>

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
// kesttool's own modules: one host folder outside the game folder (the build's module folder
// beside the tool) whose files LoadModule and FindFirstFile also accept, named by their
// absolute path in code page 932 as the engine names every path. The game never sets one, so
// its modules stay inside the game folder. An empty path clears it.
void SetToolModuleFolder(const std::string& hostFolder);
// The host path of an absolute CP932 path that lies in the tool's module folder (or is that
// folder); false for any other path, or when no folder is set.
bool MapToolModulePath(std::string_view cp932Path, std::string& hostOut);
// Why the last LoadModule on this thread failed (for the debug log); empty after success.
std::string LastModuleError();

}  // namespace kp
