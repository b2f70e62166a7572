// KestDisplayDx9: the per-frame Render (pending changes, the frame pass, present of what
// changed), CaptureScreen and GetDrawTarget.
#include <algorithm>
#include <cmath>

#include "core/guids.h"
#include "core/interface_mng.h"
#include "core/root_job.h"
#include "platform/display_gdi.h"
#include "platform/window.h"
#include "render/display_dx9.h"
#include "render/draw_target.h"
#include "render/kest_scene_fader.h"
#include "render/rect_ops.h"

using namespace kp;

namespace {

// Fills r clipped to u with the brush, when anything is left.
void FillClipped(HDC dc, const RECT& r, const RECT& u, HBRUSH brush) {
    RECT c;
    if (KestRectIntersect(c, r, u)) FillRect(dc, &c, brush);
}

}  // namespace

RECT KestDisplayDx9::CurrentFittedRect() {
    RECT client{0, 0, 0, 0};
    GetClientRect(Handle(), &client);
    return FittedRect(current_.width, current_.height, client.right - client.left, client.bottom - client.top);
}

HRESULT KestDisplayDx9::Render(bool runFrame) {
    // 1. Logical screen: (re)initialise the root job with the new size; a new scene fader.
    if (requestedScreen_.width != screen_.width || requestedScreen_.height != screen_.height ||
        requestedScreen_.depth != screen_.depth || !KestRectSame(requestedScreen_.rect, screen_.rect)) {
        screen_ = requestedScreen_;
        if (!rootJob_) KestCreateInstance(CLSID_KestRootJob, rootJob_);
        if (rootJob_) {
            const int32_t size[2] = {screen_.width, screen_.height};
            rootJob_->Init(size);
        }
        sceneFader_ = new KestSceneFader(this);
    }
    // 2. The frame pass.
    if (runFrame && rootJob_) rootJob_->FramePass();
    // 3. Mode.
    if (requested_.width != current_.width || requested_.height != current_.height ||
        requested_.bits != current_.bits || requested_.fullScreen != current_.fullScreen) {
        modeChangePending_ = true;
        SwitchMode(&requested_, &current_);  // its result is not examined
        current_ = requested_;
        modeChangePending_ = false;
    } else {
        // A request taken back before this frame: nothing is pending any more, so that
        // WM_MOVE records the window's position again.
        modeChangePending_ = false;
    }
    // 4. View.
    if (!KestRectSame(requestedView_, view_)) {
        view_ = requestedView_;
        Invalidate(nullptr);
    }
    const int32_t W = current_.width, H = current_.height;
    const RECT M{0, 0, W, H};
    // 5. How window positions map to the logical screen, for the mouse.
    if (runFrame && rootJob_) {
        const RECT mapped = d3d_ ? CurrentFittedRect() : M;
        rootJob_->SetRects(&mapped, &view_);
    }
    // 6-8. The picture and what changed in it.
    IKDrawTarget* target = rootJob_ ? rootJob_->GetCurrentDrawTarget() : nullptr;
    if (!target) return S_OK;
    IKBg* picture = target->GetPicture();
    if (IKMultiRects* dirty = rootJob_->GetDirtyRects()) {
        if (const RECT* bounds = dirty->GetBounds()) Invalidate(bounds);
    }
    // The dirty rectangles are those of the target drawn this frame. When it is another target
    // than the one shown before (a render layer opened or closed: a held picture let go, a
    // scene's effector gone), the window still shows the old target outside them: repaint
    // whole. The target is held, so a new one can never take the old one's address.
    if (target != shownTarget_.get()) {
        shownTarget_ = target;
        Invalidate(nullptr);
    }
    if (!picture) return S_OK;
    // A frame the device side lost (made again, not shown) repaints whole.
    if (d3d_ && d3d_->TakeRepaintAll()) Invalidate(nullptr);
    // 9. Nothing changed.
    const bool scaled = (view_.right - view_.left) != W || (view_.bottom - view_.top) != H;
    if (!repaintPending_ && !scaled && !repaintAll_) return S_OK;
    // 10. The device path while the device can be drawn to, else the window path.
    const bool device = d3d_ && d3d_->RestoreDevice();
    if (device && d3d_->TakeRepaintAll()) repaintAll_ = true;
    // 11. The repaint rectangle; it keeps its value for a later scaled frame.
    const RECT U = repaintAll_ ? *picture->GetRect() : repaint_;
    repaintPending_ = false;
    repaintAll_ = false;
    if (device) {
        // 12.
        if (HDC dc = d3d_->GetDC()) {
            DrawFrame(dc, picture, U);
            d3d_->ReleaseDC();
        }
        const RECT fitted = CurrentFittedRect();
        if (!d3d_->Present(&fitted)) Invalidate(nullptr);
        return S_OK;
    }
    // 13.
    HWND hwnd = Handle();
    if (HDC dc = GetDC(hwnd)) {
        DrawFrame(dc, picture, U);
        ReleaseDC(hwnd, dc);
    }
    return S_OK;
}

