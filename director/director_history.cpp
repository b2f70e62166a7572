// KestScDirector::ShowHistory: the engine's backlog screen run modally. The stage is frozen
// under the screen (a sprite effector in the screen keeps the picture), the screen fades in
// over 700 ms, optionally the stage behind it shows the planes of the selected page (screen
// replay, its stands in a stand manager of the screen's own while the page's stands wait
// hidden), and on close the stage is rebuilt from the current page and both windows return.
#include <string>

#include "core/app.h"
#include "core/frame_wait.h"
#include "core/guids.h"
#include "core/interface_mng.h"
#include "core/root_job.h"
#include "core/singleton.h"
#include "data/cdb.h"
#include "director/history_text_job.h"
#include "director/kest_sc_director.h"
#include "director/replay_stands.h"
#include "director/stand_mng.h"
#include "render/fade_wait.h"
#include "render/scene_fader.h"
#include "render/sf_cross_fade.h"
#include "render/sprite_effector.h"
#include "scenario/sc_player.h"
#include "scenario/sc_settings.h"

namespace {

void RunFrames(int32_t n) {
    for (int32_t i = 0; i < n; ++i) KestRunFrame();
}

void StartFader() {
    if (IKSceneFader* fader = KestGetSceneFader()) fader->Start();
}

bool FaderRunning() {
    IKSceneFader* fader = KestGetSceneFader();
    return fader != nullptr && fader->IsRunning();
}

void ShowWindow(KestSprite* window, bool show) {
    if (window == nullptr) return;
    window->SetVisible(show);
    if (show) window->SetAlpha(255);
}

}  // namespace

HRESULT KestScDirector::ShowHistory(IKCDBNode* history, int32_t) {
    // An empty backlog has no entry 0 to select: nothing opens.
    if (history == nullptr) return 0;
    IKCDBDataLong* max = history->FindLong("info/max");
    if (max == nullptr || max->Get() <= 0) return 0;

    ref_ptr<KestScTextWindow> text(GetTextWindow());
    ref_ptr<KestScMenuWindow> menu(GetMenuWindow());
    KestRootJob* root = KestIfSingleton<KestRootJob>::Get(IID_KestRootJobInstance);
    if (root == nullptr) return 0;

    KestRunFrame();
    StartFader();
    RunFrames(2);
    ShowWindow(text.get(), false);
    ShowWindow(menu.get(), false);

    ref_ptr<HisotryTextJob> job(new HisotryTextJob(player_.get(), history));
    ref_ptr<KestSpriteEffector> effector;
    // The replayed pages' stands stand in a manager of their own over the page's hidden ones.
    KestReplayStands stands(this);
    try {
        root->AddChild(job.get(), 900);
        KestFadeAndWait(new SfCrossFade(4), 700);
        // Above the scene fader (10000), which the replay below uses for the stage.
        root->AddChild(job.get(), 10001);

        ref_ptr<IUnknown> made;
        if (SUCCEEDED(KestCreateInstance(CLSID_KestSpriteEffector, made)) && made) {
            effector = ref_ptr<KestSpriteEffector>(static_cast<KestSpriteEffector*>(made.get()));
            job->AddChild(effector.get(), 5);
            effector->SetActive(true);
            effector->SetFrozen(true);
        }
        const auto freeze = [&effector](bool frozen) {
            if (KestSpriteEffector* e = effector.get()) e->SetFrozen(frozen);
        };

        IKScPlayer* player = player_.get();
        IKCDBNode* global = player != nullptr ? player->GetGlobalNode() : nullptr;
        if (KestScSettingWord(global, "config/history/screen_replay") != "enable") {
            while (!job->IsFinished()) {
                if (FAILED(KestRunFrame())) break;
            }
            KestRunFrame();
        } else {
            stands.Begin();
            stands.HidePage();
            int32_t shownIndex = -1;
            ref_ptr<IKCDBNode> shown;
            for (;;) {
                const int32_t selected = job->GetSelected();
                if (job->GetSettleCounter().GetTime() > 0 && selected != shownIndex) {
                    IKCDBNode* entry = history->FindNode(("history/" + std::to_string(selected)).c_str());
                    if (entry != nullptr && (!shown || DiffPlanes(entry, shown.get()) != 0)) {
                        freeze(false);
                        RunFrames(2);
                        StartFader();
                        KestRunFrame();
                        if (KestStandMng* mine = stands.Own()) {
                            mine->ResetMoveMode();
                            mine->SetMoveMode("history");
                        }
                        BuildPlanes(entry);
                        if (KestStandMng* mine = stands.Own()) mine->LayoutStands();
                        KestRunFrame();
                        ref_ptr<SfCrossFade> fade(new SfCrossFade(4));
                        KestRunFrame();
                        if (IKSceneFader* fader = KestGetSceneFader()) fader->SetFader(fade.get(), 500);
                        KestRunFrame();
                        while (FaderRunning()) {
                            if (job->IsFinished()) {
                                KestSkipFade();
                                KestRunFrame();
                                freeze(true);
                                RunFrames(2);
                                break;
                            }
                            if (FAILED(KestRunFrame())) break;
                        }
                        freeze(true);
                        KestRunFrame();
                    }
                    if (entry != nullptr) shown = ref_ptr<IKCDBNode>(entry);
                    shownIndex = selected;
                }
                if (job->IsFinished()) break;
                if (FAILED(KestRunFrame())) break;
            }
            KestRunFrame();
        }

        if (KestSpriteEffector* e = effector.get()) {
            e->SetFrozen(false);
            e->SetActive(false);
        }
        root->AddChild(job.get(), 900);
        RunFrames(2);
        StartFader();
        KestRunFrame();
        job->RemoveFromParent();
    } catch (const KestAppQuitException&) {
        // The run ends: the screen leaves the tree with the stage.
        job->RemoveFromParent();
        stands.End();
        throw;
    }

    if (player_.get() != nullptr) BuildPlanes(player_->GetPageNode());
    stands.End();
    // Both windows come back, also one that was hidden before the screen opened.
    ShowWindow(text.get(), true);
    ShowWindow(menu.get(), true);
    KestFadeAndWait(new SfCrossFade(4), 500);
    return 0;
}
