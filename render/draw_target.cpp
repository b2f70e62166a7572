// KestDrawTarget2D: a device-independent picture without alpha (the display can blit it as
// it is), its dirty-rectangle set and a clear colour.
#include "render/draw_target.h"

#include "core/guids.h"
#include "core/interface_mng.h"

KestDrawTarget2D::KestDrawTarget2D() {
    // The set is made before the grid call, but that call returns at once here because there is no
    // picture yet; the first real grid is laid in SetSize.
    ref_ptr<KestMultiRects>::create_new(dirty_);
    ResetDirtyGrid(kCellWidth, kCellHeight);
}

KestDrawTarget2D::~KestDrawTarget2D() {
    picture_.release();
    dirty_.release();
}

int32_t KestDrawTarget2D::GetTargetType() { return 1; }

HRESULT KestDrawTarget2D::SetSize(const int32_t size[2]) {
    if (size == nullptr) return E_INVALIDARG;
    size_[0] = size[0];
    size_[1] = size[1];
    // The order matters: the picture is replaced, then created at the new size, and only then is
    // the grid laid, since ResetDirtyGrid reads its bounds from the picture.
    KestCreateInstance<IKBg>(CLSID_KestBg, picture_);
    if (IKBg* picture = picture_.get()) picture->Create(size_[0], size_[1], false, true);
    ResetDirtyGrid(kCellWidth, kCellHeight);
    return S_OK;
}

const int32_t* KestDrawTarget2D::GetSize() { return size_; }

HRESULT KestDrawTarget2D::SetClearColor(uint32_t colour) {
    clearColor_ = colour;
    return S_OK;
}

HRESULT KestDrawTarget2D::ClearRect(const RECT* rect) {
    IKBg* picture = picture_.get();
    // Before SetSize there is nothing to fill.
    if (picture == nullptr) return E_FAIL;
    const uint32_t opacity = clearColor_ >> 24;
    if (opacity == 0) return S_OK;
    // The clear colour keeps red in the low byte while FillArea takes red in bits 16 to 23, so red
    // and blue change places. For example 0x80FF0000 gives opacity 128 and colour 0x000000FF, a
    // half-opaque blue.
    const uint32_t red = clearColor_ & 0xFF;
    const uint32_t green = (clearColor_ >> 8) & 0xFF;
    const uint32_t blue = (clearColor_ >> 16) & 0xFF;
    const uint32_t colour = (red << 16) | (green << 8) | blue;
    return picture->FillArea(colour, static_cast<int32_t>(opacity), rect, nullptr, 0);
}

IKMultiRects* KestDrawTarget2D::GetDirtyRects() { return dirty_.get(); }

IKBg* KestDrawTarget2D::GetPicture() { return picture_.get(); }

void KestDrawTarget2D::ResetDirtyGrid(int32_t cellWidth, int32_t cellHeight) {
    IKBg* picture = picture_.get();
    // Reached with no picture from the constructor.
    if (picture == nullptr || dirty_.get() == nullptr) return;
    const int32_t cell[2] = {cellWidth, cellHeight};
    dirty_->Init(picture->GetRect(), cell);
}
