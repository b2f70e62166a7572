// Effect_ShakeLayer: the wave, the targets it moves each frame and their restoration.
#include "director/sc_shake.h"

#include <cmath>

#include "core/ease_value.h"
#include "core/float_int.h"
#include "core/guids.h"
#include "core/singleton.h"
#include "data/cdb.h"
#include "director/kest_sc_director.h"
#include "render/display.h"
#include "scenario/sc_player.h"

namespace {

// Moves the whole view or named layers by a time-driven offset per axis. Setup reads the entry,
// clamps its numbers, records where the target layers rest and sets the counter back to not
// started. OnFrame starts the counter on its first call, and from then on adds the wave to the
// rest positions and removes the effect once its duration has passed. OnDetach puts the view or
// the layers back. Setup must come before the frames, since rest_ and the wave's parameters come
// from it.
constexpr int32_t kMaxAmplitude = 1000;

IKDisplay* Display() { return KestIfSingleton<IKDisplay>::Get(IID_KestDisplayInstance); }

void SetScreenOffset(int32_t dx, int32_t dy) {
    IKDisplay* display = Display();
    if (display == nullptr) return;
    int32_t w = 0;
    int32_t h = 0;
    display->GetMode(&w, &h, nullptr, nullptr);
    // The view keeps the mode's size and only its corner moves: dx 10 on a width of 800 gives left
    // 10 and right 810. The saturating add keeps a huge offset from wrapping.
    const RECT view{dx, dy, KestAddSat32(dx, w), KestAddSat32(dy, h)};
    display->SetViewRect(&view);
}

}  // namespace

// "st" stands for the ten layers st0 to st9, and another name for itself. "sc" and an empty target
// give no names, so the layer loops do nothing for them.
std::vector<std::string> Effect_ShakeLayer::LayerNames() const {
    std::vector<std::string> names;
    if (target_ == "st") {
        for (char c = '0'; c <= '9'; ++c) names.push_back(std::string("st") + c);
    } else if (!target_.empty() && target_ != "sc") {
        names.push_back(target_);
    }
    return names;
}

float Effect_ShakeLayer::Offset(int32_t amplitude, int32_t period, int32_t m, int32_t edge, float k) {
    if (period == 0) return 0.0f;
    const float a = static_cast<float>(amplitude);
    // A plain sine: amplitude 10, period 400 and m 100 is a quarter turn, which gives about 10 ×
    // k.
    if (edge == 0) return a * k * std::sin(static_cast<float>(m) * 6.28318f / static_cast<float>(period));
    // The arc shrinks as edge grows: edge 1 gives a fifth of a right angle, 18 degrees, where the
    // sine is almost straight. Dividing by s scales the end of the arc back to the full a × k;
    // halfway along it the result is about 0.506 of that.
    const float angle = 1.570795f / (static_cast<float>(edge) * 5.0f);
    const float s = std::sin(angle);
    const int32_t w = period / 4;
    // A quarter of no length has no slope to follow.
    if (w == 0) return 0.0f;
    // Period 400 makes w 100, so m 250 falls in quarter 2 with f 0.5. The four quarters rise to
    // the peak, fall to 0, sink to the negative peak and return.
    const int32_t quarter = (m / w) % 4;
    const float f = static_cast<float>(m % w) / static_cast<float>(w);
    switch (quarter) {
        case 0:
            return std::sin(f * angle) * a * k / s;
        case 1:
            return std::sin((1.0f - f) * angle) * a * k / s;
        case 2:
            return -a * k * std::sin(f * angle) / s;
        case 3:
            return -a * k * std::sin((1.0f - f) * angle) / s;
        default:
            return 0.0f;  // negative m
    }
}

