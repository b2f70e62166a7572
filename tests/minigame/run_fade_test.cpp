// The whole-screen transitions of AvgRunMinigame, per mode, through a recording scene fader
// that stands between the game and the display's own fader: each freeze, each transition
// with its kind and duration (and what the root job holds when it is handed over), in order
// with the game's own event lines.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/ease_value.h"
#include "minigame/minigame.h"
#include "render/display.h"
#include "render/scene_fader.h"
#include "render/sf_cross_fade.h"
#include "render/sf_shading_off_fade.h"
#include "tests/minigame/run_fixture.h"

using namespace minigame_run_test;

namespace {

// The kind of a transition: "shading <mode>", "cross <easing>" (the easing read back from the
// levels it steps to), or "other".
std::string KindOf(IKFaderPlugin* plugin) {
    if (auto* shading = dynamic_cast<SfShadingOffFade*>(plugin)) return "shading " + std::to_string(shading->GetMode());
    auto* cross = dynamic_cast<SfCrossFade*>(plugin);
    if (cross == nullptr) return "other";
    for (int32_t easing = 0; easing <= 4; ++easing) {
        bool same = true;
        for (int32_t t : {300, 700}) {
            cross->Step(1000, t, nullptr);
            same = same && cross->GetLevel() == static_cast<uint8_t>(KestEaseValue<int>(easing, 1000, t, 255, 0));
        }
        if (same) return "cross " + std::to_string(easing);
    }
    return "cross ?";
}

// Passes every call on to the display's fader and writes freezes, transitions and ends to the
// journal.
class RecordingFader : public KestUnknown<IKSceneFader> {
public:
    RecordingFader(IKSceneFader* real, std::function<void(const std::string&)> note) : real_(real), note_(std::move(note)) {}
    HRESULT Start() override {
        note_("freeze");
        return real_->Start();
    }
    HRESULT SetFader(IKFaderPlugin* plugin, int32_t ms) override {
        note_("fade " + KindOf(plugin) + " " + std::to_string(ms));
        return real_->SetFader(plugin, ms);
    }
    HRESULT End() override {
        note_("fader end");
        return real_->End();
    }
    bool IsStarted() override { return real_->IsStarted(); }
    bool IsRunning() override { return real_->IsRunning(); }

private:
    ref_ptr<IKSceneFader> real_;
    std::function<void(const std::string&)> note_;
};

// The display as the game's services reach it, with the recording fader in front of its own.
class FaderDisplay : public KestUnknown<IKDisplay> {
public:
    FaderDisplay(IKDisplay* real, IKSceneFader* fader) : real_(real), fader_(fader) {}
    HRESULT Init(IKWindow* w, int32_t a, int32_t b, int32_t c, bool f, int32_t d, int32_t e, int32_t g, int32_t t) override {
        return real_->Init(w, a, b, c, f, d, e, g, t);
    }
    HRESULT ApplyMode() override { return real_->ApplyMode(); }
    HRESULT SetMode(int32_t w, int32_t h, int32_t b, bool f) override { return real_->SetMode(w, h, b, f); }
    HRESULT SetScreenSize(int32_t w, int32_t h, int32_t d) override { return real_->SetScreenSize(w, h, d); }
    HRESULT SetViewRect(const RECT* r) override { return real_->SetViewRect(r); }
    HRESULT GetViewRect(RECT* r) override { return real_->GetViewRect(r); }
    HRESULT GetMode(int32_t* w, int32_t* h, int32_t* b, bool* f) override { return real_->GetMode(w, h, b, f); }
    HRESULT GetCurrentMode(int32_t* w, int32_t* h, int32_t* d) override { return real_->GetCurrentMode(w, h, d); }
    HRESULT Invalidate(const RECT* r) override { return real_->Invalidate(r); }
    IKWindow* GetWindow() override { return real_->GetWindow(); }
    HRESULT CaptureScreen(IKBg* out) override { return real_->CaptureScreen(out); }
    HRESULT Render(bool runFrame) override { return real_->Render(runFrame); }
    KestRootJob* GetRootJob() override { return real_->GetRootJob(); }
    IKDrawTarget* GetDrawTarget() override { return real_->GetDrawTarget(); }
    IKSceneFader* GetSceneFader() override { return fader_.get(); }

private:
    ref_ptr<IKDisplay> real_;
    ref_ptr<IKSceneFader> fader_;
};

class MinigameFades : public MinigameRun {
protected:
    void SetUp() override {
        MinigameRun::SetUp();
        if (HasFatalFailure()) return;
        IKDisplay* real = KestIfSingleton<IKDisplay>::Get(IID_KestDisplayInstance);
        ASSERT_NE(real, nullptr);
        ASSERT_NE(real->GetSceneFader(), nullptr);
        auto& slot = KestIfSingleton<IKDisplay>::Static();
        saved_ = slot->instance;
        // The fader's transitions are noted with what the root job holds when each is handed over.
        ref_ptr<IKSceneFader> fader(new RecordingFader(real->GetSceneFader(), [this](const std::string& line) {
            events.push_back(line.rfind("fade ", 0) == 0 ? line + " over " + RootLayout(root) : line);
        }));
        slot->instance.reset(static_cast<IUnknown*>(new FaderDisplay(real, fader.get())));
    }
    void TearDown() override {
        if (auto& slot = KestIfSingleton<IKDisplay>::Static(); slot.get() != nullptr && saved_.get() != nullptr) {
            slot->instance = saved_;
        }
        saved_.release();
        MinigameRun::TearDown();
    }
    // The journal's freezes, transitions and the game's lines that mark its phases.
    std::vector<std::string> Phases() const {
        std::vector<std::string> out;
        for (const std::string& e : events) {
            for (const char* prefix : {"freeze", "fade", "fader end", "notes", "end missing", "zb_result", "result", "ranking"}) {
                if (e.rfind(prefix, 0) == 0) {
                    out.push_back(e.rfind("zb_result", 0) == 0 ? "zb_result" : e.rfind("result", 0) == 0 ? "result" : e.rfind("ranking", 0) == 0 ? "ranking" : e);
                    break;
                }
            }
        }
        return out;
    }

