// KestScDirector: construction, start and stop of the stage, Init and Term with the system
// requests, the windows, layer enumeration, the text window's fade and the small shared
// operations.
#include <cmath>
#include <cstdarg>
#include <string>
#include <vector>

#include "core/frame_wait.h"
#include "core/guids.h"
#include "core/report.h"
#include "data/cdb.h"
#include "core/root_job.h"
#include "core/singleton.h"
#include "director/kest_sc_director.h"
#include "scenario/sc_player.h"

// Builds the stage under the root job in Start and takes it off again in Stop, while Init and Term
// connect the director to a player and its voice, music and stand managers. A text window or stand
// manager attached while rootSprite_ is still null is only stored, and Start hangs it on the
// stage. The fade and wait helpers run frames themselves, so control returns to their caller only
// when the fade or the frame is done. GetSkipLevel and RunScriptWaitFrame both read the player's
// skip mode, but only the first applies the director's limit.
KestScDirector::KestScDirector() = default;

// The fields go in the reverse of their order (the members' own order).
KestScDirector::~KestScDirector() = default;

// Start uses rootSprite_ without a null check right after this call, so a sprite must be in place
// when it returns.
void KestScDirector::CreateRootSprite() { rootSprite_ = ref_ptr<KestSprite>(new KestSprite()); }

HRESULT KestScDirector::Start() {
    KestRunFrame();
    CreateRootSprite();
    if (KestRootJob* root = KestIfSingleton<KestRootJob>::Get(IID_KestRootJobInstance)) {
        root->AddChild(rootSprite_.get(), 0);
    }
    hotKeyJob_ = ref_ptr<ManagerJob>(new ManagerJob(this));
    rootSprite_->AddChild(hotKeyJob_.get(), 0);
    // A text window or stand manager attached before the stage existed joins it now.
    if (KestScTextWindow* window = textWindow_.get()) {
        // A window that already has a parent stays where it is. Order 100 lies above the default
        // layers (0, 12 and 15) and below the choice menu's 110.
        if (!window->HasParent()) rootSprite_->AddChild(window, 100);
    }
    if (KestStandMng* stands = standMng_.get()) {
        if (!stands->HasParent()) rootSprite_->AddChild(stands, 0);
    }
    KestRunFrame();
    // Needs the root sprite: SetLayer hangs a new layer on the stage only when rootSprite_ is set,
    // otherwise it merely enters the table.
    CreateDefaultLayers();
    started_ = true;
    return 0;
}

// Undoes Start, but rootSprite_ is only detached and not released, so it stays non-null until the
// next Start replaces it. The player and the managers are left to Term.
HRESULT KestScDirector::Stop() {
    if (ManagerJob* job = hotKeyJob_.get()) job->RemoveFromParent();
    hotKeyJob_.release();
    started_ = false;
    // The effects leave with the stage; records kept past it would hand the next page's
    // entries to objects that are no longer in the tree.
    effects_.clear();
    RemoveDefaultLayers();
    if (KestSprite* root = rootSprite_.get()) root->RemoveFromParent();
    return 0;
}

