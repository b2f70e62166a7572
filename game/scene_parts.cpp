// The pieces of the game's scenes (see scene_parts.h).
#include "game/scene_parts.h"

#include "core/frame_wait.h"
#include "core/guids.h"
#include "core/interface_mng.h"
#include "core/root_job.h"
#include "core/singleton.h"
#include "render/bg_mng.h"
#include "render/sprite_effector.h"
#include "sprite/sprite_bg.h"
#include "sprite/sprite_box.h"

namespace {
// Makes the sprites the scenes are built of, hangs them in the job tree at a given order and hands
// the caller a counted reference. Without a root job a piece is still made and returned, only not
// attached, so callers need to test for an empty result and nothing more.
KestRootJob* Root() { return KestIfSingleton<KestRootJob>::Get(IID_KestRootJobInstance); }
}  // namespace

ref_ptr<KestSpriteBg> AvgAddPictureSprite(const char* name, int32_t order, KestJob* parent) {
    ref_ptr<KestSpriteBg> sprite = KestCreateSpriteBg();
    if (!sprite) return sprite;
    ref_ptr<IKBg> picture = KestLoadBg(name, 5);
    sprite->SetBgCell(picture.get());
    if (parent == nullptr) parent = Root();
    if (parent != nullptr) parent->AddChild(sprite.get(), order);
    return sprite;
}

ref_ptr<KestSpriteBox> AvgAddWhiteBox(int32_t order, bool additive) {
    ref_ptr<KestSpriteBox> box = KestCreateSpriteBox();
    if (!box) return box;
    box->SetSize(800, 600);
    box->SetColor(KestColor{255, 255, 255, 255});
    if (additive) box->SetFillType(1);
    if (KestRootJob* root = Root()) root->AddChild(box.get(), order);
    return box;
}

ref_ptr<KestSpriteEffector> AvgCreateSceneEffector() {
    ref_ptr<IUnknown> made;
    if (FAILED(KestCreateInstance(CLSID_KestSpriteEffector, made)) || !made) return ref_ptr<KestSpriteEffector>();
    // The cast is unchecked: it relies on the class registered under this id being a
    // KestSpriteEffector.
    ref_ptr<KestSpriteEffector> effector(static_cast<KestSpriteEffector*>(made.get()));
    if (KestRootJob* root = Root()) root->AddChild(effector.get(), 99);
    effector->SetActive(true);
    effector->SetFrozen(true);
    return effector;
}

void AvgShowAlpha(KestSprite* sprite, int32_t alpha) {
    if (sprite == nullptr) return;
    sprite->SetVisible(true);
    // Clamped before the narrowing: 300 gives 255 and -5 gives 0, where the bare cast would wrap
    // them to 44 and 251.
    sprite->SetAlpha(static_cast<uint8_t>(alpha < 0 ? 0 : alpha > 255 ? 255 : alpha));
}

bool AvgSceneFrame() { return SUCCEEDED(KestRunFrame()); }