void KestDisplayDx9::DrawFrame(HDC dc, IKBg* picture, const RECT& U) {
    HDC source = picture->GetDC();
    if (!source) return;
    const int32_t W = current_.width, H = current_.height;
    const RECT M{0, 0, W, H};
    const RECT& V = view_;
    HBRUSH black = GetStockObject(BLACK_BRUSH);
    const bool scaled = (V.right - V.left) != W || (V.bottom - V.top) != H;
    if (!scaled) {
        if (V.left >= W || V.right <= 0 || V.top >= H || V.bottom <= 0) {
            FillRect(dc, &M, GetStockObject(WHITE_BRUSH));
            return;
        }
        const RECT A{std::max(0, -V.left), std::max(0, -V.top), W - std::max(0, V.left), H - std::max(0, V.top)};
        RECT Q;
        if (KestRectIntersect(Q, A, U)) {
            BitBlt(dc, Q.left, Q.top, Q.right - Q.left, Q.bottom - Q.top, source, Q.left + V.left, Q.top + V.top, SRCCOPY);
        }
        FillClipped(dc, RECT{0, 0, W, A.top}, U, black);
        FillClipped(dc, RECT{0, A.bottom, W, H}, U, black);
        FillClipped(dc, RECT{0, A.top, A.left, A.bottom}, U, black);
        FillClipped(dc, RECT{A.right, A.top, W, A.bottom}, U, black);
        return;
    }
    RECT R;
    if (!KestRectIntersect(R, screen_.rect, V)) {
        FillRect(dc, &M, GetStockObject(WHITE_BRUSH));
        return;
    }
    const float sx = static_cast<float>(W) / static_cast<float>(V.right - V.left);
    const float sy = static_cast<float>(H) / static_cast<float>(V.bottom - V.top);
    const int32_t left = static_cast<int32_t>(std::trunc(static_cast<float>(R.left - V.left) * sx));
    const int32_t top = static_cast<int32_t>(std::trunc(static_cast<float>(R.top - V.top) * sy));
    const int32_t right = W + static_cast<int32_t>(std::trunc(static_cast<float>(R.right - V.right) * sx));
    const int32_t bottom = H + static_cast<int32_t>(std::trunc(static_cast<float>(R.bottom - V.bottom) * sy));
    StretchBlt(dc, left, top, right - left, bottom - top, source, R.left, R.top, R.right - R.left, R.bottom - R.top,
               SRCCOPY);
    FillClipped(dc, RECT{0, 0, W, top}, U, black);
    FillClipped(dc, RECT{0, bottom, W, H}, U, black);
    FillClipped(dc, RECT{0, std::max(top, 0), left, std::min(bottom, H)}, U, black);
    FillClipped(dc, RECT{right, std::max(top, 0), W, std::min(bottom, H)}, U, black);
}

HRESULT KestDisplayDx9::CaptureScreen(IKBg* out) {
    IKDrawTarget* target = rootJob_ ? rootJob_->GetCurrentDrawTarget() : nullptr;
    if (!target || !out) return E_FAIL;
    return out->CopyFrom(target->GetPicture()) < 0 ? E_FAIL : S_OK;
}

IKDrawTarget* KestDisplayDx9::GetDrawTarget() {
    return rootJob_ ? rootJob_->GetCurrentDrawTarget() : nullptr;
}
