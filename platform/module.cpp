#include "platform/module.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <mutex>
#include <vector>

#include "platform/module_elf.h"
#include "platform/path.h"
#include "platform/text.h"

struct KpModuleObject {
    void* dl = nullptr;
    dev_t dev = 0;
    ino_t ino = 0;
    int32_t loads = 0;
};

namespace kp {
namespace {

std::mutex g_lock;
std::vector<KpModuleObject*> g_modules;
thread_local std::string g_lastError;
std::string g_toolFolder;  // resolved; empty when none is set

// True when the resolved host path is the tool's module folder or lies in it.
bool InToolFolder(const std::string& real, bool folderItself) {
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_toolFolder.empty()) return false;
    if (real == g_toolFolder) return folderItself;
    return real.size() > g_toolFolder.size() + 1 && real.compare(0, g_toolFolder.size(), g_toolFolder) == 0 &&
           real[g_toolFolder.size()] == '/';
}

HMODULE Fail(std::string why) {
    g_lastError = std::move(why);
    return nullptr;
}

}  // namespace

void SetToolModuleFolder(const std::string& hostFolder) {
    char buf[PATH_MAX];
    std::string real;
    if (!hostFolder.empty() && realpath(hostFolder.c_str(), buf)) real = buf;
    std::lock_guard<std::mutex> guard(g_lock);
    g_toolFolder = real;
}

bool MapToolModulePath(std::string_view cp932Path, std::string& hostOut) {
    if (cp932Path.empty() || cp932Path[0] != '/') return false;
    std::string host;
    if (!SjisToUtf8(cp932Path, host)) return false;
    char buf[PATH_MAX];
    if (!realpath(host.c_str(), buf) || !InToolFolder(buf, true)) return false;
    hostOut = host;
    return true;
}

HMODULE LoadModule(const char* path) {
    if (!path || !*path) return Fail("no module name");
    std::string host;
    if (path[0] == '/') {
        // An absolute host path; it must still lie inside the game folder, or be one of the
        // tool's own modules.
        if (!MapToolModulePath(path, host)) host = path;
    } else if (!MapPath(path, host)) {
        return Fail("its name leaves the game folder or is malformed");
    }
    char buf[PATH_MAX];
    if (!realpath(host.c_str(), buf)) return Fail("the file is missing");
    std::string real = buf;
    if (!IsInsideGameDir(real) && !InToolFolder(real, false)) {
        return Fail("it lies outside the game folder (through a link or an absolute path)");
    }
    // The kind is checked before the file is opened: dlopen would wait for a writer on a pipe.
    struct stat st {};
    if (stat(real.c_str(), &st) != 0) return Fail("the file is missing");
    if (S_ISDIR(st.st_mode)) return Fail("it is a folder, not a file");
    if (!S_ISREG(st.st_mode)) return Fail("it is not a regular file (a pipe or device)");
    std::lock_guard<std::mutex> guard(g_lock);
    for (KpModuleObject* m : g_modules) {
        if (m->dev == st.st_dev && m->ino == st.st_ino) {
            ++m->loads;
            g_lastError.clear();
            return m;
        }
    }
    // The loader maps what the headers ask for; a segment past the end of a cut file would be a
    // signal at its first touch, so the headers are checked against the file first.
    const std::string fault = detail::ModuleHeaderFault(real);
    if (!fault.empty()) return Fail("it is not a loadable shared object (" + fault + ")");
    // `real` is absolute, so dlopen never searches the library path.
    void* dl = dlopen(real.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!dl) {
        // The loader's text starts with the host path, which the caller names in its own form.
        const char* e = dlerror();
        std::string why = e ? e : "";
        if (why.compare(0, real.size() + 2, real + ": ") == 0) why.erase(0, real.size() + 2);
        return Fail("it is not a loadable shared object" + (why.empty() ? std::string() : " (" + why + ")"));
    }
    auto* m = new KpModuleObject;
    m->dl = dl;
    m->dev = st.st_dev;
    m->ino = st.st_ino;
    m->loads = 1;
    g_modules.push_back(m);
    g_lastError.clear();
    return m;
}

void* GetModuleSymbol(HMODULE module, const char* name) {
    if (!module || !name) return nullptr;
    std::lock_guard<std::mutex> guard(g_lock);
    return dlsym(module->dl, name);
}

void FreeModule(HMODULE module) {
    if (!module) return;
    std::lock_guard<std::mutex> guard(g_lock);
    for (size_t i = 0; i < g_modules.size(); ++i) {
        if (g_modules[i] != module) continue;
        if (--module->loads <= 0) {
            dlclose(module->dl);
            delete module;
            g_modules.erase(g_modules.begin() + static_cast<std::ptrdiff_t>(i));
        }
        return;
    }
}

std::string LastModuleError() { return g_lastError; }

}  // namespace kp
