// The distortion: the grid's points, their circling, the cells drawn from them, and the page
// effect that fades the strength in and out.
#include "director/sc_distortion.h"

#include <algorithm>
#include <cmath>

#include "core/ease_value.h"
#include "core/float_int.h"
#include "core/guids.h"
#include "core/root_job.h"
#include "core/singleton.h"
#include "data/cdb.h"
#include "platform/random.h"

namespace {

constexpr int32_t kMinCell = 8;
constexpr int32_t kMaxCell = 4096;
constexpr int32_t kMaxRate = 10000;

// A uniform draw from -50 to 49.
int32_t DrawOffset() { return kp::ScriptRandom() % 100 - 50; }

}  // namespace

using DistortionPulugin = KestEffectDistortion::DistortionPulugin;

// Clamping here as well as in Setup covers direct construction; the minimum of 8 keeps the
// divisions in BuildGrid away from zero.
DistortionPulugin::DistortionPulugin(int32_t cellWidth, int32_t cellHeight, float angleRate, float speedRate)
    : cellWidth_(std::clamp(cellWidth, kMinCell, kMaxCell)),
      cellHeight_(std::clamp(cellHeight, kMinCell, kMaxCell)),
      angleRate_(angleRate),
      speedRate_(speedRate) {}

HRESULT DistortionPulugin::Attach(KestSpriteEffector* effector) {
    effector_ = effector;
    if (effector_ != nullptr) effector_->SetActive(true);
    counter_.Reset(0, 0);
    return 0;
}

HRESULT DistortionPulugin::Detach() {
    if (effector_ != nullptr) effector_->SetActive(false);
    return 0;
}

// Lays points at the cell corners, the last column and row pulled in to the picture's edge. A
// width of 800 with cells of 64 gives 13 cells and 14 columns; the last point would fall at 832
// and is held at 800, so the last cell is 32 wide.
void DistortionPulugin::BuildGrid(int32_t w, int32_t h) {
    grid_.clear();
    columns_ = (w + cellWidth_ - 1) / cellWidth_ + 1;
    rows_ = (h + cellHeight_ - 1) / cellHeight_ + 1;
    if (rows_ <= 0 || columns_ <= 0) {
        rows_ = columns_ = 0;
        return;
    }
    grid_.reserve(static_cast<size_t>(rows_) * static_cast<size_t>(columns_));
    for (int32_t i = 0; i < rows_; ++i) {
        for (int32_t j = 0; j < columns_; ++j) {
            DistortionGridPoint p;
            // Edge points are held only across their edge: the left and right columns keep x but
            // may slide in y, and the corners stay put. This keeps the border of the sampled area
            // on the picture's edge.
            p.fixedX = (j == 0 || j == columns_ - 1) ? 1 : 0;
            p.fixedY = (i == 0 || i == rows_ - 1) ? 1 : 0;
            p.baseX = std::min(w, j * cellWidth_);
            p.baseY = std::min(h, i * cellHeight_);
            p.x = p.baseX;
            p.y = p.baseY;
            const float r1 = static_cast<float>(DrawOffset());
            // At rate 1 the phase lies between -5.0 and 4.9 radians, so neighbouring points start
            // at unrelated angles.
            p.phase = r1 / 10.0f * angleRate_;
            const float r2 = static_cast<float>(DrawOffset());
            // A draw of -50 at rate 1 gives about -0.00105 radians per time unit, a full turn in
            // about 6000 units; the sign sets the direction, and a draw of 0 leaves the angle
            // still.
            p.angularSpeed = r2 * 2.09439342143014e-4f / 10.0f * angleRate_;
            const float r3 = static_cast<float>(DrawOffset());
            // Ten times slower than the turning for equal draws and rates. Only this value uses
            // the speed rate; the angle rate scales both phase and turning.
            p.radiusFrequency = r3 * 2.09439349418972e-5f / 10.0f * speedRate_;
            grid_.push_back(p);
        }
    }
}