HRESULT KestScDirector::Init(IKScPlayer* player) {
    player_ = ref_ptr<IKScPlayer>(player);
    voiceMng_ = ref_ptr<KestScVoiceMng>(new KestScVoiceMng(player));
    // The old manager must leave the tree before musicMng_ is overwritten, because afterwards the
    // director has no pointer to detach it with.
    if (KestScMusicMng* old = musicMng_.get()) old->RemoveFromParent();
    musicMng_ = ref_ptr<KestScMusicMng>(new KestScMusicMng());
    if (KestRootJob* root = KestIfSingleton<KestRootJob>::Get(IID_KestRootJobInstance)) {
        root->AddChild(musicMng_.get(), 0);
    }
    ref_ptr<KestStandMng> stands(new KestStandMng());
    SetStandMng(stands.get());
    stands->Reset();
    // Without a player the managers above still exist, but no request handlers are registered.
    if (player == nullptr) return 0;
    using Handler = KEST_SC_SEQ_RESULT (KestScDirector::*)(const char*, const char*, IKScPlayer*);
    struct Request {
        const char* name;
        Handler handler;
    };
    // Bound to the virtual operations, so a derived director's handlers answer.
    const Request requests[] = {
        {"win_hide", &KestScDirector::HandleWinHide},
        {"quit", &KestScDirector::HandleQuit},
        {"skip_to_menu", &KestScDirector::HandleSkipToMenu},
        {"autoplay", &KestScDirector::HandleAutoPlay},
        {"autoplay_begin", &KestScDirector::HandleAutoPlayBegin},
        {"autoplay_end", &KestScDirector::HandleAutoPlayEnd},
        {"history", &KestScDirector::HandleHistory},
        {"mute", &KestScDirector::HandleMute},
    };
    for (const Request& request : requests) {
        ref_ptr<KestScRequestHandler> handler(
            new KestClassCallBackProc_mr3<KestScDirector, KEST_SC_SEQ_RESULT, const char*, const char*, IKScPlayer*>(
                this, request.handler));
        player->RegisterRequest(request.name, handler.get());
    }
    return 0;
}

// Releases player_ last, so it is still set while the managers are being taken down. Layers and
// windows are not touched here.
HRESULT KestScDirector::Term() {
    voiceMng_.release();
    if (KestScMusicMng* music = musicMng_.get()) music->RemoveFromParent();
    musicMng_.release();
    if (KestStandMng* stands = standMng_.get()) {
        stands->Clear();
        stands->RemoveFromParent();
    }
    standMng_.release();
    player_.release();
    return 0;
}

// Null is ignored, so this cannot be used to drop the manager; Term does that.
void KestScDirector::SetStandMng(KestStandMng* manager) {
    if (manager == nullptr) return;
    standMng_ = ref_ptr<KestStandMng>(manager);
    // Before the first Start there is no stage yet: Start adds the manager then.
    if (KestSprite* root = rootSprite_.get()) {
        // Compares with this very root instead of asking for any parent, so a manager hanging
        // elsewhere is added here too, unlike in Start.
        if (manager->GetParent() != root) root->AddChild(manager, 0);
    }
}

HRESULT KestScDirector::SetTextWindow(KestScTextWindow* window) {
    if (window != nullptr) {
        textWindow_ = ref_ptr<KestScTextWindow>(window);
        if (KestSprite* root = rootSprite_.get()) root->AddChild(window, 100);
    } else {
        if (KestScTextWindow* held = textWindow_.get()) held->RemoveFromParent();
        textWindow_.release();
    }
    return 0;
}

// Storing the window does not show it; RunChoiceMenu puts it on the stage for the length of a
// menu. Null detaches the held window before letting it go.
HRESULT KestScDirector::SetMenuWindow(KestScMenuWindow* window) {
    if (window != nullptr) {
        menuWindow_ = ref_ptr<KestScMenuWindow>(window);
    } else {
        if (KestScMenuWindow* held = menuWindow_.get()) held->RemoveFromParent();
        menuWindow_.release();
    }
    return 0;
}

// Callers must check for null. The flag limits the message to the first call that finds no window.
KestScTextWindow* KestScDirector::TextWindowOrLog() {
    KestScTextWindow* window = GetTextWindow();
    if (window == nullptr && !loggedNoWindow_) {
        loggedNoWindow_ = true;
        KestSystemLog().Print("KestScDirector: no text window attached; text-window steps are skipped");
    }
    return window;
}

// The index is a position in layers_, not a stage order, and can shift when layers come or go. The
// returned text belongs to the table's key, so it lasts only as long as that entry.
const char* KestScDirector::GetLayerName(int32_t index) {
    if (index < 0 || index >= GetLayerCount()) return nullptr;
    auto it = layers_.begin();
    std::advance(it, index);
    return it->first.c_str();
}

IKScLayer* KestScDirector::GetLayerAt(int32_t index) {
    if (index < 0 || index >= GetLayerCount()) return nullptr;
    auto it = layers_.begin();
    std::advance(it, index);
    return it->second.get();
}

