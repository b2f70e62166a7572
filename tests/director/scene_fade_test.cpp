// Scene fades: the choice of transition from a page (durations by change flags and screen
// effect, the four kinds and their parameters, rule maps and rule pictures, the fallback),
// and running it on the real scene fader: a page that waits against one that goes on, and
// the shade-off's three extra frames.
#include <gtest/gtest.h>

#include <cstdio>

#include "core/frame_wait.h"
#include "render/bg_mng.h"
#include "render/fade_wait.h"
#include "render/kest_scene_fader.h"
#include "director/scene_fade.h"
#include "platform/present.h"
#include "tests/core/app_fakes.h"
#include "tests/director/sound_director_fixture.h"

namespace {

using namespace director_test;

std::string Summary(const KestSceneFadeChoice& c) {
    char text[96];
    switch (c.kind) {
    case KestSceneFadeChoice::kPlain: std::snprintf(text, sizeof text, "plain e%d", c.easing); break;
    case KestSceneFadeChoice::kRuleMap:
    case KestSceneFadeChoice::kRulePicture:
        std::snprintf(text, sizeof text, "%s e%d s%d%s", c.kind == KestSceneFadeChoice::kRuleMap ? "map" : "picture",
                      c.easing, c.softness, c.invert ? " inv" : "");
        break;
    case KestSceneFadeChoice::kShadeOff: std::snprintf(text, sizeof text, "shadeoff m%d%s", c.mode, c.flush ? " flush" : ""); break;
    case KestSceneFadeChoice::kRotate: std::snprintf(text, sizeof text, "rotate 0x%02X %g", c.flags, c.turns); break;
    case KestSceneFadeChoice::kPanel: std::snprintf(text, sizeof text, "panel p%d", c.pattern); break;
    }
    return std::string(text) + " " + std::to_string(c.ms) + (c.wait ? "" : " go");
}

class SceneFadeChoiceTest : public SoundDirectorTest {
protected:
    void SetUp() override {
        SoundDirectorTest::SetUp();
        if (HasFatalFailure()) return;
        // The picture loaders come from the build's loader module.
        kp::SetGameDir(KEST_GAME_BUILD_DIR);
        ASSERT_EQ(KestGetInterfaceMng()->LoadModule("module/loader.dll"), S_OK);
        kp::SetGameDir(dir.str());
        ASSERT_EQ(KestCreateInstance<IKBgMng>(CLSID_KestBgMng, pictures), S_OK);
        KestRegisterInstance(IID_KestBgMngInstance, pictures.get());
        // A grey ramp rule as a picture, and the same as an "AMAP" map.
        std::vector<uint32_t> pixels(16 * 8);
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x020202);
        std::filesystem::create_directories(dir / "pic");
        ASSERT_TRUE(kp::WritePng((dir / "pic/rule.png").string(), pixels.data(), 16, 8));
        const kest_test::ToolRun made = kest_test::Kesttool(dir, "amap make '" + (dir / "pic/rule.png").string() + "' '" +
                                                                  (dir / "pic/rule.amap").string() + "'");
        ASSERT_EQ(made.status, 0) << made.err;
    }
    void TearDown() override {
        KestRegisterInstance(IID_KestBgMngInstance, nullptr);
        pictures.release();
        SoundDirectorTest::TearDown();
    }
    ref_ptr<IKBgMng> pictures;
};