// Places each point from its base and the absolute time, not from its last position, so skipped
// frames or a restarted counter cause no drift.
void DistortionPulugin::MoveGrid(int32_t t) {
    const float ft = static_cast<float>(t);
    const float quarter = static_cast<float>(cellWidth_ / 4);
    for (DistortionGridPoint& p : grid_) {
        // The radius swings between 0 and twice the quarter: cells 64 wide give 0 to 32, on both
        // axes. At time 0 it is 16, so the grid starts already displaced.
        p.radius = (std::sin(ft * p.radiusFrequency) + 1.0f) * quarter;
        const float angle = ft * p.angularSpeed + p.phase;
        if (p.fixedX == 0) p.x = KestTruncToInt32(p.radius * std::sin(angle) + static_cast<float>(p.baseX));
        if (p.fixedY == 0) p.y = KestTruncToInt32(p.radius * std::cos(angle) + static_cast<float>(p.baseY));
    }
}

bool DistortionPulugin::Update(IKBg* source) {
    // The size is taken when the grid is first built; while it holds points, later sources are
    // drawn with the same grid.
    if (grid_.empty() && source != nullptr) {
        int32_t w = 0;
        int32_t h = 0;
        source->QuerySize(&w, &h);
        BuildGrid(w, h);
    }
    MoveGrid(counter_.GetTime());
    return true;
}

// The moved points choose what is sampled and the base points where it lands, so the target cells
// always tile the picture without gaps, however the grid bends. An unbuilt grid has no cells to
// draw.
HRESULT DistortionPulugin::Draw(IKBg* target, const RECT* clip, IKBg* source) {
    if (target == nullptr || source == nullptr) return 0;
    for (int32_t i = 0; i + 1 < rows_; ++i) {
        for (int32_t j = 0; j + 1 < columns_; ++j) {
            // Corner order is top left, top right, bottom left, bottom right, the same for both
            // quads.
            const DistortionGridPoint* corner[4] = {
                &grid_[static_cast<size_t>(i) * columns_ + j], &grid_[static_cast<size_t>(i) * columns_ + j + 1],
                &grid_[static_cast<size_t>(i + 1) * columns_ + j],
                &grid_[static_cast<size_t>(i + 1) * columns_ + j + 1]};
            POINT from[4];
            POINT to[4];
            for (int k = 0; k < 4; ++k) {
                from[k] = POINT{corner[k]->x, corner[k]->y};
                to[k] = POINT{corner[k]->baseX, corner[k]->baseY};
            }
            target->BltQuad(source, from, to, 255, clip, 0, 0);
        }
    }
    const int32_t a = effector_ != nullptr ? effector_->GetAlpha() : 255;
    // Strength is made by laying the undistorted source over the cells: alpha 64 covers them at
    // 191, alpha 0 hides them fully, and 255 needs no second copy.
    if (a != 255) target->Blt(source, 0, 0, 255 - a, nullptr, nullptr, clip, 0);
    return 0;
}

KestEffectDistortion::KestEffectDistortion(int32_t cellWidth, int32_t cellHeight, float angleRate, float speedRate) {
    CreatePlugin(cellWidth, cellHeight, angleRate, speedRate);
}

void KestEffectDistortion::CreatePlugin(int32_t cellWidth, int32_t cellHeight, float angleRate, float speedRate) {
    plugin = ref_ptr<DistortionPulugin>(new DistortionPulugin(cellWidth, cellHeight, angleRate, speedRate));
    SetPlugin(plugin.get());
}

// Effect_Yugami -------------------------------------------------------------------------------

Effect_Yugami::Effect_Yugami() {
    MarkPersistent();
    // The counter's user value is the stage of the effect: 0 not set up, 1 fading in, 2 holding, 3
    // fading out, 4 finished. Each Reset changes stage and restarts the time together.
    counter_.Reset(0, 0);
}

