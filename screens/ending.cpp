// The staff roll and the fin sequence with its snow (see ending.h).
#include "screens/ending.h"

#include <cmath>

#include "core/frame_wait.h"
#include "core/guids.h"
#include "core/input.h"
#include "core/root_job.h"
#include "core/singleton.h"
#include "audio/music_mng.h"
#include "data/cdb.h"
#include "game/app_class.h"
#include "game/ui_events.h"
#include "minigame/minigame.h"
#include "platform/random.h"
#include "platform/timer.h"
#include "render/bg_mng.h"
#include "render/fade_wait.h"
#include "render/sf_cross_fade.h"
#include "render/sf_shading_off_fade.h"
#include "scenario/sc_player.h"
#include "screens/fin_snow.h"

namespace {

constexpr const char* kWhitePicture = "pic/bg/w.pgx";
constexpr const char* kFinPicture = "pic/parts/staffroll/fin.pgx";
constexpr const char* kSnowPicture = "pic/parts/staffroll/snow.pgx";
// The staff roll's song and background rows.
constexpr int32_t kStaffRollSong = 120;
constexpr int32_t kStaffRollBg = 5132;
constexpr int32_t kFlakeCount = 5;

KestRootJob* Root() { return KestIfSingleton<KestRootJob>::Get(IID_KestRootJobInstance); }

ref_ptr<KestSpriteBg> PictureSprite(const char* name) {
    ref_ptr<KestSpriteBg> sprite = KestCreateSpriteBg();
    ref_ptr<IKBg> picture = KestLoadBg(name, 5);
    sprite->SetBgCell(picture.get());
    return sprite;
}

}  // namespace

// ---- snow ----

Fin_Snow::Fin_Snow() {
    // Respawn comes first because the flake sprite is placed from the values it draws. The random
    // delay of up to 6999 ms staggers the flakes, so that they do not all fall together.
    Respawn(kp::ScriptRandom() % 7000);
    flake_ = PictureSprite(kSnowPicture);
    flake_->SetPosition(centreX_, startY_, 0);
    AddChild(flake_.get(), 200);
}

Fin_Snow::~Fin_Snow() = default;

void Fin_Snow::Respawn(int32_t delayMs) {
    startY_ = -(kp::ScriptRandom() % 100) - 66;
    centreX_ = kp::ScriptRandom() % 800;
    // 5 to 49 pixels. The two ends of the swing are thus at least 10 apart; with equal ends LookAt
    // would report reachedEnd in every frame.
    amplitude_ = kp::ScriptRandom() % 45 + 5;
    swingTime_ = kp::ScriptRandom() % 1000 + 1000;
    movingLeft_ = kp::ScriptRandom() % 2 == 0;
    // A negative start time makes the delay: until the counter passes 0, LookAt gives a y no lower
    // than startY_, itself 66 to 165 pixels above the screen.
    fall_.Reset(-delayMs, 0);
    swing_.Reset(0, 0);
}

Fin_Snow::Look Fin_Snow::LookAt(int32_t a, int32_t b) const {
    // Single precision with pi as 3.141592, like the program's other cosine weights.
    constexpr float kPi = 3.141592f;
    const int32_t right = centreX_ + amplitude_, left = centreX_ - amplitude_;
    const int32_t from = movingLeft_ ? right : left;
    const int32_t to = movingLeft_ ? left : right;
    Look look{};
    if (b >= swingTime_) {
        look.x = to;
    } else {
        // The weight h eases from 0 to 1. With centre 400, amplitude 20 and a swing to the right,
        // x runs from 380 to 420; at half of swingTime_ the cosine is about 0, h about 0.5 and x
        // about 400.
        const float h = (std::cos(kPi - kPi * static_cast<float>(b) / static_cast<float>(swingTime_)) + 1.0f) * 0.5f;
        look.x = static_cast<int32_t>((1.0f - h) * static_cast<float>(from) + h * static_cast<float>(to));
    }
    // Compares whole pixels, not times: truncation can bring a swing to the left to its end a
    // little before swingTime_.
    look.reachedEnd = look.x == to;
    // Full alpha also covers the negative times of the delay. At 4500 ms the fade gives (1 - 3500
    // / 7000) x 255, truncated to 127.
    if (a < 1000)
        look.alpha = 255;
    else if (a < 8000)
        look.alpha = static_cast<int32_t>((1.0f - static_cast<float>(a - 1000) / 7000.0f) * 255.0f);
    else
        look.alpha = 0;
    look.y = a / 15 + startY_;
    return look;
}

