// Every resource the engine and the game open by a literal name exists in the demo data: the
// string literals of the sources that are whole resource names ("pic/…", "parts/…", "se/…",
// "voice/…", "music/…", "score/…", "scenario/…" with an extension) open through the stream
// manager of the game's own set-up, in both layouts. Names the code builds with a format are
// listed below with the values the demo uses.
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "data/stream_mng.h"
#include "game_fixture.h"
#include "tools/common/game_setup.h"

using namespace game_test;
namespace fs = std::filesystem;

namespace {

// The folders of the engine and the game (tests and tools are not the program).
constexpr const char* kSourceFolders[] = {"core",     "data",     "platform", "text",   "audio",    "sprite", "render",
                                          "pixel",    "scenario", "director", "game",   "screens",  "minigame"};

// Names made with a format, with the values the demo gives them.
constexpr const char* kFormattedNames[] = {
    "score/zb_song01_h.zbs",  // "score/%s_h.zbs" of the minigame's song table
};

// The contents of the string literals of a C++ source, comments skipped (raw strings kept whole).
std::vector<std::string> StringLiterals(const std::string& src) {
    std::vector<std::string> out;
    size_t i = 0;
    const size_t n = src.size();
    while (i < n) {
        if (src.compare(i, 2, "//") == 0) {
            const size_t end = src.find('\n', i);
            i = end == std::string::npos ? n : end;
        } else if (src.compare(i, 2, "/*") == 0) {
            const size_t end = src.find("*/", i + 2);
            i = end == std::string::npos ? n : end + 2;
        } else if (src[i] == '\'') {
            for (++i; i < n && src[i] != '\''; i += src[i] == '\\' ? 2 : 1) {}
            ++i;
        } else if (src[i] == '"' && i > 0 && src[i - 1] == 'R') {
            const size_t open = src.find('(', i);
            const std::string close = ")" + src.substr(i + 1, open - i - 1) + "\"";
            const size_t end = src.find(close, open);
            if (end == std::string::npos) break;
            out.push_back(src.substr(open + 1, end - open - 1));
            i = end + close.size();
        } else if (src[i] == '"') {
            std::string text;
            for (++i; i < n && src[i] != '"'; ++i) {
                if (src[i] == '\\' && i + 1 < n) text += src[i++];
                text += src[i];
            }
            out.push_back(text);
            ++i;
        } else {
            ++i;
        }
    }
    return out;
}

// Resource name -> the first source that names it.
std::map<std::string, std::string> ScanNames() {
    static const std::regex name(R"(^(pic|parts|se|voice|music|score|scenario)/[^%\\"]*\.[A-Za-z0-9]{2,4}$)");
    std::map<std::string, std::string> names;
    for (const char* folder : kSourceFolders) {
        const fs::path root = fs::path(KEST_SOURCE_DIR) / folder;
        if (!fs::exists(root)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            const std::string ext = entry.path().extension().string();
            if (ext != ".cpp" && ext != ".h") continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            for (const std::string& literal : StringLiterals(text.str())) {
                if (std::regex_match(literal, name)) {
                    names.emplace(literal, fs::relative(entry.path(), KEST_SOURCE_DIR).string());
                }
            }
        }
    }
    for (const char* formatted : kFormattedNames) names.emplace(formatted, "(formatted)");
    return names;
}

// Names whose data is added by work not merged yet, each with its reason. Remove an entry when
// its data lands.
const std::map<std::string, std::string> kPendingNames = {
    {"music/dravin_song_short_offvocal.wav", "the title's music (free play's menu music too) comes with the title screen"},
};

void ExpectAllOpen(const fs::path& game, const char* layout) {
    KestGameSetup setup(game.string());
    std::string error;
    ASSERT_TRUE(setup.Start(error)) << error;
    for (const auto& [name, source] : ScanNames()) {
        if (kPendingNames.count(name) != 0) continue;
        EXPECT_TRUE(KestOpenStream(name.c_str())) << layout << ": " << name << " (named in " << source << ")";
    }
}

TEST(NameScan, TheScanFindsLiteralsOutsideComments) {
    const std::vector<std::string> got = StringLiterals(
        "// \"pic/no.pgx\"\nconst char* a = \"pic/a.pgx\"; /* \"se/no.wav\" */ char q = '\"'; auto r = R\"x(se/b.wav)x\";\n"
        "const char* e = \"x\\\"y\";");
    EXPECT_EQ(got, (std::vector<std::string>{"pic/a.pgx", "se/b.wav", "x\\\"y"}));
    EXPECT_GT(ScanNames().size(), 20u);
}

TEST(NameScan, EveryLiteralNameOpensInBothLayouts) {
    for (const char* layout : {"folders", "archives"}) {
        kest_test::TempDir dir;
        game_test::MakeLayoutFolder(dir, layout);
        ExpectAllOpen(GameDir(dir), layout);
    }
}

}  // namespace
