// The scene fader driven the way its users drive it (one frame, Start, one frame, rebuild, one
// frame, SetFader, frames while IsRunning), with a transition plug-in that records its calls:
// the phases frame by frame, the clock, when the effector leaves, and what is redrawn.
#include <gtest/gtest.h>

#include <string>

#include "effector_fixture.h"
#include "render/display.h"
#include "render/kest_scene_fader.h"

namespace effector_test {
namespace {


// A display that only hands out a root job (or none).
class RootOnlyDisplay : public KestUnknown<IKDisplay> {
public:
    explicit RootOnlyDisplay(KestRootJob* root) : root_(root) {}
    HRESULT Init(IKWindow*, int32_t, int32_t, int32_t, bool, int32_t, int32_t, int32_t, int32_t) override { return S_OK; }
    HRESULT ApplyMode() override { return S_OK; }
    HRESULT SetMode(int32_t, int32_t, int32_t, bool) override { return S_OK; }
    HRESULT SetScreenSize(int32_t, int32_t, int32_t) override { return S_OK; }
    HRESULT SetViewRect(const RECT*) override { return S_OK; }
    HRESULT GetViewRect(RECT*) override { return S_OK; }
    HRESULT GetMode(int32_t*, int32_t*, int32_t*, bool*) override { return S_OK; }
    HRESULT GetCurrentMode(int32_t*, int32_t*, int32_t*) override { return S_OK; }
    HRESULT Invalidate(const RECT*) override { return S_OK; }
    IKWindow* GetWindow() override { return nullptr; }
    HRESULT CaptureScreen(IKBg*) override { return E_FAIL; }
    HRESULT Render(bool) override { return S_OK; }
    KestRootJob* GetRootJob() override { return root_; }
    IKDrawTarget* GetDrawTarget() override { return nullptr; }
    IKSceneFader* GetSceneFader() override { return nullptr; }

private:
    KestRootJob* root_;
};

inline int destroyedFaders = 0;

// A transition plug-in that records its calls as "fader:<call>".
class RecordingFader : public KestUnknown<IKFaderPlugin> {
public:
    explicit RecordingFader(uint32_t flags) : flags_(flags) {}
    ~RecordingFader() override { ++destroyedFaders; }
    uint32_t GetFlags() override { return flags_; }
    HRESULT BeginFrom(int32_t ms, IKBg* from) override {
        log.push_back("fader:beginFrom:" + std::to_string(ms) + (from ? "" : ":null"));
        return S_OK;
    }
    HRESULT BeginFromTo(int32_t ms, IKBg* from, IKBg* to) override {
        log.push_back("fader:beginFromTo:" + std::to_string(ms) + (from && to ? "" : ":null"));
        return S_OK;
    }
    HRESULT Step(int32_t ms, int32_t elapsed, IKBg*) override {
        log.push_back("fader:step:" + std::to_string(ms) + ":" + std::to_string(elapsed));
        return S_OK;
    }
    HRESULT End() override {
        log.push_back("fader:end");
        return S_OK;
    }
    HRESULT Draw(IKBg*, const RECT* clip, IKBg*) override {
        log.push_back("fader:draw:" + RectText(*clip));
        return S_OK;
    }

private:
    uint32_t flags_;
};

class SceneFaderTest : public SceneFrameTest {
protected:
    void SetUp() override {
        SceneFrameTest::SetUp();
        if (HasFatalFailure()) return;
        destroyedFaders = 0;
        display = ref_ptr<IKDisplay>(new RootOnlyDisplay(root.get()));
        fader = ref_ptr<KestSceneFader>(new KestSceneFader(display.get()));
    }
    void TearDown() override {
        fader.release();
        SceneFrameTest::TearDown();
        display.release();
    }

    // One 16 ms frame, summed up: the transition's calls, whether the scene layer drew, and
    // whether the fader still runs afterwards.
    std::string Step() {
        log.clear();
        Frame(16);
        std::string out;
        for (const std::string& line : Logged("fader:")) out += line.substr(6) + " ";
        out += Logged("draw:scene:").empty() ? "| -" : "| scene";
        out += fader->IsRunning() ? " | running" : " | gone";
        return out;
    }