void Fin_Snow::OnFrame() {
    KestSpriteBg::OnFrame();
    const Look look = LookAt(fall_.GetTime(), swing_.GetTime());
    if (look.reachedEnd) {
        swing_.Reset(0, 0);
        movingLeft_ = !movingLeft_;
    }
    if (flake_.get() != nullptr) {
        flake_->SetPosition(look.x, look.y, 0);
        flake_->SetAlpha(static_cast<uint8_t>(look.alpha));
    }
    // The alpha has been 0 since 8000 ms, when y is at most 467, so the jump back to the top is
    // not seen.
    if (look.y >= 600) Respawn(0);
}

int32_t AvgFinWhiteAlpha(int32_t t) {
    // 2999 x 255 / 3000 truncates to 254, so 255 means that the full 3000 ms have passed;
    // AvgRunFinSequence ends its fade on that.
    if (t >= 3000) return 255;
    return t <= 0 ? 0 : t * 255 / 3000;
}

// ---- the two runs ----

void AvgRunStaffRoll(bool skipAllowed) {
    KestRootJob* root = Root();
    KestFreezeScreen();
    ref_ptr<KestSpriteBg> white = PictureSprite(kWhitePicture);
    if (root != nullptr) root->AddChild(white.get(), 10);
    if (IKMusicMng* music = KestIfSingleton<IKMusicMng>::Get(IID_KestMusicMngInstance)) music->Stop(3000);
    KestFadeAndWait(new SfShadingOffFade(0, 0), 3000);
    // Frozen before the sprite goes, so that the screen stays white while the minigame is
    // prepared.
    KestFreezeScreen();
    white->RemoveFromParent();
    AvgLoadMinigameSettings();
    bool hard = false;
    if (IKScPlayer* player = AvgGetScPlayer()) {
        IKCDBNode* global = player->GetGlobalNode();
        IKCDBDataLong* rank = global != nullptr ? global->FindLong("game/rank") : nullptr;
        // A missing player, node or entry leaves hard false; only a stored 1 sets it.
        hard = rank != nullptr && rank->Get() == 1;
    }
    AvgReportUiEvent(std::string("staffroll skip ") + (skipAllowed ? "yes" : "no") + " hard " + (hard ? "yes" : "no"));
    AvgRunMinigame(0, kStaffRollSong, kStaffRollBg, hard, skipAllowed, 0);
    // A transition of 0 ms releases the picture the minigame left frozen.
    KestFadeAndWait(new SfCrossFade(4), 0);
}

void AvgRunFinSequence() {
    KestRootJob* root = Root();
    KestFreezeScreen();
    ref_ptr<KestSpriteBg> fin = PictureSprite(kFinPicture);
    if (root != nullptr) root->AddChild(fin.get(), 100);
    KestFadeAndWait(new SfShadingOffFade(0, 0), 3000);

    // The constructor of Fin_Snow draws from this generator, so the seed comes before the flakes.
    kp::SeedScriptRandom(kp::GetTickCount());
    ref_ptr<Fin_Snow> flakes[kFlakeCount];
    for (ref_ptr<Fin_Snow>& flake : flakes) {
        flake = ref_ptr<Fin_Snow>(new Fin_Snow());
        if (root != nullptr) root->AddChild(flake.get(), 150);
    }
    // A key held from before does not end it: only a press in a frame does.
    IKInput* input = KestIfSingleton<IKInput>::Get(IID_KestInputInstance);
    for (;;) {
        KestRunFrame();
        if (input == nullptr || input->AnyPressed()) break;
    }

    ref_ptr<KestSpriteBg> white = PictureSprite(kWhitePicture);
    white->SetAlpha(0);
    if (root != nullptr) root->AddChild(white.get(), 200);
    KestTimeCounter counter;
    counter.Reset(0, 0);
    // Input during the white fade is ignored; it always takes the full time.
    for (;;) {
        const int32_t alpha = AvgFinWhiteAlpha(counter.GetTime());
        white->SetAlpha(static_cast<uint8_t>(alpha));
        KestRunFrame();
        // Tested after KestRunFrame, so that a frame has run with the full white before the screen
        // is frozen.
        if (alpha == 255) break;
    }
    KestFreezeScreen();
    // The sprites are let go of; the root job drops them at its next step.
}
