// Shared helpers for the test programs.
#pragma once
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

// Whole-file helpers.
std::string ReadFile(const std::filesystem::path& p);
void WriteFile(const std::filesystem::path& p, const std::string& bytes);

}  // namespace kest_test
