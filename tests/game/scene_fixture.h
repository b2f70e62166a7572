// The game director's scenes and screen commands on the headless virtual clock: the director
// test frame with an application whose frames last a chosen number of milliseconds, the game's
// director (its stage layers only, no windows) over a recording player, the picture manager
// with the loader module on a fixture folder of small pictures, and a music manager whose
// position, levels and play state the test scripts.
#pragma once
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "audio/pcm_sound.h"
#include "core/interface_mng.h"
#include "core/report.h"
#include "support/support.h"
#include "game/avg_director.h"
#include "platform/path.h"
#include "platform/timer.h"
#include "render/bg_mng.h"
#include "tests/director/director_fixture.h"
#include "tools/common/demo_picture.h"
#include "tools/common/recording_music.h"

namespace scene_test {

// The player whose request switch is recorded: "requests 0" / "requests 1".
class RecordingPlayer : public director_test::TestPlayer {
public:
    HRESULT EnableRequests(bool enabled) override {
        director_test::calls.push_back(std::string("requests ") + (enabled ? "1" : "0"));
        return KestScenario::EnableRequests(enabled);
    }
};

// The game's director with the engine's stage layers and no windows; background sprites are
// recorded and made plain.
class SceneDirector : public AvgDirector {
public:
    SceneDirector() : AvgDirector(false) {}
    HRESULT CreateDefaultLayers() override { return KestScDirector::CreateDefaultLayers(); }
    HRESULT RemoveDefaultLayers() override { return KestScDirector::RemoveDefaultLayers(); }
    ref_ptr<KestSprite> CreateBgSprite(int32_t number, int32_t defocus) override {
        director_test::calls.push_back("bg " + std::to_string(number) + " " + std::to_string(defocus));
        return director_test::TestDirector::Made(800, 600);
    }
};

// Music with a scripted play state: while playing, the position moves with the frames; Stop
// ends the track at once (its record then reads zero, as with no current track).
class ScriptedMusic : public KestRecordingMusic {
public:
    HRESULT Stop(int32_t fadeOut) override {
        playing = false;
        position = 0;
        return KestRecordingMusic::Stop(fadeOut);
    }
    HRESULT PlayFile(const char* name, bool loop, int32_t fadeIn, int32_t fadeOut, int32_t start) override {
        playing = length > 0;
        position = 0;
        return KestRecordingMusic::PlayFile(name, loop, fadeIn, fadeOut, start);
    }
    HRESULT GetPlayInfo(KestPcmPlayInfo* info) override {
        if (info == nullptr) return 1;
        if (!playing) return 1;
        info->position = position;
        info->channels = 2;
        for (int32_t c = 0; c < 2; ++c) {
            info->mean10[c] = level[0] + c;
            info->mean100[c] = level[1] + c;
            info->peak10[c] = level[2] + c;
            info->peak100[c] = level[3] + c;
        }
        return 0;
    }
    // Advances a playing track by ms; it ends at its length.
    void Advance(int32_t ms) {
        if (!playing) return;
        position += ms;
        if (position >= length) {
            playing = false;
            position = 0;
        }
    }
    int32_t level[4] = {0, 0, 0, 0};  // channel 0 of each measure; channel 1 reads one more
};

class SceneTest : public director_test::DirectorTest {
public:
    // Each frame lasts the front of `steps` (then `step`) ms. The hook runs after the frame's
    // job pass and gets the engine time the scene read in the pass that ran the frame.
    class StepApp : public KestAppBase {
    public:
        explicit StepApp(SceneTest* test) : test_(test) {}
        HRESULT Step() override {
            ++frames;
            int32_t ms = step;
            if (!steps.empty()) {
                ms = steps.front();
                steps.pop_front();
            }
            const int32_t read = test_->Now();
            tickBefore = kp::GetTickCount();
            if (test_->music.get() != nullptr) test_->music->Advance(ms);
            test_->Frame(static_cast<uint32_t>(ms));
            if (onFrame) onFrame(read);
            return KestAppBase::Step();
        }
        int32_t frames = 0;
        uint32_t tickBefore = 0;  // the platform's tick count the frame's pass saw
        int32_t step = 16;
        std::deque<int32_t> steps;
        std::function<void(int32_t)> onFrame;

