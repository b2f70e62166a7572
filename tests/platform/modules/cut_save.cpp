// A library preloaded into kesttool by one end-to-end test (tests/screens/kesttool_interrupt_test.cpp):
// the first flush of a save's temporary file ("save/<name>.sav.tmpXXXXXX") raises SIGTERM, as an
// interrupt that comes while the save is being written. The signal comes at that one moment of
// that one write, so the run does not depend on timing. Every other flush passes through.
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

extern "C" __attribute__((visibility("default"))) int fsync(int fd) {
    using Fsync = int (*)(int);
    static const Fsync real = reinterpret_cast<Fsync>(dlsym(RTLD_NEXT, "fsync"));
    static bool raised = false;
    char link[64];
    char path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (!raised && n > 0) {
        path[n] = '\0';
        if (std::strstr(path, "/save/") != nullptr && std::strstr(path, ".sav.tmp") != nullptr) {
            raised = true;
            raise(SIGTERM);
        }
    }
    return real != nullptr ? real(fd) : -1;
}
