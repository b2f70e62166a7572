/*
 * Gives tests real files and real tool runs to work on. A TempDir owns a folder and a
 * FileSizeLimit changes a limit of the whole process, each for one scope and undone in its
 * destructor. The two tool runners build a shell command, wait for it and return the exit code
 * with the output, one captured in files of the folder, the other through a pipe. WriteTable
 * converts its text first and then relies on WriteFile.
 */
#include <algorithm>
#include "support/support.h"

#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "platform/text.h"

namespace kest_test {

// create_directory returns false for a name already taken, which leads to another try, so the
// folder removed later is one this object made.
TempDir::TempDir() {
    std::random_device rd;
    auto base = std::filesystem::temp_directory_path();
    for (int i = 0; i < 100; ++i) {
        auto p = base / ("kest-test-" + std::to_string(rd()));
        if (std::filesystem::create_directory(p)) {
            path_ = p;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

// Only the soft limit changes; the hard one stays, so the destructor can raise it again. Child
// processes inherit the limit.
FileSizeLimit::FileSizeLimit(uint64_t bytes) {
    struct rlimit limit;
    getrlimit(RLIMIT_FSIZE, &limit);
    before_ = limit.rlim_cur;
    limit.rlim_cur = bytes;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("cannot set the file-size limit");
}

FileSizeLimit::~FileSizeLimit() {
    struct rlimit limit;
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = before_;
    setrlimit(RLIMIT_FSIZE, &limit);
}

ToolRun Kesttool(const TempDir& dir, const std::string& args, const std::string& env) {
    const std::string out = (dir / "stdout.txt").string();
    const std::string err = (dir / "stderr.txt").string();
    const std::string cmd = (env.empty() ? std::string() : env + " ") + std::string(KEST_BIN_DIR) + "/kesttool " + args + " >" + out + " 2>" + err;
    const int raw = std::system(cmd.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(out), ReadFile(err)};
}

ToolRun KesttoolThroughPipe(const std::string& setup, const std::string& args, const std::string& out) {
    // setup must end in its own separator, such as a semicolon. exec replaces the subshell, so
    // limits set there hold for the tool; its stdout goes to the file and its stderr to the pipe.
    const std::string command = "(" + setup + " exec " + std::string(KEST_BIN_DIR) + "/kesttool " + args + " >" + out + ") 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return {-1, "", "popen failed"};
    std::string err;
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) err.append(chunk, n);
    const int raw = pclose(pipe);
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, "", err};
}

std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string ReadLogWithoutBoxes(const std::filesystem::path& p) {
    const std::string all = ReadFile(p);
    std::string kept;
    for (size_t at = 0; at < all.size();) {
        // Without a final newline find gives npos, and min turns that into the last byte, so an
        // unfinished last line is handled too.
        const size_t end = std::min(all.find('\n', at), all.size() - 1);
        if (all.compare(at, 12, "messagebox: ") != 0) kept += all.substr(at, end - at + 1);
        at = end + 1;
    }
    return kept;
}

void WriteFile(const std::filesystem::path& p, const std::string& bytes) {
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool WriteTable(const std::filesystem::path& p, const std::string& utf8) {
    std::string crlf;
    // The input must use bare \n; an existing \r\n would become \r\r\n.
    for (char c : utf8) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    std::string sjis;
    if (!kp::Utf8ToSjis(crlf, sjis)) return false;
    WriteFile(p, sjis);
    return true;
}

void CopyBuiltModules(const std::filesystem::path& game) {
    std::filesystem::create_directories(game / "module");
    for (const char* m : {"loader.dll", "secure.dll"}) {
        // copy_file throws when the target exists, so the game folder must not hold these modules
        // yet.
        std::filesystem::copy_file(std::filesystem::path(KEST_GAME_BUILD_DIR) / "module" / m, game / "module" / m);
    }
}

}  // namespace kest_test
