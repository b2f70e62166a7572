// The key reader and the gate lamps.
#include "minigame/key_check.h"

#include <cstdio>

#include "core/input.h"
#include "core/root_job.h"
#include "data/cdb.h"
#include "game/app_class.h"
#include "game/layer_needs.h"
#include "minigame/settings.h"
#include "render/bg_mng.h"
#include "scenario/sc_player.h"
#include "sprite/bg_info.h"

uint8_t ZbLaneKey(int lane, int32_t value) {
    const uint8_t key = static_cast<uint8_t>(value);
    return key != 0 || lane < 0 || lane >= kZbLanes ? key : kZbDefaultKeys[lane];
}

bool ZbIsReadKey(uint8_t key) {
    // The input's own rule, asked of an input of its own: the game's may not exist yet.
    static const KestInput probe;
    return probe.IsPollable(key);
}

ZB_KeyCheck::ZB_KeyCheck() {
    IKScPlayer* player = AvgGetScPlayer();
    IKCDBNode* node = player ? player->GetGlobalNode() : nullptr;
    ZbNameStoredSettings(node);
    for (int n = 0; n < kZbLanes; ++n) {
        char path[24];
        std::snprintf(path, sizeof path, "game/key%d", n);
        IKCDBDataLong* value = node ? node->GetLong(path) : nullptr;
        key_[n] = ZbLaneKey(n, value ? value->Get() : 0);
    }
}

ZB_KeyCheck::~ZB_KeyCheck() = default;

void ZB_KeyCheck::OnFrame() {
    IKInput* raw = nullptr;
    if (KestRootJob* root = GetRoot()) root->GetMouseAndInput(nullptr, &raw);
    ref_ptr<IKInput> input;
    if (raw) input.attach(raw);  // takes over the reference the root handed out
    auto poll = [&](uint32_t key, bool& held, bool& used) {
        const uint32_t state = input.get() ? input->GetState(key) : 0;
        if (state & KEST_INPUT_HELD) {
            held = true;  // used stays as it is: one fresh press per hold
        } else {
            held = false;
            used = false;
        }
    };
    for (int n = 0; n < kZbLanes; ++n) poll(key_[n], held_[n], used_[n]);
    poll(static_cast<uint8_t>(stockKey_), stockHeld_, stockUsed_);
}

ZB_Gate::ZB_Gate(int lane, ZB_KeyCheck* keys) : lane_(lane), keys_(keys) {
    ref_ptr<IKBg> picture = KestLoadBg("pic/parts/game/gate.pgx", 0);
    AvgLogPictureGaps("pic/parts/game/gate.pgx", picture.get());
    RECT rect{0, 0, 0, 0};  // a missing layer lights nothing
    if (picture.get()) KestGetBgLayerRect(picture.get(), "%gate", lane, &rect);
    lamp_ = KestCreateSpriteBg();
    lamp_->SetBgCell(picture.get());
    lamp_->SetVisible(false);
    lamp_->SetClipRect(&rect);
    AddChild(lamp_.get(), 0);
}

ZB_Gate::~ZB_Gate() = default;

void ZB_Gate::OnFrame() { lamp_->SetVisible(keys_.get() && keys_->IsHeld(lane_)); }
