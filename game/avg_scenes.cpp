// AvgDirector: the battle pan and the two event-picture scenes of the title character (see
// avg_director.h). Each scene's timing is its own KestTimeCounter, read once per pass.
#include <cstdint>
#include <string>

#include "core/ease_value.h"
#include "core/frame_wait.h"
#include "core/guids.h"
#include "core/input.h"
#include "core/report.h"
#include "core/singleton.h"
#include "data/cdb.h"
#include "director/page_flow.h"
#include "director/sc_layer.h"
#include "director/sc_voice_mng.h"
#include "game/avg_director.h"
#include "game/scene_parts.h"
#include "platform/text.h"
#include "platform/timer.h"
#include "render/fade_wait.h"
#include "render/sprite_effector.h"
#include "sprite/sprite_bg.h"
#include "sprite/sprite_box.h"

namespace {

// The scenes also pass elapsed values below 0 and above the duration, so they depend on how
// KestEaseValue treats both ends. The fairy scene, for example, starts its zoom with an elapsed
// value of about -3000.
int32_t E(int32_t type, int32_t duration, int32_t elapsed, int32_t from, int32_t to) {
    return KestEaseValue<int>(type, duration, elapsed, from, to);
}
float Ef(int32_t type, int32_t duration, int32_t elapsed, float from, float to) {
    return KestEaseValue<float>(type, duration, elapsed, from, to);
}

// Without an input instance this reports no press, and a scene then runs to its timed end.
bool AnyInput() {
    IKInput* input = KestIfSingleton<IKInput>::Get(IID_KestInputInstance);
    return input != nullptr && input->AnyPressed();
}

void EnableRequests(IKScPlayer* player, bool enabled) {
    if (player != nullptr) player->EnableRequests(enabled);
}

void Hide(KestSprite* sprite) {
    if (sprite != nullptr) sprite->SetVisible(false);
}

// The sprite's own matrix: scaled by s about its origin.
void ScaleBy(KestSprite* sprite, float s) {
    // The reset comes first because the scenes call this on every pass: the scale is set afresh
    // from s and does not build on the previous frame's.
    sprite->ResetMatrix(true);
    sprite->SetScale(s, s);
    sprite->ApplySpriteMatrix();
}

// The voice offset n of "$ef_lancecharge" is script data: held to +-one hour so that the
// scene's times (n + 208 ms and the like) stay inside 32 bits.
int32_t BoundVoiceOffset(int32_t n) {
    constexpr int32_t kLimit = 3600000;
    // Values inside the range pass silently; 4000000 comes back as 3600000 and is logged.
    if (n >= -kLimit && n <= kLimit) return n;
    const int32_t held = n < 0 ? -kLimit : kLimit;
    KestSystemLog().Print("lance charge voice time " + std::to_string(n) + " held to " + std::to_string(held));
    return held;
}

}  // namespace

// Starts the voice at the volume set on the current page. A missing player, page or volume cell
// passes 0 as the volume, while a missing voice manager skips the voice altogether.
void AvgDirector::LoadSceneVoice(const char* voice) {
    IKScPlayer* player = GetPlayer();
    KestScVoiceMng* voices = GetVoiceMng();
    if (voices == nullptr) return;
    IKCDBNode* page = player != nullptr ? player->GetPageNode() : nullptr;
    IKCDBDataLong* volume = page != nullptr ? page->FindLong("page_setting/voice_setting/volume") : nullptr;
    voices->Load(voice, kp::Lit(kAvgSceneSpeakerUtf8), volume != nullptr ? volume->Get() : 0);
    voices->Play();
}

// Slides a picture sideways, then makes the matching still background the page's own. Script
// requests are off during the slide and are switched back on along both return paths, including
// the one for an unknown direction, which changes nothing else.
bool AvgDirector::PlayBattlePan(const std::string& direction, int32_t ms) {
    IKScPlayer* player = GetPlayer();
    EnableRequests(player, false);
    int32_t number = 0;
    int32_t from = 0;
    int32_t to = 0;
    // LR moves x from 0 to -400 and RL from -400 to 0; the number chosen here names the background
    // left standing afterwards.
    if (direction == "LR") {
        number = kBattlePanBgLR;
        to = -400;
    } else if (direction == "RL") {
        number = kBattlePanBgRL;
        from = -400;
    } else {
        EnableRequests(player, true);
        return true;
    }
    const int32_t time = KestBoundPageDuration(ms, "battle pan time");
    ref_ptr<KestSpriteBg> pan = AvgAddPictureSprite("pic/bg/bg5060b.pgx", 0, GetRootSprite());
    KestTimeCounter counter;
    // A pan as long as the script gives it (up to an hour) is passed as a wait is.
    for (int32_t t = counter.GetTime(); t < time; t = counter.GetTime()) {
        // A picture that failed to load still lets the pan take its full time. A time of 0 skips
        // the loop and goes straight to the final background.
        if (pan) pan->SetPosition(E(4, time, t, from, to), 0, 0);
        if (!RunScriptWaitFrame()) break;
    }
    // The number goes into the page data as well as onto the layer, so that the two agree once the
    // pan is over.
    if (IKCDBNode* page = player != nullptr ? player->GetPageNode() : nullptr) page->GetLong("plane/bg/no")->Set(number);
    if (IKScLayer* layer = GetLayer("bg")) layer->SetSprite(CreateBgSprite(number, 0).get(), 0);
    EnableRequests(player, true);
    return true;
}

