// The dancing character: the main sprite with its head sway, and the parts without per-frame
// work of their own (face, strand, legs).
#include "minigame/character.h"

#include <algorithm>
#include <cmath>

#include "core/ease_value.h"
#include "data/cdb.h"
#include "game/app_class.h"
#include "minigame/displays.h"
#include "scenario/sc_player.h"

namespace {

// Builds the character either as one still picture or as separate moving parts, chosen once in the
// constructor by whether "game/effect" is 1. When it dances, each frame turns face and hair by the
// same angle, swinging between -0.2 and 0.2 in 1000 ms, with the direction kept in the counter's
// user value. A stop request is passed to body and hair, and the head's swing ends once it has
// reached the centre.
constexpr const char* kFace = "pic/parts/game/c_face.pgx";
constexpr const char* kStill = "pic/parts/game/c_trial.pgx";

}  // namespace

ref_ptr<KestSpriteBg> ZbcCentredPicture(const char* name) {
    ref_ptr<KestSpriteBg> s = ZbPicture(name);
    // The corner of the "%center" layer becomes the origin.
    const RECT c = ZbLayerRect(name, "%center", 0);
    s->SetOrigin(c.left, c.top, 0);
    return s;
}

// A cosine ease from 0 to 1: t 0 gives 0, 500 gives 0.5 and 1000 gives 1. Times outside that range
// are clamped.
float ZbcSwingWeight(int32_t t) {
    const float pi = 3.141592f;
    const float ms = static_cast<float>(std::clamp<int32_t>(t, 0, 1000));
    return (std::cos(pi - pi * ms / 1000.0f) + 1.0f) / 2.0f;
}

void ZbcTurn(KestSprite* sprite, float a) {
    sprite->ResetMatrix(true);
    sprite->GetSpriteMatrix()->SetRotation(a, 0.0f, 0.0f);
    sprite->GetSpriteMatrix()->ApplyTo(sprite);
}

void ZbcAdvanceSwing(KestTimeCounter& counter, int32_t elapsed) {
    // Hands the excess to the next swing so that late frames don't add up: 1030 ms restarts with
    // 30 in the other direction.
    if (elapsed > 1000) counter.Reset(elapsed - 1000, counter.GetUserValue() == 0 ? 1 : 0);
}

// ---------------------------------------------------------------------------------------------

ZBC_AfoGe::ZBC_AfoGe() {
    picture_ = ZbcCentredPicture("pic/parts/game/c_afo.pgx");
    AddChild(picture_.get(), 0);
}

ZBC_AfoGe::~ZBC_AfoGe() = default;

ZBC_Face::ZBC_Face() {
    picture_ = ZbPicture(kFace);
    picture_->SelectCell(1);
    AddChild(picture_.get(), 10);
    strand_ = new ZBC_AfoGe();
    AddChild(strand_.get(), 20);
}

ZBC_Face::~ZBC_Face() = default;

ZBC_Leg::ZBC_Leg() {
    left_ = ZbPicture("pic/parts/game/c_l_leg.pgx");
    AddChild(left_.get(), 0);
    right_ = ZbPicture("pic/parts/game/c_r_leg.pgx");
    AddChild(right_.get(), 0);
}

ZBC_Leg::~ZBC_Leg() = default;

// ---------------------------------------------------------------------------------------------

ZBC_Main::ZBC_Main() {
    IKScPlayer* player = AvgGetScPlayer();
    IKCDBNode* global = player ? player->GetGlobalNode() : nullptr;
    IKCDBDataLong* effect = global ? global->FindLong("game/effect") : nullptr;
    // A missing player, node or value counts as not dancing. The moving parts then stay unset,
    // which is why StopDance and OnFrame test dancing_ before using them.
    dancing_ = effect != nullptr && effect->Get() == 1;
    if (!dancing_) {
        still_ = ZbPicture(kStill);
        still_->SelectCell(1);
        AddChild(still_.get(), 0);
        return;
    }
    // Face and hair get the same origin so that they turn together as one head.
    const RECT head = ZbLayerRect(kFace, "%center", 0);
    bg_ = new ZBC_Bg();
    AddChild(bg_.get(), 0);
    face_ = new ZBC_Face();
    face_->SetOrigin(head.left, head.top, 0);
    AddChild(face_.get(), 10);
    hair_ = new ZBC_Hair();
    hair_->SetOrigin(head.left, head.top, 0);
    AddChild(hair_.get(), 4);
    body_ = new ZBC_Body();
    AddChild(body_.get(), 5);
    counter_.Reset(0, 0);
}

ZBC_Main::~ZBC_Main() = default;

HRESULT ZBC_Main::SetMood(int32_t mood) {
    // The face of the animated character also takes the mood after its dance has come to rest;
    // only the still character has the still picture.
    KestSpriteBg* picture = face_ ? face_->GetPicture() : still_.get();
    return picture ? picture->SelectCell(mood) : E_FAIL;
}

void ZBC_Main::StopDance() {
    stop_ = true;
    if (!dancing_) return;
    body_->RequestStop();
    hair_->RequestStop();
}

void ZBC_Main::OnFrame() {
    if (!dancing_) return;
    const int32_t t = counter_.GetTime();
    const bool back = counter_.GetUserValue() != 0;
    float x = back ? KestEaseValue<float>(0, 1000, t, 0.2f, -0.2f) : KestEaseValue<float>(0, 1000, t, -0.2f, 0.2f);
    // The test depends on the direction: a rising swing at -0.05 goes on, and one at 0.03 ends
    // with the angle set to 0.
    if (stop_ && (back ? x <= 0.0f : x >= 0.0f)) {
        dancing_ = false;
        x = 0.0f;
    }
    // Still runs on the frame that clears dancing_, because later frames return early and the
    // centred pose must be applied now.
    ZbcTurn(face_.get(), x);
    ZbcTurn(hair_.get(), x);
    ZbcAdvanceSwing(counter_, t);
}