HRESULT Effect_ShakeLayer::Setup(IKCDBNode* entry, IKCDBNode* page) {
    if (entry == nullptr) {
        RemoveFromParent();
        return 0;
    }
    int32_t time[3];
    KestEffectReadTriple("shake time", KestEffectText(entry, "param/time").c_str(), time);
    duration_ = KestEffectClamp("shake duration", time[0], 0, kEffectMaxMs);
    decayTime_ = KestEffectClamp("shake decay", time[1], 0, kEffectMaxMs);
    decayEase_ = time[2];
    // The shake ends no later than its decay: duration 2000 with decay 500 becomes 500. A duration
    // of 0, which means no end, is not touched here.
    if (decayTime_ != 0 && decayTime_ < duration_) duration_ = decayTime_;
    IKCDBDataLong* lifetime = entry->FindLong("sys/lifetime");
    // With a non-zero lifetime, the wave and the counter are left as they are unless the shake has
    // neither a duration nor a started counter. The times above are read again on every call with
    // an entry.
    if (lifetime == nullptr || lifetime->Get() == 0 || (duration_ == 0 && counter_.GetUserValue() == 0)) {
        if (KestEffectText(entry, "command") == "shake") {
            // The effect line defaults the target to "sc" only in its own map, not in the
            // entry: an absent target is that default, not a target naming nothing.
            target_ = KestEffectText(entry, "param/target");
            if (target_.empty()) target_ = "sc";
            const char* axes[2] = {"param/x", "param/y"};
            for (int i = 0; i < 2; ++i) {
                int32_t v[3];
                // Skipping the six characters of "param/" leaves "x" or "y" as the label.
                KestEffectReadTriple(axes[i] + 6, KestEffectText(entry, axes[i]).c_str(), v);
                amplitude_[i] = KestEffectClamp("shake amplitude", v[0], -kMaxAmplitude, kMaxAmplitude);
                period_[i] = KestEffectClamp("shake period", v[1], -kEffectMaxMs, kEffectMaxMs);
                phase_[i] = KestEffectClamp("shake phase", v[2], -kEffectMaxMs, kEffectMaxMs);
            }
            edge_ = KestEffectNumber(KestEffectText(entry, "param/edge").c_str());
            // Without an id and a duration the shake gets 1000 ms, because OnFrame never removes
            // one whose duration is 0.
            if (KestEffectText(entry, "param/id").empty() && duration_ == 0) duration_ = 1000;
            if (target_ != "sc" && director_ != nullptr) {
                for (const std::string& name : LayerNames()) {
                    IKScLayer* layer = director_->GetLayer(name.c_str());
                    // A layer already in rest_ is not read again: it may be displaced by the
                    // running shake, and that offset would become its resting place.
                    if (layer == nullptr || rest_.count(name) != 0) continue;
                    const float* p = layer->GetPosition();
                    // The real y is kept: a stand moved off the bottom line rests where it was.
                    rest_[name] = ShakeRestPosition{p[0], p[1], p[2]};
                }
            }
        }
        counter_.Reset(0, 0);
    }
    if (page != nullptr && target_ != "sc" && HasParent()) {
        page->GetLong("page_setting/scene_fade/dynamic")->Set(1);
    }
    return 0;
}

void Effect_ShakeLayer::OnFrame() {
    // The first frame only starts the clock, so nothing moves until the next one.
    if (counter_.GetUserValue() == 0) {
        counter_.Reset(0, 1);
        return;
    }
    const int32_t t = counter_.GetTime();
    const float k = decayTime_ != 0 ? KestEaseValue<float>(decayEase_, decayTime_, t, 1.0f, 0.0f) : 1.0f;
    // The phase is added to the elapsed time, so with period 400 a phase of 100 starts the wave at
    // its peak.
    float dx = Offset(amplitude_[0], period_[0], KestAddSat32(t, phase_[0]), edge_, k);
    float dy = Offset(amplitude_[1], period_[1], KestAddSat32(t, phase_[1]), edge_, k);
    IKScPlayer* player = director_ != nullptr ? director_->GetPlayer() : nullptr;
    // While the player processes a request the target is held at rest, but the clock runs on.
    if (player != nullptr && player->IsProcessingRequest()) dx = dy = 0.0f;
    if (target_ == "sc") {
        SetScreenOffset(KestTruncToInt32(dx), KestTruncToInt32(dy));
    } else if (director_ != nullptr) {
        for (const std::string& name : LayerNames()) {
            IKScLayer* layer = director_->GetLayer(name.c_str());
            if (layer == nullptr) continue;
            ShakeRestPosition r;
            if (auto it = rest_.find(name); it != rest_.end()) r = it->second;
            layer->SetPosition(KestTruncToInt32(r.x + dx), KestTruncToInt32(r.y + dy), 0);
            KestSpriteMatrix matrix;
            matrix.ApplyTo(layer);
        }
    }
    // The comparison is strict, so a frame at exactly the duration still belongs to the shake.
    if (duration_ != 0 && t > duration_) RemoveFromParent();
}

void Effect_ShakeLayer::OnDetach() {
    if (target_ == "sc") {
        SetScreenOffset(0, 0);
        return;
    }
    if (director_ == nullptr) return;
    for (const std::string& name : LayerNames()) {
        IKScLayer* layer = director_->GetLayer(name.c_str());
        if (layer == nullptr) continue;
        ShakeRestPosition r;
        if (auto it = rest_.find(name); it != rest_.end()) r = it->second;
        layer->SetPosition(KestTruncToInt32(r.x), KestTruncToInt32(r.y), 0);
        // Dropping the record lets a later Setup take the layer's position afresh.
        rest_.erase(name);
    }
}
