// Pictures that declare more than the engine draws, or whose file is past the readers' bound:
// the real program, headless, on a game folder whose backgrounds (the first page's, and the
// add-on's on the fourth) are replaced by files of a few hundred bytes or KB that declare a huge
// size, or by sparse files one byte past the bound. Each is refused before its pixels are
// allocated, like a picture that does not load (the load-failure box), the system log names it
// with its size and the bound, and the play goes on through the four pages to the close box.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/le_bytes.h"
#include "data/picture_size.h"
#include "tests/game/game_fixture.h"
#include "tests/game/run_checks.h"
#include "tests/render/picture_fixture.h"

using namespace game_test;
namespace fs = std::filesystem;

namespace {

// From the new game: through the first page, the second and the third to the fourth (the
// add-on's background), then the close box answered with OK.
const char* const kThroughFourPages =
    "3000 move 400 300\n"
    "5000 button left down\n5050 button left up\n5400 button left down\n5450 button left up\n"
    "7000 button left down\n7050 button left up\n7400 button left down\n7450 button left up\n"
    "7800 button left down\n7850 button left up\n8200 button left down\n8250 button left up\n"
    "10000 answer ok\n10000 close\n";

// A ".bmp" of 32-bit pixels whose headers declare width x rows (negative: top-down) and whose
// pixel rows are missing.
std::vector<uint8_t> BmpHeader(int32_t width, int32_t rows) {
    std::vector<uint8_t> b(54, 0);
    b[0] = 'B';
    b[1] = 'M';
    KestPutLe32(&b[2], 54);
    KestPutLe32(&b[10], 54);
    KestPutLe32(&b[14], 40);
    KestPutLe32(&b[18], static_cast<uint32_t>(width));
    KestPutLe32(&b[22], static_cast<uint32_t>(rows));
    KestPutLe16(&b[26], 1);
    KestPutLe16(&b[28], 32);
    return b;
}

// A ".pgx" header of width x height with a few packed bytes after it.
std::vector<uint8_t> PgxHeader(uint32_t width, uint32_t height) {
    std::vector<uint8_t> b = {'K', 'P', 'G', 'X'};
    for (uint32_t v : {1u, width, height, 0u, 0u, 16u, 0u}) KestAppendLe32(b, v);
    b.resize(b.size() + 16, 0);
    return b;
}

void Write(const fs::path& path, const std::vector<uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    kest_test::WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

// Points background 1 of the scenario tables at another file (the tables are read at start).
void RenameFirstBackground(const kest_test::TempDir& dir, const std::string& file) {
    const fs::path table = GameDir(dir) / "data" / "scenario" / "_bg.csv";
    std::string text = kest_test::ReadFile(table);
    const size_t at = text.find("bg/bg001.png");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 12, file);
    kest_test::WriteFile(table, text);
}

TEST(PictureSizeRun, APictureAboveTheBoundIsRefusedAndThePlayGoesOn) {
    const std::vector<uint8_t> hugePng = kest_picture_test::ZeroPng(16384, 16384);
    const std::string kPastBound = "larger than any picture (" + std::to_string(kKestMaxPictureFile + 1) +
                                   " bytes; the bound is 257 MiB); not loaded";
    const struct {
        const char* name;
        const char* firstFile;  // background 1's file name, under data/pic/
        std::vector<uint8_t> first;
        bool addOn;  // the add-on's background 2 replaced by the huge PNG too
        std::vector<std::string> logged;
        uint64_t sparseTo = 0;  // the file then made this long (sparse), when not 0
    } cases[] = {
        {"png as background and add-on background", "bg/bg001.png", hugePng, true,
         {"picture \"pic/bg/bg001.png\": 16384 x 16384 is larger than the 8192 x 8192 the engine draws",
          "picture \"pic/bg/bg002.png\": 16384 x 16384 is larger than the 8192 x 8192 the engine draws"}},
        {"pgx one pixel wider than the bound", "bg/huge.pgx", PgxHeader(8193, 600), false,
         {"picture \"pic/bg/huge.pgx\": 8193 x 600 is larger than the 8192 x 8192 the engine draws"}},
        {"top-down bmp taller than the bound", "bg/huge.bmp", BmpHeader(800, -16384), false,
         {"picture \"pic/bg/huge.bmp\": 800 x 16384 is larger than the 8192 x 8192 the engine draws"}},
        // A file one byte past the readers' bound is named by that bound in every format, not as
        // memory that ran out (its header declares a size the engine draws).
        {"png one byte past the file bound", "bg/bg001.png", kest_picture_test::ZeroPng(800, 600), false,
         {"picture \"pic/bg/bg001.png\": " + kPastBound}, kKestMaxPictureFile + 1},
        {"jpg one byte past the file bound", "bg/big.jpg", {0xFF, 0xD8, 0xFF, 0xE0}, false,
         {"picture \"pic/bg/big.jpg\": " + kPastBound}, kKestMaxPictureFile + 1},
        {"bmp one byte past the file bound", "bg/big.bmp", BmpHeader(800, 600), false,
         {"picture \"pic/bg/big.bmp\": " + kPastBound}, kKestMaxPictureFile + 1},
        {"pgx one byte past the file bound", "bg/big.pgx", PgxHeader(800, 600), false,
         {"picture \"pic/bg/big.pgx\": " + kPastBound}, kKestMaxPictureFile + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kest_test::TempDir dir;
        MakeGameFolder(dir);
        if (HasFatalFailure()) return;
        if (std::string(c.firstFile) != "bg/bg001.png") RenameFirstBackground(dir, c.firstFile);
        Write(GameDir(dir) / "data" / "pic" / c.firstFile, c.first);
        if (c.sparseTo != 0) fs::resize_file(GameDir(dir) / "data" / "pic" / c.firstFile, c.sparseTo);
        if (c.addOn) Write(GameDir(dir) / "data" / "add" / "bg" / "bg002.png", hugePng);
        kest_test::WriteFile(dir / "script.txt", FromNewGame(kThroughFourPages));
        const GameRun run = RunGame(dir, "KEST_DEBUG=1 KEST_SCRIPT='" + (dir / "script.txt").string() + "'");

        // The play reached the close box: every other box is the load failure of a refused
        // picture, as for a damaged one.
        EXPECT_EQ(run.status, 0) << run.err.substr(0, 4000);
        std::vector<std::string> boxes = LinesWithPrefix(run.err, "messagebox: ");
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes.back(), "messagebox: Halvenne(Ver.1.01): 終了してもよろしいですか？");
        boxes.pop_back();
        EXPECT_FALSE(boxes.empty());
        for (const std::string& box : boxes) EXPECT_EQ(box, "messagebox: エラー: ロード失敗 Load (8007000e)");
        EXPECT_EQ(LinesWithPrefix(run.err, "script: "), std::vector<std::string>{});

        const std::string log = kp::SjisToUtf8Lossy(kest_test::ReadFile(GameDir(dir) / "log_system.txt"));
        for (const std::string& line : c.logged) EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    }
}

}  // namespace
