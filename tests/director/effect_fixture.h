// The director's page effects under test: the director fixture plus a recording sound-effect
// manager published as the program's one, whose sounds play until stopped; the test player's
// continual-effect entries kept as the scenario player keeps them.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "audio/se_mng.h"
#include "core/frame_wait.h"
#include "core/interface_mng.h"
#include "core/report.h"
#include "platform/path.h"
#include "support/support.h"
#include "tests/director/director_fixture.h"

namespace director_test {

class FakeSeMng : public KestUnknown<IKSeMng> {
public:
    HRESULT Init(IKPcmDevice*) override { return 0; }
    HRESULT Term() override { return 0; }
    HRESULT GetDevice(IKPcmDevice**) override { return E_FAIL; }
    HRESULT Register(int32_t, const char*, int32_t) override { return 0; }
    HRESULT Update() override { return 0; }
    // A name listed in `missing` fails as a file that does not open.
    HRESULT PlayFile(const char* name, bool loop, int32_t* id) override {
        played.push_back(std::string(name) + (loop ? " loop" : ""));
        if (missing.count(name) != 0) {
            *id = -1;
            return E_FAIL;
        }
        *id = nextId++;
        volumes[*id] = 0;
        playing[*id] = true;
        return 0;
    }
    HRESULT Play(int32_t, bool, int32_t* id) override {
        *id = -1;
        return E_FAIL;
    }
    HRESULT Stop(int32_t id) override {
        playing[id] = false;
        stopped.push_back(id);
        return 0;
    }
    bool IsPlaying(int32_t id) override { return playing.count(id) != 0 && playing[id]; }
    HRESULT StopKey(int32_t) override { return 0; }
    bool IsKeyPlaying(int32_t) override { return false; }
    HRESULT StopAll() override { return 0; }
    HRESULT SetEnabled(bool) override { return 0; }
    HRESULT SetVolume(int32_t) override { return 0; }
    HRESULT SetDefaultVolume(int32_t) override { return 0; }
    bool IsEnabled() override { return true; }
    int32_t GetVolume() override { return 0; }
    int32_t GetDefaultVolume() override { return 0; }
    HRESULT SetSoundVolume(int32_t id, int32_t volume) override {
        if (id >= 0) volumes[id] = volume;
        return 0;
    }
    int32_t GetSoundVolume(int32_t id) override { return volumes.count(id) != 0 ? volumes[id] : 0; }

    int32_t nextId = 1;
    std::vector<std::string> played;
    std::vector<int32_t> stopped;
    std::map<int32_t, int32_t> volumes;
    std::map<int32_t, bool> playing;
    std::set<std::string> missing;
};

// A player whose continual-effect calls work on its page as the scenario player's do.
class EffectPlayer : public TestPlayer {
public:
    HRESULT SetContinualEffect(const char* name, IKCDBNode* effect) override {
        const std::string path = std::string("effect/continual/") + name;
        page->DeleteNode(path.c_str());
        page->CreateNode(path.c_str())->CopyFrom(effect);
        return 0;
    }
    HRESULT RemoveContinualEffect(const char* name) override {
        page->DeleteNode((std::string("effect/continual/") + name).c_str());
        return 0;
    }
    bool IsProcessingRequest() override { return processing; }
    HRESULT ClearPendingRequest() override {
        pending.clear();
        return 0;
    }
    bool processing = false;
};

class EffectTest : public DirectorTest {
public:
    // The game folder is the test's own: "log_system.txt" is written there.
    void SetUp() override {
        kp::SetGameDir(dir.str());
        DirectorTest::SetUp();
        if (HasFatalFailure()) return;
        se = ref_ptr<FakeSeMng>(new FakeSeMng());
        KestRegisterInstance(IID_KestSeMngInstance, static_cast<IKSeMng*>(se.get()));
        effectPlayer = ref_ptr<EffectPlayer>(new EffectPlayer());
        player = effectPlayer;
        director->Init(player.get());
        director->Start();
        KestRunFrame();  // the stage's children join at its next step
        calls.clear();
    }
    void TearDown() override {
        if (director.get() != nullptr && director->IsStarted()) director->Stop();
        KestRegisterInstance(IID_KestSeMngInstance, nullptr);
        DirectorTest::TearDown();
        se.release();
        KestSystemLog().Close();
        kp::SetGameDir("");
    }
    std::string SystemLog() { return kest_test::ReadFile(dir / "log_system.txt"); }

    // An effect line node as the player builds it from a tag.
    static ref_ptr<IKCDBNode> Line(const std::string& command, const std::map<std::string, std::string>& params) {
        ref_ptr<IKCDBNode> line = KestCreateCDBNode();
        line->GetString("command")->Set(command.c_str());
        IKCDBNode* node = line->CreateNode("param");
        for (const auto& [key, value] : params) node->GetString(key.c_str())->Set(value.c_str());
        line->GetLong("sys/lifetime")->Set(0);
        return line;
    }

    // The next page as the player starts it: the entries one page older, the lines gone.
    void NextPage() {
        player->page->DeleteNode("effect/line");
        if (IKCDBNode* entries = player->page->FindNode("effect/continual")) {
            KestCDBNodeEnum* position = entries->BeginNodeEnum();
            while (IKCDBNode* entry = entries->NextNode(position)) {
                IKCDBDataLong* lifetime = entry->GetLong("sys/lifetime");
                lifetime->Set(lifetime->Get() + 1);
            }
            entries->EndEnum(position);
        }
    }
    // Runs one page's effect step with these lines.
    void RunPage(const std::vector<ref_ptr<IKCDBNode>>& lines) {
        for (size_t k = 0; k < lines.size(); ++k) {
            player->page->CreateNode(("effect/line/" + std::to_string(k)).c_str())->CopyFrom(lines[k].get());
        }
        director->RunContinualEffects(player->page.get());
    }
    void Frames(int32_t n) {
        for (int32_t i = 0; i < n; ++i) KestRunFrame();
    }
    int32_t CtrlId(const char* entry) {
        IKCDBDataLong* value = player->page->FindLong((std::string("effect/continual/") + entry + "/usr/ctrl_id").c_str());
        return value != nullptr ? value->Get() : -99;
    }

    kest_test::TempDir dir;
    ref_ptr<FakeSeMng> se;
    ref_ptr<EffectPlayer> effectPlayer;
};

}  // namespace director_test
