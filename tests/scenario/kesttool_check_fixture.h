// The game folder the tests of `kesttool scenario check` start from: the game's modules, the
// pictures its windows open at the start, one background, a music row, the start label and the
// variables the game's own code needs. Each test writes its chapter as "scenario/main.csv".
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
    void SetUp() override {
        kest_test::CopyBuiltModules(Game());
        // The pictures the game's own windows open at its start (glyph pictures, window frames),
        // from the demo the build wrote: without them the start shows error boxes, which the
        // check counts as findings.
        std::filesystem::create_directories(Game() / "pic/parts");
        for (const char* parts : {"gaiji", "frame"}) {
            std::filesystem::copy(std::filesystem::path(KEST_GAME_BUILD_DIR) / "data/pic/parts" / parts,
                                  Game() / "pic/parts" / parts, std::filesystem::copy_options::recursive);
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

    void Write(const std::string& name, const std::string& utf8) {
        ASSERT_TRUE(kest_test::WriteTable(Game() / name, utf8)) << utf8;
    }

    void Picture(const std::string& name) {
        std::vector<uint32_t> pixels(16 * 16, 0x336699);
        const std::string png = (dir / "picture.png").string();
        ASSERT_TRUE(kp::WritePng(png, pixels.data(), 16, 16));
        std::filesystem::create_directories((Game() / name).parent_path());
        ASSERT_EQ(kest_test::Kesttool(dir, "pgx make " + png + " " + (Game() / name).string()).status, 0);
    }

    // A character's standing picture at pic/<name> (MakeStandFile).
    void StandFile(const std::string& name) { MakeStandFile(dir, Game() / "pic" / name); }

    kest_test::ToolRun Run(const std::string& args) { return kest_test::Kesttool(dir, args + " " + Game().string()); }

    kest_test::TempDir dir;
};
