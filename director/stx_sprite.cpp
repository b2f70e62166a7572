// The standing-picture sprite: composition, tint and the eye-blink schedule.
#include "director/stx_sprite.h"

#include "platform/random.h"
#include "sprite/sprite_bg.h"

namespace {

// r(n): 0..n-1 from the program's one generator.
int32_t EyeRandom(int32_t n) { return kp::ScriptRandom() % n; }

// Blends the uniform colour picture over the whole target (scaled to it) at the opacity, by
// the layer blend.
void Tint(IKBg* target, IKBg* colour, int32_t opacity) {
    int32_t w = 0;
    int32_t h = 0;
    target->QuerySize(&w, &h);
    if (w <= 0 || h <= 0) return;
    // The size makes the blit cover the whole target even when the colour picture has other
    // dimensions, as a face patch usually does compared with the base.
    const SIZE size{w, h};
    target->Blt(colour, 0, 0, opacity, nullptr, &size, nullptr, KEST_BLT_LAYER);
}

}  // namespace

KestStxSprite::KestStxSprite() = default;

KestStxSprite::~KestStxSprite() = default;

HRESULT KestStxSprite::SetStxFile(KestStxFile* file) {
    // GetInfo stays null until an Open has succeeded, so this also refuses a file object that was
    // created but not opened.
    if (file == nullptr || file->GetInfo() == nullptr) return E_FAIL;
    file_ = ref_ptr<KestStxFile>(file);
    const RECT& c = file->GetCanvas();
    SetPosition(c.left, c.top, 0);
    // Open has already refused canvases that are inverted or too large, so these subtractions
    // cannot overflow.
    SetSize(c.right - c.left, c.bottom - c.top);
    return 0;
}

HRESULT KestStxSprite::STX_SetStand(const char* cloth, int32_t face, int32_t, uint32_t tint) {
    if (file_) {
        KestStxData data;
        // Composed into a local first, so a failure leaves data_ and baseTinted_ describing the
        // stand already shown.
        if (SUCCEEDED(file_->GetData(cloth, face, &data, false))) {
            data_ = data;
            // The new base may be a picture shared through the cache, so it must count as not yet
            // copied.
            baseTinted_ = false;
        }
    }
    // Opacity 0 would change nothing: the pictures stay as composed.
    if (tint != 0 && (tint & 0xFF) != 0 && data_.base) {
        int32_t w = 0;
        int32_t h = 0;
        data_.base->QuerySize(&w, &h);
        // The colour picture has alpha 255 everywhere: the layer blend weighs by it.
        ref_ptr<IKBg> colour = KestCreateBgSized(w, h, true, false);
        if (colour && w > 0 && h > 0) {
            const RECT whole{0, 0, w, h};
            // For tint 0xFF000080 the colour is 0xFF0000 and the opacity 0x80, which is 128.
            colour->FillArea(tint >> 8, 255, &whole, nullptr, 0);
            const int32_t opacity = static_cast<int32_t>(tint & 0xFF);
            // baseTinted_ means that data_.base is this sprite's own copy. Tinting without the
            // copy would colour a cached picture for its other users too.
            if (!baseTinted_) {
                ref_ptr<IKBg> copy = KestCreateBg();
                if (copy && SUCCEEDED(copy->CopyFrom(data_.base.get()))) {
                    data_.base = copy;
                    baseTinted_ = true;
                }
            }
            if (baseTinted_) Tint(data_.base.get(), colour.get(), opacity);
            for (KestStxLayer& layer : data_.faces) {
                // No copy is needed here: GetData without flatten leaves only freshly made patches
                // in faces.
                if (layer.picture) Tint(layer.picture.get(), colour.get(), opacity);
            }
        }
    }

    if (baseSprite_) {
        baseSprite_->RemoveFromParent();
        baseSprite_ = nullptr;
    }
    baseSprite_ = KestCreateSpriteBg();
    if (baseSprite_) {
        baseSprite_->SetBgCell(data_.base.get());
        baseSprite_->SetPosition(data_.baseRect.left, data_.baseRect.top, 0);
        AddChild(baseSprite_.get(), 0);
    }
    // Restarts the time that OnFrame passes to StateAt, so a new stand begins at the first step.
    counter_.Reset(0);

    if (data_.option == "eye") {
        // The four random holds are drawn in list order from the shared generator. The fixed steps
        // add 800 ms, so a cycle lasts 13800 to 22796 ms.
        schedule_ = {{0, 2000 + EyeRandom(3000)}, {1, 50}, {2, 120}, {0, 5000 + EyeRandom(2000)}, {2, 120},
                     {1, 50},                {2, 120}, {0, 2000 + EyeRandom(2000)}, {1, 50}, {2, 120},
                     {0, 4000 + EyeRandom(2000)}, {1, 50},  {2, 120},               {0, 0}};
        total_ = 0;
        for (const EyeStep& step : schedule_) total_ += static_cast<uint32_t>(step.duration);
    }
    return 0;
}

int32_t KestStxSprite::StateAt(uint32_t elapsed) const {
    if (schedule_.empty() || total_ == 0) return 0;
    // The schedule repeats by remainder. If the first hold is 3000 ms, elapsed 3060 passes that
    // step and the 50 ms one, leaving 10, which falls in the 120 ms step: index 2.
    uint32_t t = elapsed % total_;
    for (const EyeStep& step : schedule_) {
        const uint32_t d = static_cast<uint32_t>(step.duration);
        if (t < d) return step.index;
        t -= d;
    }
    return schedule_.back().index;
}

void KestStxSprite::OnFrame() {
    KestSprite::OnFrame();
    // A lone face layer was already drawn into the base, so a face child left from an earlier
    // stand is removed.
    if (data_.faces.size() < 2) {
        if (faceSprite_) {
            faceSprite_->RemoveFromParent();
            faceSprite_ = nullptr;
        }
        return;
    }
    if (!faceSprite_) {
        faceSprite_ = KestCreateSpriteBg();
        if (!faceSprite_) return;
        AddChild(faceSprite_.get(), 1);
    }
    const int32_t state = StateAt(static_cast<uint32_t>(counter_.GetTime()));
    // The schedule uses indexes 0 to 2, but a face may have fewer layers; with two, index 2 shows
    // layer 0.
    const KestStxLayer& layer = data_.faces[static_cast<size_t>(state) % data_.faces.size()];
    faceSprite_->SetBgCell(layer.picture.get());
    faceSprite_->SetPosition(layer.rect.left, layer.rect.top, 0);
}