    // Freeze, rebuild (the mover goes back), hand over the transition.
    void FreezeRebuildAndFade(IKFaderPlugin* transition, int32_t ms) {
        fader->Start();
        mover->SetPosition(160, 64, 0);  // a change the frame of the freeze still shows
        frames.push_back(Step());
        mover->SetPosition(96, 64, 0);
        frames.push_back(Step());
        fader->SetFader(transition, ms);
    }

    ref_ptr<IKDisplay> display;
    ref_ptr<KestSceneFader> fader;
    std::vector<std::string> frames;
};

TEST_F(SceneFaderTest, TransitionRunsThroughItsPhasesFrameByFrame) {
    FreezeRebuildAndFade(new RecordingFader(0x3001), 100);
    while (fader->IsRunning()) frames.push_back(Step());
    const std::string all = "draw:0,0,800,600 ";
    const Strings expected{
        "| scene | running",                                  // 1: drawn once more, snapshot taken
        "| - | running",                                      // 2: frozen, rebuilt unseen
        "beginFrom:100 | - | running",                        // 3: clock restarted, no step
        "step:100:16 | scene | running",                      // 4: the new scene is drawn
        "beginFromTo:100 step:100:0 " + all + "| - | running",  // 5: clock restarted again
        "step:100:0 " + all + "| - | running",                // 6: and once more
        "step:100:16 " + all + "| - | running",
        "step:100:32 " + all + "| - | running",
        "step:100:48 " + all + "| - | running",
        "step:100:64 " + all + "| - | running",
        "step:100:80 " + all + "| - | running",
        "step:100:96 " + all + "| - | running",
        "step:100:100 " + all + "| - | running",  // the last step is still drawn
        "end | - | gone",                        // the effector leaves at the next frame
    };
    EXPECT_EQ(frames, expected);
    EXPECT_EQ(destroyedFaders, 0);  // held until replaced or the plug-in goes
    fader.release();
    EXPECT_EQ(destroyedFaders, 1);
}

TEST_F(SceneFaderTest, SnapshotIsTakenFromTheLastFrameBeforeTheFreezeAndShownUntilTheFaderDraws) {
    fader->Start();
    mover->SetPosition(160, 64, 0);
    Step();
    EfSceneFaderPlugin* plugin = fader->GetPlugin();
    ASSERT_NE(plugin, nullptr);
    ASSERT_NE(plugin->GetSnapshot(), nullptr);
    EXPECT_EQ(plugin->GetPrepareCount(), 1);
    KestSpriteEffector* effector = fader->GetEffector();
    EXPECT_TRUE(effector->IsActive());
    EXPECT_TRUE(effector->IsFrozen());
    EXPECT_EQ(effector->GetPlugin(), plugin);
    EXPECT_EQ(effector->GetOrder(), EfSceneFaderPlugin::kEffectorOrder);
    EXPECT_EQ(root->GetCurrentDrawTarget(), effector->GetRenderTarget());
    // The layer shows the snapshot: a mark in it lands in the render target on a full redraw.
    Step();
    plugin->GetSnapshot()->GetRowTable()[5][5] = 0xFF123456;
    effector->GetRenderTarget()->GetDirtyRects()->AddRect(nullptr);
    Step();
    EXPECT_EQ(effector->GetRenderTarget()->GetPicture()->GetRowTable()[5][5], 0xFF123456u);
    // Without a fader it stays.
    for (int i = 0; i < 5; ++i) Step();
    EXPECT_TRUE(fader->IsRunning());
}

TEST_F(SceneFaderTest, CrossFadeFlagsRedrawOnlyTheRebuiltRegions) {
    struct Case {
        uint32_t flags;
        Strings draws;
    };
    const Case cases[] = {
        {0xE001, {"fader:draw:96,64,144,96", "fader:draw:160,64,208,96"}},
        {0x3001, {"fader:draw:0,0,800,600"}},
    };
    for (const Case& c : cases) {
        FreezeRebuildAndFade(new RecordingFader(c.flags), 1000);
        for (int i = 0; i < 3; ++i) Step();
        for (int i = 0; i < 3; ++i) {
            Step();
            EXPECT_EQ(Logged("fader:draw:"), c.draws) << std::hex << c.flags;
        }
        fader->End();
        Step();
        EXPECT_FALSE(fader->IsRunning());
    }
}

TEST_F(SceneFaderTest, ZeroDurationLeavesBeforeTheFaderDraws) {
    FreezeRebuildAndFade(new RecordingFader(0x3001), 0);
    while (fader->IsRunning()) frames.push_back(Step());
    const Strings expected{
        "| scene | running",
        "| - | running",
        "beginFrom:0 | - | running",
        "step:0:0 | scene | running",
        "end | - | gone",
    };
    EXPECT_EQ(frames, expected);
}

TEST_F(SceneFaderTest, StartedRunningAndEnd) {
    EXPECT_FALSE(fader->IsStarted());
    EXPECT_FALSE(fader->IsRunning());
    EXPECT_EQ(fader->End(), S_OK);  // nothing held

    fader->Start();
    EXPECT_TRUE(fader->IsStarted());
    EXPECT_TRUE(fader->IsRunning());  // the add sets the parent at once
    Step();
    ref_ptr<KestSpriteEffector> held(fader->GetEffector());  // so a new one cannot take its address
    KestSpriteEffector* first = held.get();
    fader->SetFader(new RecordingFader(0x3001), 1000);
    EXPECT_FALSE(fader->IsStarted());

    // A Start while the transition is on screen changes nothing, the started flag included.
    fader->Start();
    EXPECT_FALSE(fader->IsStarted());
    EXPECT_EQ(fader->GetEffector(), first);
    for (int i = 0; i < 4; ++i) Step();

    // End: the effector leaves at the next frame step and the transition ends through Detach.
    log.clear();
    fader->End();
    EXPECT_TRUE(fader->IsRunning());
    EXPECT_TRUE(Logged("fader:end").empty());
    EXPECT_EQ(Step(), "end | - | gone");

    // SetFader without a transition on screen still clears the started flag; the next Start
    // makes a new effector.
    fader->Start();
    EXPECT_NE(fader->GetEffector(), first);
    EXPECT_TRUE(fader->IsStarted());
    fader->SetFader(nullptr, 0);
    EXPECT_FALSE(fader->IsStarted());
}

TEST_F(SceneFaderTest, FaderNobodyTookIsDestroyed) {
    // Without Start: nobody takes it, so it goes at once.
    fader->SetFader(new RecordingFader(0xE001), 100);
    EXPECT_EQ(destroyedFaders, 1);
    // A caller that holds its own reference keeps it.
    ref_ptr<IKFaderPlugin> mine(new RecordingFader(0xE001));
    fader->SetFader(mine.get(), 100);
    EXPECT_EQ(destroyedFaders, 1);
    mine.release();
    EXPECT_EQ(destroyedFaders, 2);

    // Without a root job nothing starts and nothing is held.
    ref_ptr<IKDisplay> bare(new RootOnlyDisplay(nullptr));
    ref_ptr<KestSceneFader> idle(new KestSceneFader(bare.get()));
    idle->Start();
    EXPECT_FALSE(idle->IsStarted());
    EXPECT_FALSE(idle->IsRunning());
    idle->SetFader(new RecordingFader(0xE001), 100);
    EXPECT_EQ(destroyedFaders, 3);
}

TEST_F(SceneFaderTest, PluginWithoutAFrameTakesNoSnapshotAndDrawsNothing) {
    ref_ptr<KestSpriteEffector> effector(new KestSpriteEffector());
    ref_ptr<EfSceneFaderPlugin> plugin(new EfSceneFaderPlugin());
    EXPECT_EQ(plugin->GetFlags(), 0xE001u);
    plugin->Attach(effector.get());
    EXPECT_TRUE(effector->IsActive());
    EXPECT_TRUE(effector->IsFrozen());
    plugin->Prepare(nullptr, nullptr);
    EXPECT_EQ(plugin->GetSnapshot(), nullptr);
    ref_ptr<IKDrawTarget> target = MakeTarget(32, 32);
    target->GetPicture()->Fill(0xFF0000FF, nullptr);
    const RECT clip{0, 0, 32, 32};
    plugin->Draw(target->GetPicture(), &clip, nullptr);
    EXPECT_EQ(target->GetPicture()->GetRowTable()[3][3], 0xFF0000FFu);
    plugin->Detach();
    EXPECT_FALSE(effector->IsActive());
    EXPECT_FALSE(effector->IsFrozen());
}

}  // namespace
}  // namespace effector_test
