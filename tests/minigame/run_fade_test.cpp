// The whole-screen transitions of AvgRunMinigame per mode, and of free play, through a
// recording scene fader and a recording music manager that stand between the game and the
// real ones: each freeze and transition (its kind and duration, and what the root job holds at
// that moment) and each music play and stop, in order with the game's own event lines.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/ease_value.h"
#include "audio/music_mng.h"
#include "minigame/free_play.h"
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

// Passes every call on to the game's music manager and writes the plays and stops to the
// journal.
class RecordingMusic : public KestUnknown<IKMusicMng> {
public:
    RecordingMusic(IKMusicMng* real, std::function<void(const std::string&)> note) : real_(real), note_(std::move(note)) {}
    HRESULT Init(IKPcmDevice* device) override { return real_->Init(device); }
    HRESULT Term() override { return real_->Term(); }
    HRESULT GetDevice(IKPcmDevice** out) override { return real_->GetDevice(out); }
    HRESULT SetTrackFile(int32_t track, const char* name) override { return real_->SetTrackFile(track, name); }
    HRESULT PlayTrack(int32_t track, bool loop, int32_t in, int32_t out, int32_t start) override {
        return real_->PlayTrack(track, loop, in, out, start);
    }
    HRESULT PlayStream(IKStream* stream, bool loop, int32_t in, int32_t out, int32_t start) override {
        return real_->PlayStream(stream, loop, in, out, start);
    }
    HRESULT PlayFile(const char* name, bool loop, int32_t in, int32_t out, int32_t start) override {
        note_(std::string("music play ") + name + (loop ? " loop" : ""));
        return real_->PlayFile(name, loop, in, out, start);
    }
    HRESULT Stop(int32_t fadeOutMs) override {
        note_("music stop " + std::to_string(fadeOutMs));
        return real_->Stop(fadeOutMs);
    }
    bool IsPlaying() override { return real_->IsPlaying(); }
    HRESULT SetEnabled(bool enabled) override { return real_->SetEnabled(enabled); }
    HRESULT SetVolume(int32_t volume) override { return real_->SetVolume(volume); }
    HRESULT SetSubVolume(int32_t volume) override { return real_->SetSubVolume(volume); }
    bool IsEnabled() override { return real_->IsEnabled(); }
    int32_t GetVolume() override { return real_->GetVolume(); }
    int32_t GetSubVolume() override { return real_->GetSubVolume(); }
    HRESULT Update() override { return real_->Update(); }
    int32_t GetPosition() override { return real_->GetPosition(); }
    HRESULT GetPlayInfo(KestPcmPlayInfo* info) override { return real_->GetPlayInfo(info); }
    int32_t GetLength() override { return real_->GetLength(); }

private:
    ref_ptr<IKMusicMng> real_;
    std::function<void(const std::string&)> note_;
};

// Puts `stand` in the place of the service that KestIfSingleton<T> hands out, until destroyed.
template <class T>
class StandIn {
public:
    StandIn(const GUID& id, T* stand) {
        KestIfSingleton<T>::Get(id);
        auto& slot = KestIfSingleton<T>::Static();
        if (slot.get() == nullptr) return;
        saved_ = slot->instance;
        slot->instance.reset(static_cast<IUnknown*>(stand));
    }
    ~StandIn() {
        auto& slot = KestIfSingleton<T>::Static();
        if (slot.get() != nullptr && saved_.get() != nullptr) slot->instance = saved_;
    }

private:
    ref_ptr<IUnknown> saved_;
};

class MinigameFades : public MinigameRun {
protected:
    void SetUp() override {
        MinigameRun::SetUp();
        if (HasFatalFailure()) return;
        IKDisplay* display = KestIfSingleton<IKDisplay>::Get(IID_KestDisplayInstance);
        IKMusicMng* music = KestIfSingleton<IKMusicMng>::Get(IID_KestMusicMngInstance);
        ASSERT_NE(display, nullptr);
        ASSERT_NE(display->GetSceneFader(), nullptr);
        ASSERT_NE(music, nullptr);
        // Freezes and transitions are noted with what the root job holds at that moment.
        auto note = [this](const std::string& line) {
            events.push_back(line.rfind("music", 0) == 0 ? line : line + " over " + RootLayout(root));
        };
        ref_ptr<IKSceneFader> fader(new RecordingFader(display->GetSceneFader(), note));
        displayStandIn_.emplace(IID_KestDisplayInstance, new FaderDisplay(display, fader.get()));
        musicStandIn_.emplace(IID_KestMusicMngInstance, new RecordingMusic(music, note));
    }
    void TearDown() override {
        musicStandIn_.reset();
        displayStandIn_.reset();
        MinigameRun::TearDown();
    }
    // The journal's freezes, transitions and music calls, and the game's lines that mark its
    // phases (the result, ranking and story lines by their first word).
    std::vector<std::string> Phases() const {
        std::vector<std::string> out;
        for (const std::string& e : events) {
            auto starts = [&](const char* prefix) { return e.rfind(prefix, 0) == 0; };
            if (starts("zb_result") || starts("result") || starts("ranking")) {
                out.push_back(e.substr(0, e.find(' ')));
            } else if (starts("freeze") || starts("fade") || starts("fader end") || starts("music play") || starts("music stop") ||
                       starts("notes") || starts("end missing") || starts("choice")) {
                out.push_back(e);
            }
        }
        return out;
    }

    std::optional<StandIn<IKDisplay>> displayStandIn_;
    std::optional<StandIn<IKMusicMng>> musicStandIn_;
};

