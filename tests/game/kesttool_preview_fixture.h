// What the tests of kesttool's previews share: runs of the tool whose temporary files stay in
// the test's folder (so that a test sees what a run left there), and command lines written
// with {g} for the game folder and {d} for the test's folder.
//
//   const kest_test::ToolRun run = preview_fixture::RunTool(dir, preview_fixture::Fill("game title {g}", dir));
#pragma once
#include <filesystem>
#include <string>
#include <utility>

#include "game_fixture.h"

namespace preview_fixture {

inline std::string Quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

// A run of kesttool with its temporary files kept in dir/tmp. The time limit only guards the
// test program against a run that never ends: a run that ends by itself takes a few seconds.
inline kest_test::ToolRun RunTool(const kest_test::TempDir& dir, const std::string& args) {
    std::filesystem::create_directories(dir / "tmp");
    return kest_test::Kesttool(dir, args, "TMPDIR=" + Quoted(dir / "tmp") + " timeout -s KILL 300");
}

// The command line with {g} and {d} replaced by the quoted game folder and test folder.
inline std::string Fill(std::string text, const kest_test::TempDir& dir) {
    for (const auto& [mark, path] :
         {std::pair<std::string, std::filesystem::path>{"{g}", game_test::GameDir(dir)}, {"{d}", dir.path()}}) {
        for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark)) text.replace(at, mark.size(), Quoted(path));
    }
    return text;
}

}  // namespace preview_fixture