// Plays the picture on one clock: t drives the slide over 0 to 3500 ms, and u, which is t less
// 3000, drives the zoom out to half size over 3000 to 4500 ms. The flash b lifts by 2000 ms and
// returns from 4200 ms, and the scene ends just after 6000 ms. The sprites live in the inner
// block, so their references are dropped after the screen is frozen and before requests are
// enabled.
bool AvgDirector::PlayFairyLanceScene() {
    IKScPlayer* player = GetPlayer();
    EnableRequests(player, false);
    ref_ptr<KestSpriteEffector> effector = AvgCreateSceneEffector();
    {
        ref_ptr<KestSpriteBox> a = AvgAddWhiteBox(111, false);
        ref_ptr<KestSpriteBox> b = AvgAddWhiteBox(110, true);
        ref_ptr<KestSpriteBg> l = AvgAddPictureSprite("pic/ev/ev1005a_long.pgx", 100);
        // The comma expression switches requests back on before returning; without it a missing
        // picture would leave them off.
        if (!a || !b || !l) return EnableRequests(player, true), true;
        l->SetVisible(false);
        KestTimeCounter counter;
        LoadSceneVoice(kAvgFairyLanceVoice);
        for (;;) {
            const int32_t t = counter.GetTime();
            const int32_t u = t - 3000;
            if (t < 1500) {
                AvgShowAlpha(a.get(), E(1, 1500, t, 255, 0));
            } else {
                Hide(a.get());
            }
            if (t < 200) {
                AvgShowAlpha(b.get(), 255);
            } else if (t < 2000) {
                AvgShowAlpha(b.get(), E(0, 1800, t - 200, 255, 0));
            } else {
                Hide(b.get());
            }
            l->SetOrigin(0, 0, 0);
            const float s = Ef(4, 1500, u, 1.0f, 0.5f);
            ScaleBy(l.get(), s);
            const int32_t xp = E(2, 3500, t, 0, -867);
            const int32_t yp = E(2, 3500, t, 0, -1850);
            const int32_t ox = E(4, 1500, u, 0, 394);
            const int32_t oy = E(4, 1500, u, 0, 323);
            // Offsets are in unscaled picture pixels and are multiplied by s to follow the zoom.
            // At the end values x is (-867 + 394) * 0.5, which truncates to -236.
            l->SetPosition(static_cast<int32_t>(static_cast<float>(xp + ox) * s),
                           static_cast<int32_t>(static_cast<float>(yp + oy) * s), 0);
            l->SetVisible(true);
            // This has to stay below the fade-out above, which hides b on every pass from 2000 ms
            // on; placed earlier, the returning flash would be hidden again.
            if (t > 4200) AvgShowAlpha(b.get(), E(3, 1800, t - 4200, 0, 255));
            if (t > 5000) AvgShowAlpha(a.get(), E(3, 500, t - 5500, 0, 255));
            // A press during the first second does not end the scene.
            if (t > 6000 || (t > 1000 && AnyInput())) break;
            if (!AvgSceneFrame()) break;
        }
        // A skip can leave the loop with the white half faded or hidden, so it is made full before
        // the frozen picture is taken.
        AvgShowAlpha(a.get(), 255);
        // The white stays on screen until the script's next transition.
        KestFreezeScreen();
    }
    EnableRequests(player, true);
    return true;
}

