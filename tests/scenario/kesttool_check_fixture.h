// The game folder the tests of `kesttool scenario check` start from: the game's modules, the
// demo's config.cfg with its folder aliases ("scenario" is data/scenario, "pic" data/pic, ...),
// the pictures its windows open at the start, one background, a music row, the start label and
// the variables the game's own code needs. Each test writes its chapter as "scenario/main.csv";
// every file is named as the game names it and written where the demo's aliases put it (At), so
// a finding that reads the disk past the aliases fails here as it fails a writer's copy of the
// demo.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/present.h"
#include "support/support.h"
#include "tests/scenario/stand_file_fixture.h"

// The lines of a check's output from its count line on: the count, the other findings listed
// again, the warnings.
inline std::string CheckClosingLines(const std::string& out) {
    const size_t count = out.find(" findings (");
    if (count == std::string::npos) return "(no count line)\n" + out;
    const size_t start = out.rfind('\n', count);
    return out.substr(start == std::string::npos ? 0 : start + 1);
}

class KesttoolCheck : public ::testing::Test {
protected:
    // The aliases of the demo's config.cfg, each the folder data/<alias>.
    static constexpr const char* kAliases[] = {"scenario", "pic", "se", "voice", "music", "score", "add"};

    void SetUp() override {
        kest_test::CopyBuiltModules(Game());
        std::filesystem::copy_file(std::filesystem::path(KEST_GAME_BUILD_DIR) / "config.cfg", Game() / "config.cfg");
        for (const char* alias : kAliases) std::filesystem::create_directories(Game() / "data" / alias);
        // The pictures the game's own windows open at its start (glyph pictures, window frames),
        // from the demo the build wrote: without them the start shows error boxes, which the
        // check counts as findings.
        std::filesystem::create_directories(At("pic/parts"));
        for (const char* parts : {"gaiji", "frame"}) {
            std::filesystem::copy(std::filesystem::path(KEST_GAME_BUILD_DIR) / "data/pic/parts" / parts,
                                  At("pic/parts") / parts, std::filesystem::copy_options::recursive);
        }
        Picture("pic/bg1.pgx");
        Picture("pic/cg1.pgx");
        Write("scenario/_project.csv", "%filename%\nmain\nsub\n");
        Write("scenario/_bg.csv", "%no%,%filename%\n1,bg1.pgx\n");
        Write("scenario/_music.csv", "%no%,%filename%\n4,none.wav\n");
        // Tables without rows: a missing one is a warning of the check.
        Write("scenario/_stand.csv", "%sys%\n");
        Write("scenario/_event.csv", "%no%,%label%\n");
        Write("scenario/_define.csv", "%name%,%replace%\n");
        // What the game's own code needs: the label a new game starts at, the variables it sets.
        Write("scenario/sub.csv", "%line%,%seq%,%text%\n1,@q47_start,\n2,,また\n");
        Write("scenario/_variable.csv", "%name%,%type%,%default%\n%%battle1_clear,g,0\n%%battle2_clear,g,0\n"
                                        "%%battle3_clear,g,0\n%%battle4_clear,g,0\n%%battle5_clear,g,0\n"
                                        "%letter,l,0\n%%q48_open,g,0\n");
    }

    std::filesystem::path Game() const { return dir / "game"; }

    // Where the demo's config.cfg puts a file the game names "<alias>/<rest>" (the alias folders
    // under data/); any other name is in the game folder itself.
    std::filesystem::path At(const std::string& name) const {
        const std::string alias = name.substr(0, name.find('/'));
        for (const char* aliased : kAliases) {
            if (alias == aliased) return Game() / "data" / name;
        }
        return Game() / name;
    }

    void Write(const std::string& name, const std::string& utf8) {
        ASSERT_TRUE(kest_test::WriteTable(At(name), utf8)) << utf8;
    }

    void Picture(const std::string& name) {
        std::vector<uint32_t> pixels(16 * 16, 0x336699);
        const std::string png = (dir / "picture.png").string();
        ASSERT_TRUE(kp::WritePng(png, pixels.data(), 16, 16));
        std::filesystem::create_directories(At(name).parent_path());
        ASSERT_EQ(kest_test::Kesttool(dir, "pgx make " + png + " " + At(name).string()).status, 0);
    }

    // A character's standing picture at pic/<name> (MakeStandFile).
    void StandFile(const std::string& name) { MakeStandFile(dir, At("pic/" + name)); }

    // A check's count line counts what its "other:" lines list, whatever the case.
    kest_test::ToolRun Run(const std::string& args) {
        kest_test::ToolRun run = kest_test::Kesttool(dir, args + " " + Game().string());
        const size_t count = run.out.find(" findings (");
        const size_t at = run.out.find("itself, ", count);
        const size_t others = run.out.find(" others", at);
        if (args == "scenario check" && count != std::string::npos && at != std::string::npos &&
            others != std::string::npos) {
            size_t listed = 0;
            for (size_t line = run.out.find("\nother: "); line != std::string::npos; line = run.out.find("\nother: ", line + 1)) {
                ++listed;
            }
            EXPECT_EQ(run.out.substr(at + 8, others - at - 8), std::to_string(listed)) << run.out;
        }
        return run;
    }

    kest_test::TempDir dir;
};
