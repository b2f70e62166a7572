// KestScenario::ObserveJob: the player's watcher in the job tree. Every frame, inside and
// outside the execution loop, it turns the input actions, the pending named request and the
// settings into the skip mode that a waiting page reads, keeps the auto-play and skip-to-menu
// states consistent, applies the volume settings to the sound services, glides the cursor to
// a newly focused control and sets the cursor's hide delay.
#include <cstdint>
#include <string>

#include "audio/music_mng.h"
#include "audio/pcm_device.h"
#include "audio/se_mng.h"
#include "core/app.h"
#include "core/float_int.h"
#include "core/guids.h"
#include "core/input.h"
#include "core/mouse.h"
#include "core/root_job.h"
#include "core/singleton.h"
#include "render/display.h"
#include "render/scene_fader.h"
#include "scenario/sc_actions.h"
#include "scenario/sc_cdb_find.h"
#include "scenario/sc_scenario.h"
#include "scenario/sc_settings.h"
#include "sprite/sprite_base.h"

namespace {

// A volume setting (0 full, -10 and below silent) as hundredths of a decibel: -50 × v².
int32_t VolumeLevel(IKCDBNode* global, const char* path) {
    const int32_t v = KestScSettingNumber(global, path, 0);
    return -50 * v * v;
}

int32_t LongSetting(IKCDBNode* node, const char* path) {
    IKCDBDataLong* value = KestScFindLong(node, path);
    return value != nullptr ? value->Get() : 0;
}

// The centre of a sprite on the screen, from its world state.
POINT SpriteCentre(KestSprite* sprite) {
    const KestSprite::DrawState* world = sprite->GetWorldState();
    if (world->matrixFlag) {
        float x = 0, y = 0;
        for (const auto& corner : world->corners) {
            x += corner[0];
            y += corner[1];
        }
        return POINT{KestTruncToInt32(x / 4), KestTruncToInt32(y / 4)};
    }
    const int32_t* size = sprite->GetSize();
    const int32_t w = size != nullptr ? size[0] : 0;
    const int32_t h = size != nullptr ? size[1] : 0;
    return POINT{KestAddSat32(KestTruncToInt32(world->position[0]), w / 2),
                 KestAddSat32(KestTruncToInt32(world->position[1]), h / 2)};
}

}  // namespace

KestScenario::ObserveJob::~ObserveJob() { player = nullptr; }

void KestScenario::ObserveJob::OnFrame() {
    KestScenario* owner = player;
    if (owner == nullptr) return;
    IKCDBNode* settings = owner->settings_.get();
    IKCDBNode* global = owner->global_.get();
    if (settings == nullptr) return;

    KestRootJob* root = KestIfSingleton<KestRootJob>::Get(IID_KestRootJobInstance);
    KestJob* focus = root != nullptr ? root->GetFocusSprite() : nullptr;

    int32_t mode = 0;
    if (owner->IsProcessingRequest()) {
        settings->GetLong("avg/auto_play/state")->Set(0);
        settings->GetLong("avg/skip_to_menu/state")->Set(0);
    } else {
        IKInput* input = KestIfSingleton<IKInput>::Get(IID_KestInputInstance);
        if (focus == nullptr && input != nullptr) {
            if (input->GetState(KEST_SC_ACTION_NEXT) & KEST_INPUT_PRESSED) mode = 1;
            if (input->GetState(KEST_SC_ACTION_SKIP) & KEST_INPUT_HELD) mode = 2;
            if (input->GetState(KEST_SC_ACTION_MESSAGE_SKIP) & KEST_INPUT_HELD) mode = 3;
        }
        IKCDBDataLong* skipState = settings->GetLong("avg/skip_to_menu/state");
        if (owner->GetPendingRequest() != nullptr) {
            mode = 3;
            skipState->Set(0);
        } else if (mode > 0) {
            skipState->Set(0);
        }
        if (LongSetting(settings, "avg/skip_to_menu/enable") != 0) {
            if (skipState->Get() != 0) mode = 5;
        } else {
            skipState->Set(0);
        }
    }
    owner->skipMode_ = mode;
    if (LongSetting(settings, "avg/auto_play/enable") == 0 || LongSetting(settings, "avg/skip_to_menu/state") == 1)
        settings->GetLong("avg/auto_play/state")->Set(0);

    // A sound service that does not exist (no sound device) is passed over.
    if (IKPcmDevice* device = KestIfSingleton<IKPcmDevice>::Get(IID_KestPcmDeviceInstance)) {
        device->SetMasterVolume(KestScSettingNumber(global, "config/volume/mute", 0) != 0
                                    ? -10000
                                    : VolumeLevel(global, "config/volume/master"));
    }
    if (IKMusicMng* music = KestIfSingleton<IKMusicMng>::Get(IID_KestMusicMngInstance))
        music->SetVolume(VolumeLevel(global, "config/volume/bgm"));
    if (IKSeMng* se = KestIfSingleton<IKSeMng>::Get(IID_KestSeMngInstance))
        se->SetVolume(VolumeLevel(global, "config/volume/se"));

    IKMouse* mouse = KestIfSingleton<IKMouse>::Get(IID_KestMouseInstance);
    if (mouse != nullptr && focus != nullptr && focus != previousFocus &&
        KestScSettingWord(global, "config/screen/mouse_move") == "enable") {
        IKDisplay* display = KestIfSingleton<IKDisplay>::Get(IID_KestDisplayInstance);
        IKSceneFader* fader = display != nullptr ? display->GetSceneFader() : nullptr;
        IKApp* app = KestGetCurrentApp();
        // The focus is only ever given to interface sprites.
        auto* sprite = static_cast<KestUISprite*>(focus);
        if ((fader == nullptr || !fader->IsRunning()) && app != nullptr && app->IsActive() &&
            sprite->GetKeyNavigation() != nullptr) {
            mouse->ResetIdleTimer();
            const POINT centre = SpriteCentre(sprite);
            mouse->SetPosition(centre.x, centre.y, true);
        }
    }
    previousFocus = static_cast<KestSprite*>(focus);

    if (mouse != nullptr) {
        const std::string hide = KestScSettingWord(global, "config/screen/mouse_hide");
        if (hide == "2sec") mouse->SetCursorHideDelay(2000);
        else if (hide == "5sec") mouse->SetCursorHideDelay(5000);
        else if (hide == "10sec") mouse->SetCursorHideDelay(10000);
        else if (hide == "disable") mouse->SetCursorHideDelay(0);
    }
}