TEST_F(SceneFadeChoiceTest, KindsParametersAndDurations) {
    struct Value {
        std::string key;  // under page_setting/scene_fade/
        std::string text;
        bool isLong;
    };
    auto S = [](std::string key, std::string text) { return Value{std::move(key), std::move(text), false}; };
    auto L = [](std::string key, int32_t v) { return Value{std::move(key), std::to_string(v), true}; };
    const struct {
        const char* effect;
        uint32_t flags;
        std::vector<Value> values;
        const char* expected;
    } cases[] = {
        // The default durations by change flags, full at "high", halved otherwise.
        {"high", 0x02, {}, "plain e4 1200"},
        {"", 0x01, {}, "plain e4 600"},
        {"high", 0x04, {S("type", "panel")}, "panel p0 600"},
        {"normal", 0x04, {S("type", "panel")}, "panel p0 300"},
        {"high", 0x08, {S("type", "panel"), S("param/type", "3")}, "panel p3 1000"},
        {"", 0x08, {S("type", "panel")}, "panel p0 500"},
        {"", 0x0F, {L("time", 1), S("type", "cross")}, "plain e1 0"},
        {"", 0x0F, {L("time", 1)}, "plain e4 700"},  // outside the four kinds: 0 becomes 700
        {"", 0x02, {L("time", 900), S("type", "wipe")}, "plain e4 450"},
        {"", 0x02, {L("time", -5)}, "plain e4 600"},  // held to 0: the default
        // "none": every change at once, whatever the kind.
        {"none", 0x02, {S("type", "rotate"), L("time", 3000)}, "plain e4 0"},
        {"none", 0x02, {L("nonwait", 1)}, "plain e4 0 go"},
        // Cross fades: rule map first, then the rule picture, then the plain fade.
        {"high", 0x02, {S("type", "cross"), S("param/trans", "2")}, "plain e2 1200"},
        {"high", 0x02, {S("type", "cross"), S("param/file", "rule.amap"), S("param/range", "-16")}, "map e1 s16 inv 1200"},
        {"high", 0x02, {S("type", "cross"), S("param/file", "rule.amap"), S("param/range", "0")}, "map e1 s1 1200"},
        {"high", 0x02, {S("type", "cross"), S("param/file", "rule.amap"), S("param/range", "300")}, "map e1 s255 1200"},
        {"high", 0x02, {S("type", "cross"), S("param/file", "rule.amap"), S("param/range", "-2147483648")},
         "map e1 s255 inv 1200"},
        {"high", 0x02, {S("type", "cross"), S("param/file", "rule.png"), S("param/trans", " 3")}, "picture e3 s32 1200"},
        {"high", 0x02, {S("type", "cross"), S("param/file", "gone.png")}, "plain e4 1200"},
        {"high", 0x02, {S("type", "cross"), S("param/file", "rule.amap"), L("param/range", -16)}, "map e1 s32 1200"},
        // Shade-off: mode by the first letter, flash by "true" in any case.
        {"high", 0x02, {S("type", "shadeoff")}, "shadeoff m0 1200"},
        {"high", 0x02, {S("type", "shadeoff"), S("param/type", "Rev")}, "shadeoff m1 1200"},
        {"high", 0x02, {S("type", "shadeoff"), S("param/type", "b")}, "shadeoff m2 1200"},
        {"high", 0x02, {S("type", "shadeoff"), S("param/type", "x"), S("param/flush", "TRUE")}, "shadeoff m2 flush 1200"},
        {"high", 0x02, {S("type", "shadeoff"), S("param/flush", "yes")}, "shadeoff m0 1200"},
        // Rotation: flag letters, the reverse letter, the turn.
        {"high", 0x02, {S("type", "rotate")}, "rotate 0x11 0.5 1200"},
        {"high", 0x02, {S("type", "rotate"), S("param/zoom", "big"), S("param/rotate", "p")}, "rotate 0x32 0.5 1200"},
        {"high", 0x02, {S("type", "rotate"), S("param/zoom", "b"), S("param/rotate", "P"), S("param/reverce", "true")},
         "rotate 0x36 0.5 1200"},
        {"high", 0x02, {S("type", "rotate"), S("param/zoom", ""), S("param/round", "90")}, "rotate 0x01 0.25 1200"},
        {"high", 0x02, {S("type", "rotate"), S("param/round", "")}, "rotate 0x11 0.5 1200"},
        {"high", 0x02, {S("type", "rotate"), S("param/round", " -45.0"), L("param/zoom", 0)}, "rotate 0x11 -0.125 1200"},
        {"high", 0x02, {S("type", "rotate"), L("nonwait", 1)}, "rotate 0x11 0.5 1200 go"},
    };
    for (const auto& c : cases) {
        ref_ptr<IKCDBNode> page = KestCreateCDBNode();
        ref_ptr<IKCDBNode> global = KestCreateCDBNode();
        global->GetString("config/screen/screen_effect")->Set(c.effect);
        for (const Value& v : c.values) {
            const std::string key = "page_setting/scene_fade/" + v.key;
            if (v.isLong) {
                page->GetLong(key.c_str())->Set(std::stoi(v.text));
            } else {
                page->GetString(key.c_str())->Set(v.text.c_str());
            }
        }
        const KestSceneFadeChoice choice = KestChooseSceneFade(page.get(), c.flags, global.get());
        EXPECT_EQ(Summary(choice), c.expected) << c.expected;
        EXPECT_TRUE(KestMakeSceneFade(choice)) << c.expected;
    }
    // The missing rule file named once; the "time" -5 held with its line.
    std::vector<std::string> lines = LogLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "KestScDirector: not found: pic/gone.png"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "KestScDirector: scene fade time -5 ms held to 0 ms"), 1);
    EXPECT_TRUE(kp::headless::MessageBoxes().empty()) << "a missing rule shows no box";
}

