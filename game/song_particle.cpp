// ZSong_Particle (see song_particle.h).
#include "game/song_particle.h"

#include <cmath>

#include "audio/music_mng.h"
#include "audio/pcm_sound.h"
#include "core/ease_value.h"
#include "core/guids.h"
#include "core/root_job.h"
#include "core/singleton.h"
#include "game/scene_parts.h"
#include "platform/random.h"
#include "render/bg.h"
#include "render/bg_mng.h"

namespace {

// Moves one particle, drawn as two sprites, along a path worked out afresh from its age, and sets
// their alpha from the music. The constructor draws the random values and loads the pictures; from
// then on OnFrame reads the music, places both sprites through PlaceAt and dims the front one by
// the mask. No position builds on the one before, so a skipped frame does not bend the path.
int32_t E(int32_t type, int32_t duration, int32_t elapsed, int32_t from, int32_t to) {
    return KestEaseValue<int>(type, duration, elapsed, from, to);
}

// The alpha of the mask's pixel, or -1 outside the picture or without one.
int32_t MaskAlpha(IKBg* mask, int32_t x, int32_t y) {
    if (mask == nullptr) return -1;
    int32_t width = 0;
    int32_t height = 0;
    if (FAILED(mask->QuerySize(&width, &height)) || x < 0 || y < 0 || x >= width || y >= height) return -1;
    const uint32_t* bits = mask->GetBits();
    // The pitch counts bytes and a pixel has four, so the stride is in pixels and may exceed the
    // width.
    const int32_t stride = mask->GetPitch() / 4;
    if (bits == nullptr || stride < width) return -1;
    return static_cast<int32_t>(bits[static_cast<size_t>(y) * static_cast<size_t>(stride) + static_cast<size_t>(x)] >> 24);
}

}  // namespace

ZSong_Particle::ZSong_Particle(int32_t startMs, int32_t lifetimeMs) : lifetime_(lifetimeMs) {
    MarkPersistent();
    // The clock starts at startMs, so the particle enters part-way along its path: from 20000 with
    // a lifetime of 50000 it has 30000 ms left.
    time_.Reset(startMs, 0);
    scale_ = 0.1f + 0.9f * static_cast<float>(kp::ScriptRandom() % 33) / 33.0f;
    radiusFactor_ = 0.8f + 0.4f * static_cast<float>(kp::ScriptRandom() % 100) / 100.0f;
    phase_ = static_cast<float>(kp::ScriptRandom() % 360) * 6.28318f / 360.0f;
    spin_ = 0.5f + 0.2f * static_cast<float>(kp::ScriptRandom() % 17) / 17.0f;
    levelMeasure_ = kp::ScriptRandom() % 4;
    front_ = AvgAddPictureSprite("pic/ov/10111_p1.pgx", 200, this);
    if (front_) front_->SetRedrawKey(1);
    // No parent is passed, so this sprite hangs under the root job and not under the particle like
    // the front one.
    back_ = AvgAddPictureSprite("pic/ov/10111_p2.pgx", 150);
    if (back_) back_->SetRedrawKey(0);
    if (front_) {
        // The front picture's half size serves both sprites, which keeps their centres on the same
        // point.
        const int32_t* size = front_->GetSize();
        const int32_t w = size[0] / 2;
        const int32_t h = size[1] / 2;
        for (KestSpriteBg* sprite : {front_.get(), back_.get()}) {
            if (sprite == nullptr) continue;
            sprite->SetCenter(w, h);
            sprite->SetOrigin(w, h, 0);
        }
    }
    mask_ = KestLoadBg("pic/ov/10111_l2.pgx", 5);
}

ZSong_Particle::~ZSong_Particle() {
    mask_.release();
    back_.release();
    front_.release();
}

ZSong_Particle::Place ZSong_Particle::PlaceAt(int32_t a) const {
    const int32_t life = lifetime_;
    const int32_t cx = E(0, life, a, 170, 640);
    const int32_t cy = E(0, life, a, 745, -110);
    const int32_t radius = E(0, life, a, 450, 180);
    // With a spin of 0.6 the angle grows by about 0.095 radians a second, so 50 seconds make
    // roughly three quarters of a turn.
    const float theta = static_cast<float>(a) / 1000.0f / 3.14159f * 0.5f * spin_ + phase_;
    const float r = radiusFactor_ * static_cast<float>(radius);
    const float dx = r * std::sin(theta);
    const float dy = 0.25f * r * std::cos(theta);
    // The ellipse turned by about 28.8 degrees.
    Place place;
    place.x = 0.876215934753418f * dx - 0.4819187521934509f * dy + static_cast<float>(cx);
    place.y = 0.876215934753418f * dy + 0.4819187521934509f * dx + static_cast<float>(cy);
    // The cosine also gives dy its sign, so the far half is the upper half of the ellipse before
    // it is tilted.
    place.far = std::cos(theta) < 0.0f;
    return place;
}

void ZSong_Particle::OnFrame() {
    // Zeroed first: without a music manager the position stays 0 and the test below removes the
    // particle.
    KestPcmPlayInfo info{};
    info.flags = KestPcmPlayInfo::kPosition | KestPcmPlayInfo::kMean | KestPcmPlayInfo::kPeak;
    if (IKMusicMng* music = KestIfSingleton<IKMusicMng>::Get(IID_KestMusicMngInstance)) music->GetPlayInfo(&info);
    // No music (or its end): the particle goes.
    if (info.position == 0) {
        RemoveFromParent();
        return;
    }
    const int32_t age = time_.GetTime();
    const Place place = PlaceAt(age);
    for (KestSpriteBg* sprite : {front_.get(), back_.get()}) {
        if (sprite == nullptr) continue;
        sprite->SetPositionVector(place.x, place.y, 0.0f);
        sprite->ResetMatrix(true);
        sprite->SetScale(scale_, scale_);
        sprite->ApplySpriteMatrix();
    }
    const int32_t* levels[4] = {info.mean10, info.mean100, info.peak10, info.peak100};
    const int32_t level = levels[levelMeasure_ & 3][1];
    // The level stands in for the elapsed time and 32768 for the duration, so silence still leaves
    // a glow of 80.
    int32_t glow = E(1, 32768, level, 80, 255);
    // Set before the dimming below, so the back sprite keeps the full glow.
    if (back_) back_->SetAlpha(static_cast<uint8_t>(glow));
    // On the far half the particle passes behind the second layer: it fades where that
    // layer's picture is opaque.
    if (place.far && place.x >= 0.0f && place.x < 800.0f && place.y >= 0.0f && place.y < 600.0f) {
        const int32_t alpha = MaskAlpha(mask_.get(), static_cast<int32_t>(place.x), static_cast<int32_t>(place.y));
        // A mask alpha of 128 turns a glow of 200 into 127 * 200 / 255 = 99; 255 hides the front
        // sprite, and -1 leaves the glow alone.
        if (alpha >= 0) glow = (255 - alpha) * glow / 255;
    }
    if (front_) front_->SetAlpha(static_cast<uint8_t>(glow));
    if (age > lifetime_) RemoveFromParent();
}
