// How kesttool treats the files named on its command line: a folder or a device given where a
// file is read (whole or as a stream) is refused with one line (never an abort, never an endless read); the save
// inspection commands write nothing (no log in any game folder); every output file is replaced
// the way the game replaces its saves (a write that fails leaves the old file whole and names
// its cause, a link at the output's name is replaced and its target kept); the usage text keeps
// an option's own alternatives on its form's line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/support.h"

namespace {

namespace fs = std::filesystem;
using kest_test::Kesttool;
using kest_test::ToolRun;

// Every command that reads a whole input file, with the input in the place "{}".
const char* const kReaders[] = {
    "save info {}", "save dump {}",      "table dump {}", "table csv2bcs {} out.bcs", "sound info {}",
    "pgx info {}",  "chart info {}",     "lzss decode {} out.bin", "cdb dump {}", "amap png {} out.png",
    // The readers that take the file as a stream.
    "stx info {}",  "ft info {}",        "unseal {} out.bin",      "archive list {}",
};

std::string With(std::string command, const std::string& input) {
    return command.replace(command.find("{}"), 2, input);
}

TEST(KesttoolFiles, FoldersAndDevicesAreRefusedWithOneLine) {
    kest_test::TempDir dir;
    fs::create_directory(dir / "folder");
    const struct {
        std::string path;
        std::string why;
    } inputs[] = {{(dir / "folder").string(), "not a regular file"},
                  {"/dev/zero", "not a regular file"},
                  {(dir / std::string(300, 'n')).string(), "its name is too long"},
                  {(dir / "missing").string(), "no such file"}};
    for (const char* reader : kReaders) {
        for (const auto& input : inputs) {
            const ToolRun run = Kesttool(dir, With(reader, input.path));
            EXPECT_EQ(run.status, 1) << reader << " " << input.path;
            EXPECT_EQ(run.err, "kesttool: cannot read " + input.path + " (" + input.why + ")\n") << reader;
            EXPECT_EQ(run.out, "") << reader;
        }
    }
}

// A file that passes the save's magic but not its checksum: the readers refuse it with a log
// line in the game, and the tool must not write that line into the game folder it took the
// cipher module from.
TEST(KesttoolFiles, SaveInspectionWritesNothing) {
    kest_test::TempDir dir;
    const fs::path game = dir / "game";
    kest_test::CopyBuiltModules(game);
    kest_test::WriteFile(dir / "bad.sav", std::string("SAVEDATA_Ver_2.00 \r\n") + std::string(4000, '\x55'));
    for (const std::string command : {"save info", "save dump", "save thumb"}) {
        const std::string out = command == "save thumb" ? " " + (dir / "t.png").string() : "";
        const ToolRun run = Kesttool(dir, command + " " + (dir / "bad.sav").string() + out, "KEST_GAME_DIR=" + game.string());
        EXPECT_EQ(run.status, 1) << command;
        EXPECT_EQ(run.err, "kesttool: " + (dir / "bad.sav").string() + ": checksum mismatch\n") << command;
        EXPECT_FALSE(fs::exists(game / "log_system.txt")) << command;
        EXPECT_FALSE(fs::exists(dir / "log_system.txt")) << command;
        EXPECT_FALSE(fs::exists(dir / "t.png")) << command;
    }
}

// An output file over an old one: a write that fails (the file size limit stops it part way)
// leaves the old file whole and no temporary file; a link at the output's name is replaced by
// the new file and its target keeps its bytes.
TEST(KesttoolFiles, OutputsAreReplacedWhole) {
    kest_test::TempDir dir;
    std::string plain;
    uint32_t state = 1;
    for (int i = 0; i < 200000; ++i) {
        state = state * 214013u + 2531011u;
        plain += static_cast<char>((state >> 16) & 0xFF);
    }
    kest_test::WriteFile(dir / "plain.bin", plain);
    kest_test::WriteFile(dir / "out.lz", "the old output");
    // 64 blocks of 512 bytes: far less than the encoded bytes; the signal is ignored, so that
    // the write itself fails instead of the process being ended.
    ToolRun run = Kesttool(dir, "lzss encode " + (dir / "plain.bin").string() + " " + (dir / "out.lz").string(),
                           "trap '' XFSZ; ulimit -f 64;");
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err, "kesttool: cannot write " + (dir / "out.lz").string() + " (writing it failed (File too large))\n");
    EXPECT_EQ(kest_test::ReadFile(dir / "out.lz"), "the old output");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
    for (const std::string& name : names) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;

    kest_test::WriteFile(dir / "target.lz", "a file the link points to");
    fs::create_symlink(dir / "target.lz", dir / "link.lz");
    run = Kesttool(dir, "lzss encode " + (dir / "plain.bin").string() + " " + (dir / "link.lz").string());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(fs::is_symlink(dir / "link.lz"));
    EXPECT_GT(fs::file_size(dir / "link.lz"), 1000u);
    EXPECT_EQ(kest_test::ReadFile(dir / "target.lz"), "a file the link points to");
}

TEST(KesttoolFiles, UsageKeepsAnOptionsAlternativesOnItsLine) {
    kest_test::TempDir dir;
    const ToolRun run = Kesttool(dir, "help");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("\n  kesttool defocus <in> <out.png> [--radius R | --stage]\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(" [--at X,Y | --at-bar] "), std::string::npos) << run.out;
    for (const char* piece : {"  kesttool --stage]", "  kesttool --at-bar]"}) {
        EXPECT_EQ(run.out.find(piece), std::string::npos) << piece;
    }
    EXPECT_NE(run.out.find("\n  kesttool save dump <file>\n"), std::string::npos) << "forms still split";
}

}  // namespace
