// A character's standing-picture file for the tests of the check and the game's log, made by
// `kesttool stx make` from a folder of PNGs and its info.txt in the test's temporary folder.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/present.h"
#include "support/support.h"

// The file at `out`: a 40 x 60 body in the cloths uniform and casual, faces 0 and 1 of one layer
// each (no face 2). Its folder is made in `dir`.
inline void MakeStandFile(const kest_test::TempDir& dir, const std::filesystem::path& out) {
    const std::filesystem::path folder = dir / ("chara-" + out.filename().string());
    std::filesystem::create_directories(folder);
    const std::vector<uint32_t> body(40 * 60, 0xFF336699u);
    const std::vector<uint32_t> face(10 * 10, 0xFFCC3300u);
    ASSERT_TRUE(kp::WritePng((folder / "body.png").string(), body.data(), 40, 60));
    ASSERT_TRUE(kp::WritePng((folder / "f0.png").string(), face.data(), 10, 10));
    ASSERT_TRUE(kp::WritePng((folder / "f1.png").string(), face.data(), 10, 10));
    kest_test::WriteFile(folder / "info.txt",
                         "StxInfo/rect = 0,0,40,60\n"
                         "StxInfo/face/0 = 0\n"
                         "StxInfo/face/1 = 0\n"
                         "StxInfo/base/0/cloth/uniform = \"body\",\n"
                         "StxInfo/base/0/cloth/casual = \"body\",\n"
                         "StxInfo/base/0/face/0 = \"f0\",\n"
                         "StxInfo/base/0/face/1 = \"f1\",\n"
                         "LayerInfo/body/0/filename = \"body.png\"\n"
                         "LayerInfo/body/0/rect = 0,0,40,60\n"
                         "LayerInfo/f0/0/filename = \"f0.png\"\n"
                         "LayerInfo/f0/0/rect = 10,10,20,20\n"
                         "LayerInfo/f1/0/filename = \"f1.png\"\n"
                         "LayerInfo/f1/0/rect = 10,10,20,20\n");
    std::filesystem::create_directories(out.parent_path());
    const kest_test::ToolRun made = kest_test::Kesttool(dir, "stx make '" + folder.string() + "' '" + out.string() + "'");
    ASSERT_EQ(made.status, 0) << made.err;
}
