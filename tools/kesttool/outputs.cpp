// The outputs of a command (see command.h): every file a command names as its output is put in
// place here, through the platform's atomic replace, and not at all once the command has shown
// an error box; the error line of one that was not written names its cause.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "data/file_stream.h"
#include "platform/files.h"
#include "tools/kesttool/command.h"
#include "tools/kesttool/error_boxes.h"

namespace kesttool {

namespace {

// Why the last output was kept from its place by this file's own rule; empty when the replace
// itself failed (its cause is kp::LastReplaceFailure) or nothing was refused.
std::string g_refusal;

// False, with the refusal, when the command has shown an error box: it ends 1 (main), and a
// failed command leaves its outputs as they were.
bool MayPutInPlace() {
    g_refusal.clear();
    if (ErrorBoxCount() == 0) return true;
    g_refusal = "not written: the command showed an error box";
    return false;
}

}  // namespace

bool WriteFile(const std::string& path, const void* data, size_t size) {
    return MayPutInPlace() && kp::ReplaceHostFileAtomic(path, data, size);
}

bool CommitOutput(kp::AtomicFileWriter& writer) {
    if (MayPutInPlace()) return writer.Commit();
    writer.Discard();
    return false;
}

bool CommitOutput(KestFileStream& stream) {
    if (MayPutInPlace()) return stream.Commit();
    stream.Discard();
    return false;
}

int MakeOutputFolder(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::is_directory(path, ec)) return 0;
    fs::create_directories(path, ec);
    std::error_code kind;
    if (!ec && fs::is_directory(path, kind)) return 0;
    return Fail("cannot make " + path + " (" + (ec ? ec.message() : std::string("not a folder")) + ")");
}

std::string CannotWrite(const std::string& path) {
    const std::string& cause = g_refusal.empty() ? kp::LastReplaceFailure() : g_refusal;
    return "cannot write " + path + (cause.empty() ? "" : " (" + cause + ")");
}

namespace {

// The system's cause of the first flush of standard output that failed in the middle of a
// command: the bytes it could not write are dropped, so a later flush finds nothing to write
// and would not know why the output was lost.
int g_printFailure = 0;

}  // namespace

void FlushPrinted() {
    errno = 0;
    if (std::fflush(stdout) != 0 && g_printFailure == 0) g_printFailure = errno;
}

int FlushOutput() {
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    const int error = flushed ? 0 : errno;
    if (flushed && std::ferror(stdout) == 0) return 0;
    const int cause = error != 0 ? error : g_printFailure;
    // Named once: a later flush (main's, after a command that flushed itself) names only what
    // is lost after this.
    std::clearerr(stdout);
    g_printFailure = 0;
    return Fail(std::string("cannot write to standard output") + (cause != 0 ? std::string(" (") + std::strerror(cause) + ")" : ""));
}

}  // namespace kesttool