// Only a map file loads as a map. A rule picture is the fallback tried next, not a damaged map:
// the log names only a file that begins as a map and is damaged.
TEST_F(SceneFadeChoiceTest, AlphaMapsLoadOnlyFromMapFiles) {
    kest_test::WriteFile(dir / "pic/cut.amap", std::string("AMAP") + std::string(16, '\0'));
    const struct {
        const char* path;
        bool loads;
        const char* logged;  // the line the log gains ("": none)
    } cases[] = {
        {"pic/rule.amap", true, ""},
        {"pic/rule.png", false, ""},
        {"pic/cut.amap", false, "AlphaMap: refused a damaged file: "},
        {"pic/none.amap", false, ""},
        {"../rule.amap", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string before = kest_test::ReadFile(dir / "log_system.txt");
        EXPECT_EQ(static_cast<bool>(KestLoadAlphaMap(c.path)), c.loads);
        const std::string gained = kest_test::ReadFile(dir / "log_system.txt").substr(before.size());
        if (*c.logged == '\0') {
            EXPECT_EQ(gained, "");
        } else {
            EXPECT_EQ(gained.rfind(c.logged, 0), 0u) << gained;
        }
    }
}

// The display of the test frame: its root job and a real scene fader.
class FaderDisplay : public app_test::FakeDisplay {
public:
    explicit FaderDisplay(KestRootJob* root) : root_(root), fader_(new KestSceneFader(this)) {}
    KestRootJob* GetRootJob() override { return root_; }
    IKSceneFader* GetSceneFader() override { return fader_.get(); }

private:
    KestRootJob* root_;
    ref_ptr<KestSceneFader> fader_;
};

class SceneFadeRunTest : public DirectorTest {
protected:
    void SetUp() override {
        DirectorTest::SetUp();
        if (HasFatalFailure()) return;
        display = ref_ptr<FaderDisplay>(new FaderDisplay(root.get()));
        KestRegisterInstance(IID_KestDisplayInstance, static_cast<IKDisplay*>(display.get()));
        director->Init(player.get());
        player->global->GetString("config/screen/screen_effect")->Set("high");
    }
    void TearDown() override {
        DirectorTest::TearDown();
        KestRegisterInstance(IID_KestDisplayInstance, nullptr);
        display.release();
    }
    // Frames and ms that SceneFade ran after a freeze, and whether the fader still runs.
    std::string Run(const char* type, int32_t nonwait) {
        ref_ptr<IKCDBNode> page = KestCreateCDBNode();
        page->GetString("page_setting/scene_fade/type")->Set(type);
        page->GetLong("page_setting/scene_fade/time")->Set(300);
        page->GetLong("page_setting/scene_fade/nonwait")->Set(nonwait);
        KestFreezeScreen();
        const int32_t frames = app->frames;
        const int32_t start = counter->GetTime();
        director->SceneFade(page.get(), 0x02);
        IKSceneFader* fader = KestGetSceneFader();
        std::string out = std::to_string(app->frames - frames) + " frames" +
                          (fader->IsRunning() ? " running" : " done");
        const int32_t ms = counter->GetTime() - start;
        while (fader->IsRunning()) KestRunFrame();
        return out + (ms >= 300 ? " waited" : "");
    }
    ref_ptr<FaderDisplay> display;
};

TEST_F(SceneFadeRunTest, WaitingAgainstGoingOn) {
    EXPECT_EQ(Run("cross", 1), "2 frames running");
    EXPECT_EQ(Run("shadeoff", 1), "5 frames running");  // three more frames after the start
    for (const char* type : {"rotate", "shadeoff", "panel"}) {
        const std::string waited = Run(type, 0);
        EXPECT_EQ(waited.substr(waited.find(' ')), " frames done waited") << type;
    }
}

}  // namespace