    ref_ptr<IUnknown> saved_;
};

TEST_F(MinigameFades, EachModeFadesInItsSetUpAndOutItsEmptiedScreen) {
    // Set-up under a freeze, the fade-in over everything but the notes; the result behind a
    // freeze (modes 0 and 1 also behind a cross-fade of 0 ms); the emptied screen, where only
    // the key reader and the cut-in wait for the caller's next frame, faded in over 1000 ms and
    // frozen for the caller.
    const std::string emptied = "fade cross 4 1000 over 0 keys|400 cutin";
    const struct {
        int mode;
        bool option;
        int song;
        std::vector<std::string> phases;
    } cases[] = {
        {0, true, kFixtureSong,
         {"freeze", "fade shading 0 3000 over 0 keys|19 picture|20 picture|20 skip|23 gate x6|25 staff|400 cutin", "notes 2",
          "freeze", "result", "fade cross 4 0 over 0 keys|19 picture|20 picture|23 gate x6|25 staff|100 picture|400 cutin",
          "freeze", emptied, "freeze"}},
        {0, false, kFixtureSong,
         {"freeze", "fade shading 0 3000 over 0 keys|19 picture|20 picture|23 gate x6|25 staff|400 cutin", "notes 2", "freeze",
          "result", "fade cross 4 0 over 0 keys|19 picture|20 picture|23 gate x6|25 staff|100 picture|400 cutin", "freeze",
          emptied, "freeze"}},
        {1, true, kFixtureSong,
         {"freeze", "fade cross 4 700 over 0 keys|19 picture|20 picture|20 dancer|23 gate x6|24 combo|24 score|30 digits|400 cutin",
          "notes 2", "freeze", "result",
          "fade cross 4 0 over 0 keys|19 picture|20 picture|20 dancer|23 gate x6|24 combo|24 score|30 digits|100 picture|400 cutin",
          "ranking", "freeze", emptied, "freeze"}},
        {2, true, kFixtureSong,
         {"freeze", "fade cross 4 700 over 0 keys|19 picture|20 picture|20 dancer|23 gate x6|24 combo|24 score|30 digits|400 cutin",
          "notes 2", "zb_result", "freeze", emptied, "freeze"}},
        // A missing song: the fade-in only; nothing fades out.
        {2, true, 999,
         {"freeze", "fade cross 4 700 over 0 keys|19 picture|20 picture|20 dancer|23 gate x6|24 combo|24 score|30 digits|400 cutin",
          "end missing song 999"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " option " + std::to_string(c.option) + " song " + std::to_string(c.song));
        events.clear();
        PressesFrom(0, 40000);
        AvgRunMinigame(c.mode, c.song, c.mode == 0 ? 5132 : 5131, true, c.option, 0);
        EXPECT_EQ(Phases(), c.phases);
        // The last freeze is the caller's to end: the screen stays as it was left.
        IKSceneFader* fader = KestGetSceneFader();
        EXPECT_EQ(fader->IsStarted(), c.song == kFixtureSong);
        KestSkipFade();
    }
}

}  // namespace