    private:
        SceneTest* test_;
    };

    void SetUp() override {
        kp::SetGameDir(dir.str());
        KestSystemLog().Close();
        DirectorTest::SetUp();
        if (HasFatalFailure()) return;
        KestRegisterCurrentApp(nullptr);
        stepApp = ref_ptr<StepApp>(new StepApp(this));
        KestRegisterCurrentApp(stepApp.get());
        kp::SetGameDir(KEST_GAME_BUILD_DIR);
        ASSERT_EQ(KestGetInterfaceMng()->LoadModule("module/loader.dll"), S_OK);
        kp::SetGameDir(dir.str());
        ASSERT_EQ(KestCreateInstance<IKBgMng>(CLSID_KestBgMng, pictures), S_OK);
        KestRegisterInstance(IID_KestBgMngInstance, pictures.get());
        // Small stand-ins of the scenes' pictures (the wide pan picture keeps its width).
        for (const char* name : {"pic/ev/ev1005a_long.pgx", "pic/ev/ev1007a_long.pgx", "pic/ev/ev1007a_bg.pgx",
                                 "pic/bg/w.pgx", "pic/ov/10111_base.pgx", "pic/ov/10111_l1.pgx",
                                 "pic/ov/10111_l2.pgx", "pic/ov/10111_p1.pgx", "pic/ov/10111_p2.pgx"}) {
            PutPicture(name, KestDemoPicture(8, 8, 0xFFFFFFFF));
        }
        PutPicture("pic/bg/bg5060b.pgx", KestDemoPicture(1200, 2, 0xFF808080));
        music = ref_ptr<ScriptedMusic>(new ScriptedMusic());
        music->Publish();
        recording = ref_ptr<RecordingPlayer>(new RecordingPlayer());
        scenes = ref_ptr<SceneDirector>(new SceneDirector());
        scenes->Init(recording.get());
        scenes->Start();
        calls().clear();
    }
    void TearDown() override {
        if (scenes.get() != nullptr) {
            scenes->Stop();
            scenes->Term();
        }
        scenes.release();
        recording.release();
        if (root.get() != nullptr) root->RemoveAllChildren();
        if (music.get() != nullptr) music->Withdraw();
        music.release();
        KestRegisterInstance(IID_KestBgMngInstance, nullptr);
        pictures.release();
        KestRegisterCurrentApp(nullptr);
        stepApp.release();
        DirectorTest::TearDown();
        kp::SetGameDir("");
    }

    static std::vector<std::string>& calls() { return director_test::calls; }

    // The command word with its parameters through the director's ExecCommand.
    KEST_SC_SEQ_RESULT Exec(const std::string& word, const std::vector<std::string>& params = {}) {
        ref_ptr<IKCDBNode> command = KestCreateCDBNode();
        command->GetString("sequence/command")->Set(word.c_str());
        IKCDBDataStringArray* array = command->GetStringArray("sequence/param");
        for (size_t i = 0; i < params.size(); ++i) array->SetAt(params[i].c_str(), static_cast<int32_t>(i));
        return scenes->ExecCommand(command.get());
    }

    // Writes the picture as "<name>" under the folder.
    void PutPicture(const std::string& name, const KestDemoPicture& picture) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(picture.Encode(bytes)) << name;
        std::filesystem::create_directories((dir / name).parent_path());
        kest_test::WriteFile(dir / name, std::string(bytes.begin(), bytes.end()));
    }

    // The root job's child at the order (the first one), null when none.
    KestSprite* AtOrder(int32_t order) {
        for (KestJob* job : Children(root.get())) {
            if (job->GetOrder() == order) return static_cast<KestSprite*>(job);
        }
        return nullptr;
    }

    // The engine time the scene's counters read now.
    int32_t Now() { return counter->GetTime(); }

    kest_test::TempDir dir;
    ref_ptr<StepApp> stepApp;
    ref_ptr<IKBgMng> pictures;
    ref_ptr<ScriptedMusic> music;
    ref_ptr<RecordingPlayer> recording;
    ref_ptr<SceneDirector> scenes;
};

}  // namespace scene_test