// Plays a 1600 ms charge, then the long picture under a voice. With an empty voice the built-in
// one is used and n is ignored; otherwise n shifts the later part of the scene to suit the voice's
// length.
bool AvgDirector::PlayLanceChargeScene(const std::string& voice, int32_t n) {
    IKScPlayer* player = GetPlayer();
    EnableRequests(player, false);
    ref_ptr<KestSpriteEffector> effector = AvgCreateSceneEffector();
    {
        ref_ptr<KestSpriteBox> a = AvgAddWhiteBox(111, false);
        ref_ptr<KestSpriteBox> b = AvgAddWhiteBox(110, true);
        ref_ptr<KestSpriteBg> l = AvgAddPictureSprite("pic/ev/ev1007a_long.pgx", 101);
        ref_ptr<KestSpriteBg> g = AvgAddPictureSprite("pic/ev/ev1007a_bg.pgx", 100);
        if (!a || !b || !l || !g) return EnableRequests(player, true), true;
        for (KestSprite* sprite : {static_cast<KestSprite*>(a.get()), static_cast<KestSprite*>(b.get()),
                                   static_cast<KestSprite*>(l.get()), static_cast<KestSprite*>(g.get())}) {
            sprite->SetVisible(false);
        }
        // The charge: the white rises while the additive flash builds up.
        KestTimeCounter counter;
        for (int32_t t = counter.GetTime(); t < 1600; t = counter.GetTime()) {
            AvgShowAlpha(a.get(), E(3, 1300, t - 300, 0, 180));
            AvgShowAlpha(b.get(), E(1, 1600, t, 0, 255));
            // A false result leaves the charge alone; the code below still runs and makes its own
            // check.
            if (!AvgSceneFrame()) break;
        }
        int32_t d = 0;
        if (voice.empty()) {
            LoadSceneVoice(kAvgLanceChargeVoice);
        } else {
            // An n of 6792 gives d = 0, the timing of the built-in voice. An n of 8792 gives d =
            // 2000, so the slide lasts until 7500 ms and the scene ends after 9000 ms. An n below
            // -208 ends it on the first pass.
            d = BoundVoiceOffset(n) - 6792;
            LoadSceneVoice(voice.c_str());
        }
        // Restarted after the voice is loaded, so that loading time does not eat into the
        // picture's timing.
        counter.Reset();
        for (;;) {
            const int32_t t = counter.GetTime();
            if (t < 1000) {
                AvgShowAlpha(a.get(), E(1, 1000, t, 255, 0));
            } else {
                Hide(a.get());
            }
            if (t < 200) {
                AvgShowAlpha(b.get(), 255);
            } else if (t < 1500) {
                AvgShowAlpha(b.get(), E(0, 1300, t - 200, 255, 0));
            } else {
                Hide(b.get());
            }
            // The long picture: a zoomed rush, the long slide under the voice, the pull-back;
            // the small vertical term shakes it by a few pixels every 10 ms.
            l->SetOrigin(0, 606, 0);
            if (t < 3000) {
                const float s = Ef(4, 3000, t, 1.5f, 1.0f);
                ScaleBy(l.get(), s);
                const int32_t xv = E(4, 3000, t, 0, -2000);
                l->SetPosition(static_cast<int32_t>(static_cast<float>(xv) * s), (t / 10 % 3) - 309, 0);
            } else if (t < d + 5500) {
                ScaleBy(l.get(), 1.0f);
                // This branch needs t to be at least 3000 and below d + 5500, so the duration d +
                // 2500 is above 0 here. With d at -2500 or less the slide is skipped and the
                // pull-back follows the rush directly.
                const int32_t xv = E(4, d + 2500, t - 3000, -2000, -2200);
                l->SetPosition(xv, (t / 10 % 5) - 309, 0);
            } else if (t < d + 7000) {
                const int32_t u = t - (d + 5500);
                const float s = Ef(3, 1500, u, 1.0f, 0.666f);
                ScaleBy(l.get(), s);
                const int32_t xv = E(3, 1500, u, -2200, -2600);
                l->SetPosition(static_cast<int32_t>(static_cast<float>(xv) * s), (t / 10 % 8) - 309, 0);
            }
            l->SetVisible(true);
            // The background jumps between three bands of its picture every 33 ms.
            static const int32_t kBands[3] = {1600, 1000, 400};
            const int32_t jitter = static_cast<int32_t>(kp::GetTickCount() % 400u);
            // Jitter runs from 0 to 399, so x stays between -1600 and -1 and the picture's left
            // edge remains off screen. At t = 40 the band is 1000 and x falls between -1000 and
            // -601.
            g->SetPosition(jitter - kBands[(t / 33) % 3], 0, 0);
            g->SetVisible(true);
            if (t > d + 5700) AvgShowAlpha(b.get(), E(3, 1300, t - (d + 5700), 0, 255));
            // The ramp is counted from d + 4500 but first shown after d + 6500, so the white
            // enters 2000 ms into its 2500 ms rise and completes at d + 7000.
            if (t > d + 6500) AvgShowAlpha(a.get(), E(3, 2500, t - (d + 4500), 0, 255));
            if (t > d + 7000 || (t > 1000 && AnyInput())) break;
            if (!AvgSceneFrame()) break;
        }
        AvgShowAlpha(a.get(), 255);
        KestFreezeScreen();
    }
    EnableRequests(player, true);
    return true;
}
