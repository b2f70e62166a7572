// KestScDirector::PlayPage: one page of the scenario from the previous page's stage to this
// page's, the text handed to the text window, and the wait until a click, auto play, skipping
// or a request ends the page.
#include <string>

#include "core/frame_wait.h"
#include "core/guids.h"
#include "core/input.h"
#include "core/page_text.h"
#include "core/report.h"
#include "core/root_job.h"
#include "core/singleton.h"
#include "data/cdb.h"
#include "director/kest_sc_director.h"
#include "director/page_cell_log.h"
#include "platform/text.h"
#include "render/fade_wait.h"
#include "render/scene_fader.h"
#include "render/sf_cross_fade.h"
#include "scenario/sc_player.h"
#include "scenario/sc_settings.h"

namespace {

// Plays one page in three stages: it prepares the page data, moves the stage from the previous
// page to this one, then starts music, voice and text and loops frame by frame until something
// ends the page. The transition depends on skipping, the page's scene_fade settings and whether
// any plane differs. The loop shares breakWait_, waitTime_ and pageCounter_ with the rest of the
// director. Every way out of the loop passes through the same closing steps, which finish fades,
// moves and text so that the next page starts from a settled stage.
constexpr uint32_t kActionAdvance = 0x10000010;
constexpr uint32_t kActionMessageSkip = 0x10000012;
constexpr uint32_t kActionSkipToMenu = 0x10000018;

// A missing fader counts as not running, so a page without one can still become idle.
bool FaderRunning() {
    IKSceneFader* fader = KestGetSceneFader();
    return fader != nullptr && fader->IsRunning();
}

KestRootJob* RootJob() { return KestIfSingleton<KestRootJob>::Get(IID_KestRootJobInstance); }

}  // namespace

namespace {

// Cuts one text of the page to `limit`; true when something was cut.
bool CutPageValue(IKCDBNode* page, const char* path, size_t limit) {
    IKCDBDataString* value = page != nullptr ? page->FindString(path) : nullptr;
    if (value == nullptr) return false;
    std::string text = value->Get();
    // KestCutText shortens the local copy, and the page is written only when something was really
    // cut.
    if (!KestCutText(text, limit)) return false;
    value->Set(text.c_str());
    return true;
}

}  // namespace

bool KestCutPlayedPageText(IKScPlayer* player, IKCDBNode* page) {
    const bool text = CutPageValue(page, "text/text", KEST_PAGE_TEXT_LIMIT);
    if (text && player != nullptr) player->Log(KestPageTextCutMessage().c_str());
    const bool name = CutPageValue(page, "text/name", KEST_LABEL_TEXT_LIMIT);
    // Both names are cut before they are combined below; calling this inside the || would skip
    // true_name whenever name was cut. One log line covers both.
    const bool trueName = CutPageValue(page, "text/true_name", KEST_LABEL_TEXT_LIMIT);
    if ((name || trueName) && player != nullptr) player->Log(KestLabelCutMessage("名前").c_str());
    return text || name || trueName;
}