// Looks at the named table only; stand moves are not part of the answer.
bool KestScDirector::IsAnyLayerFading() {
    for (auto& entry : layers_) {
        if (entry.second.get() != nullptr && entry.second->IsFading()) return true;
    }
    return false;
}

void KestScDirector::FinishLayerFades() {
    for (auto& entry : layers_) {
        if (entry.second.get() != nullptr && entry.second->IsFading()) entry.second->FinishFade();
    }
}

namespace {

// h = 1 - ((c - ms) / ms)^2 in single precision, c being t clamped to 0..ms.
float FadeCurve(int32_t t, int32_t ms) {
    const int32_t c = t < 0 ? 0 : (t > ms ? ms : t);
    // ms cannot be 0 here: both callers return early for t < 0 and t >= ms, which leaves ms at 1
    // or more. For t = 350 of 700, r is -0.5 and the result 0.75.
    const float r = static_cast<float>(c - ms) / static_cast<float>(ms);
    return 1.0f - r * r;
}

}  // namespace

// Falls quickly at first and then slows: at 350 of 700 it gives 255 * 0.25, cut to 63.
uint8_t KestScDirectorFadeOutAlpha(int32_t t, int32_t ms) {
    if (t < 0) return 255;
    if (t >= ms) return 0;
    return static_cast<uint8_t>(static_cast<int32_t>(255.0f * (1.0f - FadeCurve(t, ms))));
}

// At 350 of 700 this gives 255 * 0.75, cut to 191.
uint8_t KestScDirectorFadeInAlpha(int32_t t, int32_t ms) {
    if (t < 0) return 0;
    if (t >= ms) return 255;
    return static_cast<uint8_t>(static_cast<int32_t>(255.0f * FadeCurve(t, ms)));
}

// Blocks until the fade is over. A window already in the wanted state returns at once without a
// frame, and ms of 0 switches it directly.
void KestScDirector::FadeTextWindow(bool hide, int32_t ms) {
    KestScTextWindow* window = TextWindowOrLog();
    if (window == nullptr) return;
    if (hide) {
        if (!window->IsVisible()) return;
        if (ms != 0) {
            KestRunFrame();
            KestTimeCounter counter;
            for (int32_t t = counter.GetTime(); t < ms; t = counter.GetTime()) {
                window->SetVisible(true);
                window->SetAlpha(KestScDirectorFadeOutAlpha(t, ms));
                KestRunFrame();
            }
            // The last turn of the loop may have stopped short of 0, so the end value is set and
            // shown for a frame before the window is hidden.
            window->SetAlpha(0);
            KestRunFrame();
        }
        window->SetVisible(false);
    } else {
        if (window->IsVisible()) return;
        if (ms != 0) {
            KestRunFrame();
            KestTimeCounter counter;
            for (int32_t t = counter.GetTime(); t < ms; t = counter.GetTime()) {
                // The window starts hidden, so it has to be made visible for the rising alpha to
                // be seen.
                window->SetVisible(true);
                window->SetAlpha(KestScDirectorFadeInAlpha(t, ms));
                KestRunFrame();
            }
            KestRunFrame();
        }
        window->SetVisible(true);
        // A timed hide leaves alpha at 0, so showing must restore it even when no fade ran.
        window->SetAlpha(255);
    }
}

// With no player attached the formatted message is dropped.
void KestScDirector::ReportError(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    const std::string text = KestFormatMessageV(format, args);
    va_end(args);
    if (IKScPlayer* player = player_.get()) player->Log(text.c_str());
}

// False tells a waiting caller to stop, either because the skip mode has reached passAt, in which
// case no frame runs, or because the frame failed.
bool KestScDirector::RunScriptWaitFrame(int32_t passAt) {
    IKScPlayer* player = player_.get();
    if (player != nullptr && player->GetSkipMode() >= passAt) return false;
    return SUCCEEDED(KestRunFrame());
}

// The smaller of skip mode and limit: mode 3 under a limit of 1 gives 1. Without a player the mode
// counts as 0.
int32_t KestScDirector::GetSkipLevel() {
    const int32_t mode = player_.get() != nullptr ? player_->GetSkipMode() : 0;
    return mode < skipLevelLimit_ ? mode : skipLevelLimit_;
}