TEST_F(MinigameFades, EachModeFadesInItsSetUpAndOutItsEmptiedScreen) {
    // The key reader alone under the first freeze; the fade-in over everything but the notes;
    // the music after the notes; the result behind a freeze (modes 0 and 1 also behind a
    // cross-fade of 0 ms); the music's 1000 ms fade-out, then the emptied screen, where only
    // the key reader and the cut-in wait for the caller's next frame, faded in over 1000 ms
    // and frozen for the caller. Mode 0's numbers are in its last frozen picture, the ranking
    // rows are not in free play's.
    const std::string staff = "0 keys|19 picture|20 picture|23 gate x6|25 staff";
    const std::string play = "0 keys|19 picture|20 picture|20 dancer|23 gate x6|24 combo|24 score|30 digits";
    const std::vector<std::string> closing = {"music stop 1000", "fade cross 4 1000 over 0 keys|400 cutin",
                                              "freeze over 0 keys|400 cutin"};
    const struct {
        int mode;
        bool option;
        int song;
        std::vector<std::string> phases;
    } cases[] = {
        {0, true, kFixtureSong,
         {"freeze over 0 keys", "fade shading 0 3000 over 0 keys|19 picture|20 picture|20 skip|23 gate x6|25 staff|400 cutin",
          "notes 2", "music play music/fx.wav", "freeze over " + staff + "|100 picture|400 cutin", "result",
          "fade cross 4 0 over " + staff + "|100 picture|400 cutin", "freeze over " + staff + "|100 picture|101 numbers|400 cutin"}},
        {0, false, kFixtureSong,
         {"freeze over 0 keys", "fade shading 0 3000 over " + staff + "|400 cutin", "notes 2", "music play music/fx.wav",
          "freeze over " + staff + "|100 picture|400 cutin", "result", "fade cross 4 0 over " + staff + "|100 picture|400 cutin",
          "freeze over " + staff + "|100 picture|101 numbers|400 cutin"}},
        {1, true, kFixtureSong,
         {"freeze over 0 keys", "fade cross 4 700 over " + play + "|400 cutin", "notes 2", "music play music/fx.wav",
          "freeze over " + play + "|100 picture|400 cutin", "result", "fade cross 4 0 over " + play + "|100 picture|400 cutin",
          "ranking", "freeze over " + play + "|100 picture|400 cutin"}},
        {2, true, kFixtureSong,
         {"freeze over 0 keys", "fade cross 4 700 over " + play + "|400 cutin", "notes 2", "music play music/fx.wav", "zb_result",
          "freeze over " + play + "|100 picture|400 cutin"}},
        // A missing song: the fade-in only; nothing fades out.
        {2, true, 999, {"freeze over 0 keys", "fade cross 4 700 over " + play + "|400 cutin", "end missing song 999"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " option " + std::to_string(c.option) + " song " + std::to_string(c.song));
        events.clear();
        PressesFrom(0, 40000);
        AvgRunMinigame(c.mode, c.song, c.mode == 0 ? 5132 : 5131, true, c.option, 0);
        std::vector<std::string> expected = c.phases;
        if (c.song == kFixtureSong) expected.insert(expected.end(), closing.begin(), closing.end());
        EXPECT_EQ(Phases(), expected);
        // The last freeze is the caller's to end: the screen stays as it was left.
        EXPECT_EQ(KestGetSceneFader()->IsStarted(), c.song == kFixtureSong);
        KestSkipFade();
    }
}

TEST_F(MinigameFades, FreePlayFadesTheMenuMusicOutAndRestartsItAfterTheGame) {
    IKCDBNode* table = player->GetTableNode();
    for (int n : {101, 120, kFixtureSong, kNoNotesSong}) table->DeleteNode(("music/" + std::to_string(n)).c_str());
    Song(100, "fx.wav", "fx", "A");
    // The first visit chooses song 100's hard button, the second the close button.
    app->hook = [&] {
        const size_t rows = Starting("rows").size();
        if (rows == 0 || rows <= Starting("choice").size()) return;
        std::vector<PatternButton*> buttons = RootChildren<PatternButton>(root);
        ASSERT_EQ(buttons.size(), 3u);
        buttons[rows == 1 ? 1 : 2]->SetOn(true);
    };
    PressesFrom(0, 60000);
    AvgRunFreePlay();
    app->hook = nullptr;
    // Each visit: built under a freeze, faded in over 1000 ms; after the choice the music
    // fades out over 1000 ms and the emptied screen fades in over 1000 ms. Between the visits
    // the game, then the menu music again, looped.
    const std::string menu = "10 picture|20 row|20 button x3";
    const std::string play = "0 keys|19 picture|20 picture|20 dancer|23 gate x6|24 combo|24 score|30 digits";
    EXPECT_EQ(Phases(), (std::vector<std::string>{
                            "freeze over ", "fade cross 4 1000 over " + menu, "choice 100", "music stop 1000", "freeze over " + menu,
                            "fade cross 4 1000 over ",
                            // the game
                            "freeze over 0 keys", "fade cross 4 700 over " + play + "|400 cutin", "notes 2",
                            "music play music/fx.wav", "freeze over " + play + "|100 picture|400 cutin", "result",
                            "fade cross 4 0 over " + play + "|100 picture|400 cutin", "ranking",
                            "freeze over " + play + "|100 picture|400 cutin", "music stop 1000",
                            "fade cross 4 1000 over 0 keys|400 cutin", "freeze over 0 keys|400 cutin",
                            // the menu again
                            "music play music/dravin_song_short_offvocal.wav loop", "freeze over ",
                            "fade cross 4 1000 over " + menu, "choice 0", "music stop 1000", "freeze over " + menu,
                            "fade cross 4 1000 over "}));
    EXPECT_EQ(Starting("choice"), (std::vector<std::string>{"choice 100", "choice 0"}));
}

}  // namespace
