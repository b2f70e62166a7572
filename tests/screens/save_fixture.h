// The save screen's tests: the demo game set-up (GameWindowTest) with local time in UTC, save
// files written through the player (tools/common/save_fixture.h), and helpers to read what the
// screen and its lists show.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"
#include "screens/save_data_list.h"
#include "render/bg.h"
#include "sprite/sprite_bg.h"
#include "sprite/text_sprite.h"
#include "tests/game/window_fixture.h"
#include "tools/common/save_fixture.h"

namespace save_test {

class SaveTest : public game_test::GameWindowTest {
protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        GameWindowTest::SetUp();
        if (player != nullptr) player->UpdateSavePoint();  // what the screen's saves hold: the start state
    }
    void TearDown() override {
        kp::SetReplaceFaultForTest(kp::ReplaceFault::None);
        AvgSetSaveScreenObserver(nullptr);
        GameWindowTest::TearDown();
    }

    void Write(const std::vector<KestSaveFixture>& saves) {
        std::string error;
        ASSERT_TRUE(KestWriteFixtureSaves(player, saves, error)) << error;
    }
    static KestSaveFixture Slot(int n, int64_t unixTime, const std::string& chapter = "", int32_t cg = 0) {
        KestSaveFixture s;
        char name[32];
        std::snprintf(name, sizeof name, "save/data%03d.sav", n);
        s.path = name;
        s.unixTime = unixTime;
        s.chapterTitle = chapter;
        s.cg = cg;
        return s;
    }
    std::filesystem::path Host(const std::string& relative) { return game_test::GameDir(dir) / relative; }

    // The slot file names of a page.
    static std::vector<std::string> Names(int32_t page) {
        std::vector<std::string> names;
        for (int i = 1; i <= 10; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "save/data%03d.sav", 10 * page + i);
            names.emplace_back(name);
        }
        return names;
    }
};

// The picture a picture sprite holds (null without one).
inline IKBg* BgOf(KestSpriteBg* s) {
    IKBg* p = nullptr;
    if (s == nullptr || FAILED(s->GetBg(&p, nullptr)) || p == nullptr) return nullptr;
    p->Release();  // the sprite still holds it
    return p;
}

// The base characters of a text sprite as CP932 bytes.
inline std::string TextOf(KestTextSprite* t) {
    std::string out;
    if (t == nullptr) return out;
    for (const auto& c : t->GetChars()) {
        if (!c.IsBase()) continue;
        if (c.code > 0xFF) out += static_cast<char>(c.code >> 8);
        out += static_cast<char>(c.code & 0xFF);
    }
    return out;
}

}  // namespace save_test
