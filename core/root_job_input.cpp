// KestRootJob: the input pass (mouse hit, focus following the mouse, keyboard navigation by
// navigation records or a geometric search, dispatch of OnInput) and the focus, focus-scope
// and capture operations.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/float_int.h"
#include "core/input.h"
#include "core/mouse.h"
#include "core/root_job.h"
#include "sprite/sprite_base.h"

namespace {

KestUISprite* AsUI(KestJob* job) { return static_cast<KestUISprite*>(job); }

// Direction codes of the search.
constexpr int32_t kDirLeft = 4;
constexpr int32_t kDirRight = 6;
constexpr int32_t kDirUp = 8;
constexpr int32_t kDirDown = 2;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Focus, scope and capture.

KestJob* KestRootJob::GetFocusSprite() { return focus_; }
KestJob* KestRootJob::GetFocusScope() { return scope_; }
KestJob* KestRootJob::GetCaptureSprite() { return capture_; }

bool KestRootJob::IsInScope(KestJob* job) {
    if (scope_ == nullptr) return true;
    for (KestJob* j = job; j != nullptr; j = j->GetParent()) {
        if (j == scope_) return true;
    }
    return false;
}

HRESULT KestRootJob::SetFocusSprite(KestJob* sprite) {
    if (capture_ != nullptr) return S_OK;
    if (sprite == nullptr) {
        if (focus_ != nullptr) AsUI(focus_)->OnLostFocus();
        focus_ = nullptr;
        return S_OK;
    }
    // Only interface sprites carry the focus hooks and the navigation record.
    if (!(sprite->GetFlags() & kFlagInput)) return E_FAIL;
    if (sprite->GetRoot() != this) return E_FAIL;
    const KestSprite::DrawState* world = AsUI(sprite)->GetWorldState();
    if (world == nullptr || world->inputLock != 0 || !world->visible) return E_FAIL;
    if (!IsInScope(sprite)) return E_FAIL;
    if (focus_ != nullptr) AsUI(focus_)->OnLostFocus();
    focus_ = sprite;
    AsUI(sprite)->OnGotFocus();
    return S_OK;
}

HRESULT KestRootJob::SetFocusScope(KestJob* scope) {
    scope_ = scope;
    if (scope_ != nullptr && focus_ != nullptr && !IsInScope(focus_)) SetFocusSprite(nullptr);
    return S_OK;
}

HRESULT KestRootJob::SetCaptureSprite(KestJob* sprite) {
    if (sprite == nullptr) {
        capture_ = nullptr;
        return S_OK;
    }
    if (capture_ != nullptr) return capture_ == sprite ? S_OK : E_FAIL;
    SetFocusSprite(sprite);
    if (focus_ != sprite) return E_FAIL;
    capture_ = sprite;
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// Geometry of the searches.

KestRootJob::SpriteRect KestRootJob::RectOf(KestSprite* sprite) {
    const KestSprite::DrawState* world = sprite->GetWorldState();
    SpriteRect r{0, 0, 0, 0};
    if (!world->matrixFlag) {
        r.x0 = KestTruncToInt32(world->position[0]);
        r.y0 = KestTruncToInt32(world->position[1]);
        const int32_t* size = sprite->GetSize();
        r.width = size ? size[0] : 0;
        r.height = size ? size[1] : 0;
        return r;
    }
    float minX = world->corners[0][0];
    float minY = world->corners[0][1];
    float maxX = minX;
    float maxY = minY;
    for (int i = 1; i < 4; ++i) {
        minX = std::min(minX, world->corners[i][0]);
        minY = std::min(minY, world->corners[i][1]);
        maxX = std::max(maxX, world->corners[i][0]);
        maxY = std::max(maxY, world->corners[i][1]);
    }
    r.x0 = KestTruncToInt32(minX);
    r.y0 = KestTruncToInt32(minY);
    r.width = KestTruncToInt32(maxX - minX);
    r.height = KestTruncToInt32(maxY - minY);
    return r;
}

// The interface sprite of this pass whose address a navigation record holds, or null. The
// value is compared before anything is called on it: a record may still name a sprite that
// has been released.
KestJob* KestRootJob::CollectedReceiver(intptr_t value) {
    for (const NodeEntry& entry : receivers_) {
        if (reinterpret_cast<intptr_t>(AsUI(entry.job)) == value) return entry.job;
    }
    return nullptr;
}

bool KestRootJob::Triggered(uint32_t action) {
    IKInput* input = input_.get();
    return input != nullptr && (input->GetState(action) & kStateTriggered) != 0;
}

// The first sprite a direction key focuses when nothing has the focus: the one nearest the
// screen's top-left corner by x*x + 10*y*y; the top-most wins a tie.
KestJob* KestRootJob::FirstPick() {
    KestJob* best = nullptr;
    int64_t bestScore = 0;
    auto inside = [this](int64_t x, int64_t y) {
        return screen_.left <= x && x < screen_.right && screen_.top <= y && y < screen_.bottom;
    };
    for (size_t i = receivers_.size(); i-- > 0;) {
        const NodeEntry& entry = receivers_[i];
        KestUISprite* ui = AsUI(entry.job);
        const KestSprite::DrawState* world = ui->GetWorldState();
        if (!world->visible) continue;
        if (entry.flags & kFlagBarrier) break;
        if (world->inputLock != 0 || ui->GetKeyNavigation() == nullptr || !IsInScope(entry.job)) continue;
        const SpriteRect r = RectOf(ui);
        const int64_t x0 = r.x0;
        const int64_t y0 = r.y0;
        const int64_t x1 = world->matrixFlag ? x0 : x0 + r.width;
        const int64_t y1 = world->matrixFlag ? y0 : y0 + r.height;
        if (!inside(x0, y0) && !inside(x1, y1)) continue;
        const int64_t score = x0 * x0 + 10 * y0 * y0;
        if (best == nullptr || score < bestScore) {
            best = entry.job;
            bestScore = score;
        }
    }
    return best;
}

// The nearest interface sprite from the focus in a direction, found in cones of widening
// slope that open from the focus edge on that side.
KestJob* KestRootJob::Search(int32_t direction) {
    if (focus_ == nullptr || receivers_.empty()) return nullptr;
    const SpriteRect f = RectOf(AsUI(focus_));
    const int64_t x0 = f.x0;
    const int64_t y0 = f.y0;
    const int64_t right = x0 + f.width;
    const int64_t bottom = y0 + f.height;
    const int64_t cx = (x0 + right) / 2;
    const int64_t cy = (y0 + bottom) / 2;
    const bool vertical = direction == kDirUp || direction == kDirDown;
    static constexpr double kSlopes[4] = {0.0005, 0.5, 1.0, 5.0};

    for (double slope : kSlopes) {
        const double k = vertical ? 1.0 / slope : slope;
        KestJob* best = nullptr;
        double bestScore = 0.0;
        for (size_t i = receivers_.size(); i-- > 0;) {
            const NodeEntry& entry = receivers_[i];
            KestUISprite* ui = AsUI(entry.job);
            const KestSprite::DrawState* world = ui->GetWorldState();
            if (!world->visible) continue;
            if (entry.flags & kFlagBarrier) break;
            if ((entry.flags & kFlagSwallow) || entry.job == focus_ || world->inputLock != 0 ||
                ui->GetKeyNavigation() == nullptr || !IsInScope(entry.job)) {
                continue;
            }
            const SpriteRect c = RectOf(ui);
            const int64_t cx0 = c.x0;
            const int64_t cy0 = c.y0;
            const int64_t cx1 = cx0 + c.width;
            const int64_t cy1 = cy0 + c.height;
            const int64_t ccx = (cx0 + cx1) / 2;
            const int64_t ccy = (cy0 + cy1) / 2;
            bool side = false;
            switch (direction) {
                case kDirRight: side = ccx > cx; break;
                case kDirLeft: side = ccx < cx; break;
                case kDirUp: side = ccy < cy; break;
                case kDirDown: side = ccy > cy; break;
                default: break;
            }
            if (!side) continue;
            const int64_t cornerX[4] = {cx0, cx1, cx0, cx1};
            const int64_t cornerY[4] = {cy0, cy0, cy1, cy1};
            bool inCone = false;
            for (int n = 0; n < 4 && !inCone; ++n) {
                const double px = static_cast<double>(cornerX[n]);
                const double py = static_cast<double>(cornerY[n]);
                const double l = static_cast<double>(x0);
                const double t = static_cast<double>(y0);
                const double r = static_cast<double>(right);
                const double b = static_cast<double>(bottom);
                switch (direction) {
                    case kDirRight: inCone = px >= r && py > t - k * (px - r) && py < b + k * (px - r); break;
                    case kDirLeft: inCone = px < l && py > t + k * (px - l) && py < b - k * (px - l); break;
                    case kDirUp: inCone = py < t && py < t + k * (px - l) && py < t - k * (px - r); break;
                    case kDirDown: inCone = py >= b && py > b - k * (px - l) && py > b + k * (px - r); break;
                    default: break;
                }
            }
            if (!inCone) continue;
            int64_t dx = std::llabs(ccx - cx) - f.width / 4;
            int64_t dy = std::llabs(ccy - cy) - f.height / 4;
            if (dx < 0) dx = 0;
            if (dy < 0) dy = 0;
            const double ddx = static_cast<double>(dx);
            const double ddy = static_cast<double>(dy);
            const double score = vertical ? ddy * ddy + 50.0 * ddx * ddx : ddx * ddx + 50.0 * ddy * ddy;
            if (best == nullptr || score < bestScore) {
                best = entry.job;
                bestScore = score;
            }
        }
        if (best != nullptr) return best;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// The input pass.

void KestRootJob::InputPass() {
    // Held for the whole pass: a handler may replace them.
    const ref_ptr<IKMouse> mouseHold = mouse_;
    const ref_ptr<IKInput> inputHold = input_;
    IKMouse* mouse = mouseHold.get();
    IKInput* input = inputHold.get();

    // 1. The mouse hit: the top-most visible interface sprite under the cursor.
    KestJob* hit = nullptr;
    bool mouseFocused = false;
    if (mouse != nullptr && !receivers_.empty()) {
        const POINT* position = mouse->GetPosition();
        const POINT point = position ? *position : POINT{0, 0};
        for (size_t i = receivers_.size(); i-- > 0;) {
            const NodeEntry& entry = receivers_[i];
            KestUISprite* ui = AsUI(entry.job);
            const KestSprite::DrawState* world = ui->GetWorldState();
            if (!world->visible) continue;
            if (entry.flags & kFlagBarrier) break;
            if (!IsInScope(entry.job)) continue;
            if (world->inputLock != 0) continue;
            if (!ui->HitTest(&point)) continue;
            if (entry.flags & kFlagSwallow) break;
            hit = entry.job;
            if (mouse->HasMoved()) {
                SetFocusSprite(hit);
                mouseFocused = true;
            }
            break;
        }
    }

    // 2. Keys.
    if (input != nullptr && !mouseFocused) {
        KestJob* focus = focus_;
        if (focus == nullptr) {
            if (Triggered(kActionLeft) || Triggered(kActionRight) || Triggered(kActionUp) ||
                Triggered(kActionDown)) {
                if (KestJob* pick = FirstPick()) SetFocusSprite(pick);
            }
        } else {
            const KestUISprite::KeyNavigation* nav = AsUI(focus)->GetKeyNavigation();
            if (hit == nullptr && nav == nullptr) {
                // A sprite the mouse focused loses the focus once the mouse is over none.
                SetFocusSprite(nullptr);
            } else if (nav != nullptr) {
                intptr_t value = 0;
                int32_t direction = 0;
                if (nav->left != 0 && Triggered(kActionLeft)) {
                    value = nav->left;
                    direction = kDirLeft;
                } else if (nav->right != 0 && Triggered(kActionRight)) {
                    value = nav->right;
                    direction = kDirRight;
                } else if (nav->up != 0 && Triggered(kActionUp)) {
                    value = nav->up;
                    direction = kDirUp;
                } else if (nav->down != 0 && Triggered(kActionDown)) {
                    value = nav->down;
                    direction = kDirDown;
                }
                if (direction != 0) {
                    KestJob* target = nullptr;
                    switch (value) {
                        case -1: target = Search(direction); break;
                        case -2: target = Search(kDirLeft); break;
                        case -3: target = Search(kDirRight); break;
                        case -4: target = Search(kDirUp); break;
                        case -5: target = Search(kDirDown); break;
                        default:
                            // Any other negative value names no sprite; a positive one only
                            // when it is an interface sprite of this pass.
                            if (value > 0) target = CollectedReceiver(value);
                            break;
                    }
                    if (target != nullptr) SetFocusSprite(target);
                }
            }
        }
    }

    // 3. The cursor stays visible while the mouse drives the focus.
    if (mouse != nullptr && focus_ != nullptr && AsUI(focus_)->GetKeyNavigation() == nullptr) {
        mouse->ResetIdleTimer();
    }

    // 4. Dispatch, top-most first. A handler may run a whole modal loop (and with it nested
    // frame passes that rebuild the lists), so the walk goes over a copy whose jobs are held.
    const std::vector<NodeEntry> receivers(receivers_);
    for (const NodeEntry& entry : receivers) entry.job->AddRef();
    KestJob* focus = focus_;
    bool focusPassed = false;
    for (size_t i = receivers.size(); i-- > 0;) {
        const NodeEntry& entry = receivers[i];
        KestUISprite* ui = AsUI(entry.job);
        int32_t lock = ui->GetWorldState()->inputLock;
        if (entry.job == focus) focusPassed = true;
        // A barrier above the focused sprite takes the focus away.
        if ((entry.flags & kFlagBarrier) && !focusPassed) SetFocusSprite(nullptr);
        if (!IsInScope(entry.job)) lock |= 1;
        ui->OnInput(lock, mouse, ui->GetKeyNavigation() != nullptr ? input : nullptr);
    }
    for (const NodeEntry& entry : receivers) entry.job->Release();
}
