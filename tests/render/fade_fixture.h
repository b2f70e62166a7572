// Shared by the alpha-map and transition tests: an interface manager with the engine classes
// registered (the plug-ins make surfaces and maps by class identifier), the logs in a
// temporary game folder, and small helpers for pictures and maps.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/class_registry.h"
#include "core/interface_mng.h"
#include "core/report.h"
#include "platform/path.h"
#include "render/alpha_map.h"
#include "render/bg.h"
#include "render/blend_tables.h"
#include "support/support.h"

namespace kest_fade_test {

class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override {
        kp::SetGameDir(dir.str());
        KestSystemLog().Close();
        ASSERT_EQ(KestCreateInterfaceMng(), S_OK);
        ASSERT_EQ(KestRegisterEngineClasses(), S_OK);
    }
    void TearDown() override {
        KestSystemLog().Close();
        KestReleaseInterfaceMng();
        kp::SetGameDir("");
    }
    kest_test::TempDir dir;
};

// An opaque picture filled with one colour.
inline ref_ptr<IKBg> Solid(int32_t w, int32_t h, uint32_t colour, bool alpha = false) {
    KestBuildBlendTables();
    ref_ptr<IKBg> bg(new KestBg);
    EXPECT_EQ(bg->Create(w, h, alpha, false), S_OK);
    bg->Fill(colour, nullptr);
    return bg;
}

inline uint32_t At(IKBg* bg, int32_t x, int32_t y) { return bg->GetRowTable()[y][x]; }

// A map whose value at (x, y) is f(x, y).
template <class F>
ref_ptr<IKAlphaMap> MakeMap(int32_t w, int32_t h, F f) {
    ref_ptr<IKAlphaMap> map(new KestAlphaMap);
    EXPECT_EQ(map->Create(w, h), S_OK);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) map->GetBits()[y * map->GetPitch() + x] = static_cast<uint8_t>(f(x, y));
    return map;
}

inline std::vector<uint8_t> Values(IKAlphaMap* map) {
    const SIZE s = *map->GetSize();
    return std::vector<uint8_t>(map->GetBits(), map->GetBits() + size_t(s.cx) * size_t(s.cy));
}

}  // namespace kest_fade_test
