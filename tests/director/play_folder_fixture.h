// A game folder for end-to-end runs of `kesttool scenario play`: the build's modules copied in,
// tables and scripts written in code page 932, pictures made by `kesttool pgx make` (with an
// optional description file), and the tool run on the folder with an input script; and PNGs of
// one colour.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/present.h"
#include "platform/text.h"
#include "support/support.h"

namespace director_test {

// A PNG of one opaque colour (0xRRGGBB), its folder made first: a background or a stand's layer
// whose place a test reads off the frames.
inline void WriteSolidPng(const std::filesystem::path& path, int32_t w, int32_t h, uint32_t rgb) {
    std::filesystem::create_directories(path.parent_path());
    const std::vector<uint32_t> pixels(size_t(w) * size_t(h), 0xFF000000u | rgb);
    ASSERT_TRUE(kp::WritePng(path.string(), pixels.data(), w, h)) << path;
}

class PlayFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        kest_test::CopyBuiltModules(Game());
    }

    std::filesystem::path Game() const { return dir / "game"; }
    std::filesystem::path Out() const { return dir / "out"; }

    // A table or script in code page 932 with CR LF line ends, as the tables are written.
    void Write(const std::string& name, const std::string& utf8) {
        ASSERT_TRUE(kest_test::WriteTable(Game() / name, utf8)) << utf8;
    }

    // A picture drawn by the function, through a PNG and kesttool pgx make, with the
    // description file's lines when given.
    template <class Pixel>
    void Picture(const std::string& name, int32_t w, int32_t h, Pixel pixel, const std::string& description = "") {
        std::vector<uint32_t> pixels(size_t(w) * size_t(h));
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) pixels[size_t(y) * size_t(w) + size_t(x)] = pixel(x, y);
        const std::string png = (dir / "picture.png").string();
        ASSERT_TRUE(kp::WritePng(png, pixels.data(), w, h));
        std::filesystem::create_directories((Game() / name).parent_path());
        std::string args = "pgx make " + png + " " + (Game() / name).string();
        if (!description.empty()) {
            kest_test::WriteFile(dir / "description.txt", description);
            args += " " + (dir / "description.txt").string();
        }
        const kest_test::ToolRun run = kest_test::Kesttool(dir, args);
        ASSERT_EQ(run.status, 0) << run.err;
    }

    // The tool on the folder, with the input script when it is not empty; env as Kesttool's.
    kest_test::ToolRun Play(const std::string& script, const std::string& options = "", const std::string& env = "") {
        std::string args = "scenario play " + Game().string() + " " + Out().string() + options;
        if (!script.empty()) {
            kest_test::WriteFile(dir / "input.txt", script);
            args += " --script " + (dir / "input.txt").string();
        }
        return kest_test::Kesttool(dir, args, env);
    }

    kest_test::TempDir dir;
};

}  // namespace director_test
