// AvgDirector::ShowHistory: the game's history mode run modally in place of the engine's
// backlog screen. The stage is frozen and veiled in grey, the history screen fades in over
// 700 ms and sits above the scene fader; a sprite effector under it keeps the stage's picture
// while nothing changes, and with screen replay on each newly shown entry rebuilds the stage
// behind the veil with a 300 ms cross fade, its stands in a stand manager of the mode's own.
// On close the current page's stage, both windows and the page's stands come back with a
// 500 ms cross fade.
#include <string>

#include "core/app.h"
#include "core/frame_wait.h"
#include "core/guids.h"
#include "core/interface_mng.h"
#include "core/root_job.h"
#include "core/singleton.h"
#include "director/replay_stands.h"
#include "game/avg_director.h"
#include "game/history_mode.h"
#include "render/bg_mng.h"
#include "render/fade_wait.h"
#include "render/scene_fader.h"
#include "render/sf_cross_fade.h"
#include "render/sprite_effector.h"
#include "scenario/sc_settings.h"
#include "sprite/sprite_bg.h"

namespace {

constexpr int32_t kOpenFadeMs = 700;
constexpr int32_t kPageFadeMs = 300;
constexpr int32_t kCloseFadeMs = 500;
// Root orders: the veil and the screen over the stage (the text window's 100), then the
// screen above the scene fader (10000), so that the page fades happen under it.
constexpr int32_t kVeilOrder = 890;
constexpr int32_t kScreenOrder = 900;
constexpr int32_t kScreenTopOrder = 10001;

void RunFrames(int32_t n) {
    for (int32_t i = 0; i < n; ++i) KestRunFrame();
}

void SetActive(IKScPlayer* player, int32_t value) {
    IKCDBNode* local = player != nullptr ? player->GetLocalNode() : nullptr;
    if (local != nullptr) local->GetLong("/system/history/active")->Set(value);
}

bool ReplayOn(IKScPlayer* player) {
    IKCDBNode* global = player != nullptr ? player->GetGlobalNode() : nullptr;
    return KestScSettingWord(global, "config/history/screen_replay") == "enable";
}

int32_t LineOf(IKCDBNode* page) {
    IKCDBDataLong* value = page != nullptr ? page->FindLong("exec_ptr/lineno") : nullptr;
    return value != nullptr ? value->Get() : 0;
}

void ShowWindow(KestSprite* window, bool show) {
    if (window != nullptr) window->SetVisible(show);
}

}  // namespace

ref_ptr<KestSpriteEffector> AvgAttachHistoryEffector(HistoyScreenJob* job) {
    ref_ptr<KestSpriteEffector> effector;
    if (FAILED(KestCreateInstance(CLSID_KestSpriteEffector, effector)) || effector.get() == nullptr) return effector;
    job->AddChild(effector.get(), 5);
    effector->SetActive(true);
    effector->SetFrozen(true);
    return effector;
}

void AvgReplayHistoryPage(AvgDirector* director, IKCDBNode* page, KestStandMng* stands, KestSpriteEffector* effector,
                          HistoyScreenJob* job) {
    const auto freezeEffector = [effector](bool frozen) {
        if (effector != nullptr) effector->SetFrozen(frozen);
    };
    // The live stage for two frames, so that the fader's snapshot is the stage itself.
    freezeEffector(false);
    RunFrames(2);
    KestFreezeScreen();
    director->BuildPlanes(page);
    if (stands != nullptr) stands->LayoutStands();
    KestRunFrame();
    IKSceneFader* fader = KestGetSceneFader();
    {
        ref_ptr<SfCrossFade> fade(new SfCrossFade(4));
        if (fader != nullptr) fader->SetFader(fade.get(), kPageFadeMs);
    }
    KestRunFrame();
    while (fader != nullptr && fader->IsRunning()) {
        KestRunFrame();
        if (job != nullptr && job->IsEnded()) {
            // Closing cuts the page's fade short.
            KestRunFrame();
            fader->End();
            RunFrames(2);
            freezeEffector(true);
            RunFrames(2);
            break;
        }
    }
    freezeEffector(true);
    KestRunFrame();
}

HRESULT AvgDirector::ShowHistory(IKCDBNode* history, int32_t) {
    IKScPlayer* player = GetPlayer();
    KestRootJob* root = KestIfSingleton<KestRootJob>::Get(IID_KestRootJobInstance);
    if (root == nullptr) return 0;

    SetActive(player, 1);
    KestFreezeScreen();
    KestRunFrame();
    ref_ptr<KestScTextWindow> text(GetTextWindow());
    ref_ptr<KestScMenuWindow> menu(GetMenuWindow());
    ShowWindow(text.get(), false);
    ShowWindow(menu.get(), false);

    ref_ptr<HistoyScreenJob> job(new HistoyScreenJob(player, history, this));
    root->AddChild(job.get(), kScreenOrder);
    ref_ptr<KestSpriteBg> veil = KestCreateSpriteBg();
    {
        ref_ptr<IKBg> grey = KestLoadBg("pic/parts/frame/his_gray.pgx", 5);
        veil->SetBgCell(grey.get());
    }
    root->AddChild(veil.get(), kVeilOrder);

    // The replayed pages' stands stand in a manager of the mode's own over the page's hidden ones.
    KestReplayStands stands(this);
    ref_ptr<KestSpriteEffector> effector;
    try {
        KestFadeAndWait(new SfCrossFade(4), kOpenFadeMs);
        root->AddChild(job.get(), kScreenTopOrder);

        effector = AvgAttachHistoryEffector(job.get());

        stands.Begin();

        const bool replay = ReplayOn(player);
        ref_ptr<IKCDBNode> last(job->GetCurrentPage());
        bool first = true;
        if (replay) {
            KestFreezeScreen();
            stands.HidePage();
        }
        for (;;) {
            IKCDBNode* page = job->GetCurrentPage();
            if (replay && page != nullptr) {
                if (KestStandMng* mine = stands.Own()) {
                    mine->ResetMoveMode();
                    mine->SetMoveMode("history");
                }
                // Two entries of one script line whose planes agree show the same stage.
                const bool same = !first && last.get() != nullptr && LineOf(last.get()) == LineOf(page) &&
                                  DiffPlanes(page, last.get()) == 0;
                if (!same) {
                    first = false;
                    AvgReplayHistoryPage(this, page, stands.Own(), effector.get(), job.get());
                }
                last = ref_ptr<IKCDBNode>(page);
            }
            if (job->IsEnded()) break;
            KestRunFrame();
        }

        KestRunFrame();
        if (KestSpriteEffector* e = effector.get()) {
            e->SetFrozen(false);
            e->SetActive(false);
        }
        root->AddChild(job.get(), kScreenOrder);
        RunFrames(2);
        KestFreezeScreen();
    } catch (...) {
        // The application quits inside the mode: the stage is left as the page had it.
        job->RemoveFromParent();
        veil->RemoveFromParent();
        stands.End();
        ShowWindow(text.get(), true);
        ShowWindow(menu.get(), true);
        SetActive(player, 0);
        throw;
    }

    job->RemoveFromParent();
    veil->RemoveFromParent();
    if (player != nullptr) BuildPlanes(player->GetPageNode());
    ShowWindow(text.get(), true);
    ShowWindow(menu.get(), true);
    stands.End();
    KestFadeAndWait(new SfCrossFade(4), kCloseFadeMs);
    SetActive(player, 0);
    AvgHistoryEvent("close");
    return 0;
}