KEST_SC_SEQ_RESULT KestScDirector::PlayPage() {
    IKScPlayer* player = player_.get();
    if (player == nullptr) return KEST_SC_SEQ_CONTINUE;
    KestStandMng* stands = standMng_.get();
    // Before the page is counted: the holds were given on an earlier page, so the page's own
    // moving st_move replaces one as it would have in the play that was saved.
    PutBackSavedHolds(player->GetPageNode());
    if (stands != nullptr) stands->ResetMoveMode();

    IKCDBNode* page = player->GetPageNode();
    KestLogPageCellLosses(player, page);
    ReadPageFlow(page);
    RunContinualEffects(page);
    // RunContinualEffects ran in between, so the page is fetched and its flow read again instead
    // of relying on what was taken before it.
    page = player->GetPageNode();
    IKCDBNode* prev = player->GetPrevPageNode();
    ReadPageFlow(page);

    // A text past the page bound is cut in the page itself, so that the window, the history
    // and a save made here all hold the same cut text.
    KestCutPlayedPageText(player, page);
    // Copied after the cut, so the window and the auto wait use the shortened text. Empty text
    // means no history entry and a page that ends as soon as the stage is idle.
    std::string text = page->GetString("text/text")->Get();
    if (!text.empty()) player->AddHistoryPage(page, pageBreak_);
    const bool hide = page->GetLong("page_setting/window/hide")->Get() != 0;
    bool raised = false;
    {
        IKCDBData* nonwait = page->GetData("page_setting/scene_fade/nonwait");
        // A missing value or one of another type is replaced by 1 in the page itself; an explicit
        // 0 is kept and selects the other fade branch below.
        if (nonwait == nullptr || nonwait->GetType() != KEST_CDB_LONG) {
            page->DeleteData("page_setting/scene_fade/nonwait");
            page->GetLong("page_setting/scene_fade/nonwait")->Set(1);
        }
    }
    if (stands != nullptr) stands->CheckStandCounts(prev, page);

    // The text window: without one its steps are skipped (logged once) and the page still ends
    // by click, skip or time.
    KestScTextWindow* window = TextWindowOrLog();
    KestSprite* stage = rootSprite_.get();
    KestRootJob* root = RootJob();

    // Fast skipping applies the new planes and window state with no fade time.
    if (skipAllowed_ && player->GetSkipMode() >= 2) {
        UpdatePlanes(page, prev, 0);
        FadeTextWindow(hide, 0);
        if (stands != nullptr) {
            stands->LayoutStands();
            stands->FinishMoves(2);
        }
    } else if (page->GetLong("page_setting/scene_fade/dynamic")->Get() != 0) {
        UpdatePlanes(page, prev, 700);
        FadeTextWindow(hide, 700);
    } else {
        // Must be taken before UpdatePlanes brings the stage to the new page; 0 means no plane
        // differs.
        const uint32_t flags = DiffPlanes(page, prev);
        const bool nonwait = page->GetLong("page_setting/scene_fade/nonwait")->Get() != 0;
        if (flags != 0 && nonwait) {
            // Here the window changes first on the live stage, and only then is the picture frozen
            // for the scene fade.
            FadeTextWindow(hide, 700);
            KestTrace().Print(kp::Lit("ウインドウのオーダーを一時的に引き上げる"));
            // Above the scene fader (order 10000) while the scene fades.
            if (window != nullptr && root != nullptr) {
                raised = true;
                // This takes the window off the stage, so raised records that it has to go back to
                // order 100 later.
                root->AddChild(window, 10001);
            }
            KestRunFrame();
            // The frozen picture covers the stage while the planes are exchanged; without it the
            // change would show before the fade.
            KestFreezeScreen();
            KestRunFrame();
            UpdatePlanes(page, prev, 0);
            KestRunFrame();
            SceneFade(page, flags);
            ZoomPlanes(page, prev);
        } else if (flags != 0) {
            KestFreezeScreen();
            KestRunFrame();
            UpdatePlanes(page, prev, 0);
            // The window switches under the frozen picture, so its change becomes part of the
            // scene fade. The stands are placed and their moves finished before the fade for the
            // same reason.
            FadeTextWindow(hide, 0);
            if (stands != nullptr) {
                stands->LayoutStands();
                stands->FinishMoves(3);
            }
            KestRunFrame();
            SceneFade(page, flags);
            ZoomPlanes(page, prev);
        } else {
            KestFreezeScreen();
            UpdatePlanes(page, prev, 0);
            // A fade of length 0 lets go of the frozen picture without a visible transition.
            KestFadeAndWait(new SfCrossFade(4), 0);
        }
        if (stands != nullptr) stands->LayoutStands();
        KestRunFrame();
    }

    PlayPageMusic(page, prev);
    const int32_t skipLevel = GetSkipLevel();
    const std::string voice = page->GetString("text/voice")->Get();
    // At level 2 a page with a page break still speaks and one without does not; at level 3
    // neither does. These are the levels at which the loop below skips the page.
    if ((pageBreak_ || skipLevel < 2) && skipLevel < 3 && !voice.empty() && voiceMng_.get() != nullptr) {
        voiceMng_->Load(voice.c_str(), page->GetString("text/true_name")->Get(),
                        page->GetLong("page_setting/voice_setting/volume")->Get());
        voiceMng_->Play();
    }
    // Time for the auto wait starts here, after the transition, so a long scene fade does not use
    // it up.
    pageCounter_.Reset(0, 0);

    if (!text.empty()) {
        // Text brings the window back even if the page's hide setting has just hidden it.
        FadeTextWindow(false, 700);
        if (window != nullptr) {
            window->SetName(page->GetString("text/name")->Get(), page->GetString("text/true_name")->Get());
            window->SetText(text.c_str());
            window->SetState("text_effect");
            IKCDBNode* global = player->GetGlobalNode();
            if (skipAllowed_ && KestScSettingWord(global, "config/screen/text_speed") == "high") window->RequestFinish(3);
        }
        if (autoWait_) waitTime_ = CalcAutoWait(text.c_str());
    }

    KEST_SC_SEQ_RESULT result = KEST_SC_SEQ_CONTINUE;
    for (;;) {
        // Cleared before the frame, so only a break raised during this turn ends the page.
        breakWait_ = false;
        KestRunFrame();
        const bool idle = !IsAnyLayerFading() && !FaderRunning();
        if (skipAllowed_ && player->GetSkipMode() >= 1) {
            if (window != nullptr) window->RequestFinish(3);
            if (stands != nullptr) stands->FinishMoves(1);
        }
        // A page without text takes no clicks or requests here; it just waits for the fades.
        if (text.empty()) {
            if (idle) break;
            continue;
        }
        // While the text is still appearing, requests, clicks and the time limit below are not
        // reached.
        if (window != nullptr && window->IsBusy()) {
            if (GetSkipLevel() >= 1) {
                window->RequestFinish(3);
                if (stands != nullptr) stands->FinishMoves(1);
            }
            continue;
        }
        if (acceptInput_) {
            // The window is put back in order before the request runs, since a handler may open a
            // screen of its own that a window at 10001 could cover.
            if (player->GetPendingRequest() != nullptr) {
                if (window != nullptr) window->SetWaitCursor(false);
                if (raised) {
                    if (stage != nullptr && window != nullptr) stage->AddChild(window, 100);
                    raised = false;
                }
                // Zero makes the auto play check below restart the counter and compute a fresh
                // wait, so time spent in the request does not count.
                waitTime_ = 0;
            }
            const KEST_SC_SEQ_RESULT r = player->ProcessRequest();
            IKCDBNode* settings = player->GetSettingsNode();
            IKCDBDataLong* autoPlay = settings != nullptr ? settings->FindLong("avg/auto_play/state") : nullptr;
            // Also catches auto play being switched on while the page waits; if it is off,
            // waitTime_ stays 0 and the page has no time limit.
            if (waitTime_ == 0 && autoPlay != nullptr && autoPlay->Get() == 1) {
                pageCounter_.Reset(0, 0);
                waitTime_ = CalcAutoWait(text.c_str());
            }
            if (r == KEST_SC_SEQ_END) {
                result = KEST_SC_SEQ_END;
                break;
            }
            if (window != nullptr) window->SetWaitCursor(true);
            if (breakWait_) break;
            IKInput* input = KestIfSingleton<IKInput>::Get(IID_KestInputInstance);
            // While a sprite holds the focus, the keys belong to it and do not advance the page.
            if ((root == nullptr || root->GetFocusSprite() == nullptr) && input != nullptr) {
                if ((input->GetState(kActionAdvance) & 1) != 0 || (input->GetState(kActionMessageSkip) & 1) != 0 ||
                    (input->GetState(kActionSkipToMenu) & 1) != 0) {
                    break;
                }
            }
        }
        const int32_t level = GetSkipLevel();
        // Level 2 runs through pages without a break but stops at a page break, which needs level
        // 3.
        if (level >= (pageBreak_ ? 3 : 2)) break;
        // Needed besides the check above, which is not reached while acceptInput_ is false.
        if (breakWait_) break;
        if (waitTime_ == 0) continue;
        // Voice and fades hold back the timed end but the counter runs on: with a wait of 3000 and
        // a voice lasting until 5000, the page ends right after the voice.
        if ((voiceMng_.get() != nullptr && voiceMng_->IsPlaying()) || !idle) continue;
        if (static_cast<uint32_t>(pageCounter_.GetTime()) > static_cast<uint32_t>(waitTime_)) break;
    }

    if (window != nullptr) window->SetWaitCursor(false);
    // A click or skip can leave the loop in the middle of a scene fade, which is ended here before
    // text and stands are settled.
    if (IKSceneFader* fader = KestGetSceneFader(); fader != nullptr && fader->IsRunning()) {
        KestRunFrame();
        fader->End();
        KestRunFrame();
    }
    if (window != nullptr) window->RequestFinish(3);
    if (stands != nullptr) stands->FinishMoves(1);
    FinishLayerFades();
    KestRunFrame();
    if (voiceMng_.get() != nullptr) voiceMng_->Stop(300);
    if (musicMng_.get() != nullptr) musicMng_->Finish();
    // Without a page break the text stays in the window for the following page.
    if (pageBreak_ && window != nullptr) window->ClearText();
    // If no request brought the raised window down during the loop, it returns to its stage order
    // here.
    if (raised && stage != nullptr && window != nullptr) stage->AddChild(window, 100);
    KestRunFrame();
    return result;
}
