// Shared helpers for the test programs.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

namespace kest_test {

// A fresh, empty folder under the system's temporary folder, removed by the destructor.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Runs build/bin/kesttool with the given argument text (through the shell, as a developer
// would) and collects its exit status and output; the output files go into `dir`. `env` is
// put before the command as shell variable settings ("NAME=value ...").
struct ToolRun {
    int status;
    std::string out;
    std::string err;
};
ToolRun Kesttool(const TempDir& dir, const std::string& args, const std::string& env = "");
// The same run after the shell words `setup` (a limit for the tool alone: "ulimit -f 0;"), its
// standard output sent to `out` (not kept), its standard error read through a pipe: neither the
// file-size limit nor a full device cuts a pipe, so the tool's lines arrive whatever its
// outputs meet.
ToolRun KesttoolThroughPipe(const std::string& setup, const std::string& args, const std::string& out = "/dev/null");

// A file-size limit (RLIMIT_FSIZE, soft) on this process while the object lives, so that the
// programs it starts (the game, kesttool) inherit it: a write of theirs past `bytes` fails. The
// limit before is restored by the destructor.
class FileSizeLimit {
public:
    explicit FileSizeLimit(uint64_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    uint64_t before_;
};

// Whole-file helpers.
std::string ReadFile(const std::filesystem::path& p);
// A log file without its "messagebox: " lines (every box the program shows is logged too), for
// tests about the other lines a failure writes.
std::string ReadLogWithoutBoxes(const std::filesystem::path& p);
void WriteFile(const std::filesystem::path& p, const std::string& bytes);
// A table or script given as UTF-8 lines ending in "\n", written as the tables are: code page
// 932 with CR LF line ends. False (nothing written) when the text has no CP932 form.
bool WriteTable(const std::filesystem::path& p, const std::string& utf8);

// Copies the build's run-time modules ("loader.dll", "secure.dll") into <game>/module/.
void CopyBuiltModules(const std::filesystem::path& game);

}  // namespace kest_test