void Effect_Yugami::RemoveEffector() {
    if (KestEffectDistortion* effector = effector_.get()) {
        if (effector->HasParent()) effector->RemoveFromParent();
    }
    effector_.release();
}

HRESULT Effect_Yugami::Setup(IKCDBNode* entry, IKCDBNode*) {
    // A null entry asks the effect to end. A fade-out already running is left alone, since another
    // Reset would start it over.
    if (entry == nullptr) {
        if (counter_.GetUserValue() == 4) {
            RemoveFromParent();
        } else if (counter_.GetUserValue() != 3) {
            counter_.Reset(0, 3);
        }
        return 0;
    }
    cellWidth_ = KestEffectBounded("yugami lx", KestEffectText(entry, "param/lx").c_str(), kMinCell, kMaxCell);
    cellHeight_ = KestEffectBounded("yugami ly", KestEffectText(entry, "param/ly").c_str(), kMinCell, kMaxCell);
    angleRate_ = KestEffectBounded("yugami rad_rate", KestEffectText(entry, "param/rad_rate").c_str(), -kMaxRate, kMaxRate);
    speedRate_ = KestEffectBounded("yugami spd_rate", KestEffectText(entry, "param/spd_rate").c_str(), -kMaxRate, kMaxRate);
    fadeIn_ = KestEffectBounded("yugami fadein_time", KestEffectText(entry, "param/fadein_time").c_str(), 0, kEffectMaxMs);
    fadeOut_ = KestEffectBounded("yugami fadeout_time", KestEffectText(entry, "param/fadeout_time").c_str(), 0, kEffectMaxMs);
    // On a running effect a new entry changes only the stored values: OnFrame picks up the fade
    // times, but cell size and rates reach the effector only when it is created below.
    if (counter_.GetUserValue() != 0) return 0;
    effector_ = ref_ptr<KestEffectDistortion>(new KestEffectDistortion(
        cellWidth_, cellHeight_, static_cast<float>(angleRate_) / 100.0f, static_cast<float>(speedRate_) / 100.0f));
    if (KestRootJob* root = KestIfSingleton<KestRootJob>::Get(IID_KestRootJobInstance)) {
        root->AddChild(effector_.get(), 10001);
    }
    counter_.Reset(0, 1);
    // Starts at strength 0 so that nothing distorted shows before the first OnFrame.
    effector_->SetAlpha(0);
    return 0;
}

void Effect_Yugami::OnFrame() {
    const int32_t t = counter_.GetTime();
    KestEffectDistortion* effector = effector_.get();
    switch (counter_.GetUserValue()) {
        case 1:
            if (effector != nullptr) effector->SetAlpha(static_cast<uint8_t>(KestEaseValue<int32_t>(0, fadeIn_, t, 0, 255)));
            // The comparison is strict: with a fade of 1000, the stage changes at 1001, and the
            // next frame sets the full 255.
            if (t > fadeIn_) counter_.Reset(0, 2);
            break;
        case 2:
            if (effector != nullptr) effector->SetAlpha(255);
            break;
        case 3:
            if (effector != nullptr) effector->SetAlpha(static_cast<uint8_t>(KestEaseValue<int32_t>(0, fadeOut_, t, 255, 0)));
            if (t > fadeOut_) counter_.Reset(0, 4);
            break;
        case 4:
            // Faded out: at strength 0 the effector only copies the frame, so it goes, and the
            // effect with it, rather than stay drawing every cell after the effect is over.
            if (effector != nullptr) effector->SetAlpha(0);
            RemoveEffector();
            RemoveFromParent();
            break;
        default:
            break;
    }
}

// The effector hangs under the root job, not under this effect, so it must be taken off here when
// the effect is removed at any stage. After stage 4 it is already gone and the call does nothing.
void Effect_Yugami::OnDetach() { RemoveEffector(); }
