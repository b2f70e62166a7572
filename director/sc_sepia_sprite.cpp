// The colour-table filter: recolours the pixels drawn beneath it by brightness.
#include "director/sc_sepia_sprite.h"

#include "render/bg.h"
#include "render/rect_ops.h"

// Maps brightness to colour through a lookup built in advance. SetTable, run by the constructor
// and open to later calls, fills table_, derives bySum_ from it and raises tableChanged_.
// UpdateWorldState passes that flag on as a change, and Draw reads the pixels already in the
// target and writes back their bySum_ entries.
KestScSepiaSprite::KestScSepiaSprite(IKBg* picture) {
    flags_ = kFlagDrawable | kFlagPaints;
    SetTable(picture);
}

KestScSepiaSprite::~KestScSepiaSprite() = default;

HRESULT KestScSepiaSprite::SetMatrix(const float*) { return 0; }

HRESULT KestScSepiaSprite::SetTable(IKBg* picture) {
    // The ramp goes in first so that a short picture leaves no entry unset: with 100 pixels,
    // entries 0 to 99 are replaced and 100 to 255 stay grey.
    for (uint32_t i = 0; i < 256; ++i) table_[i] = (i << 16) | (i << 8) | i;
    if (picture != nullptr) {
        int32_t width = 0;
        int32_t height = 0;
        picture->QuerySize(&width, &height);
        uint32_t* const* rows = static_cast<const IKBg*>(picture)->GetRowTable();
        int32_t n = 0;
        for (int32_t y = 0; rows != nullptr && y < height && n < 256; ++y) {
            for (int32_t x = 0; x < width && n < 256; ++x) table_[n++] = rows[y][x] & 0x00FFFFFFu;
        }
    }
    // Three bytes add up to at most 765, hence 766 entries. Pixel 0x102030 sums to 16 + 32 + 48 =
    // 96 and takes table_[32].
    for (uint32_t sum = 0; sum < 766; ++sum) bySum_[sum] = table_[sum / 3];
    tableChanged_ = true;
    return 0;
}

bool KestScSepiaSprite::UpdateWorldState(DrawState* parent, IKDrawTarget* target) {
    // The base class runs even when the table alone has changed, because its own update is still
    // needed; the flag is then cleared, so one SetTable is reported once.
    bool changed = KestSprite::UpdateWorldState(parent, target);
    if (tableChanged_) changed = true;
    tableChanged_ = false;
    return changed;
}

void KestScSepiaSprite::Draw(IKBg* picture, DrawState* world, const RECT* rect) {
    if (picture == nullptr || world == nullptr || rect == nullptr) return;
    RECT area = *rect;
    if (world->clip && !KestRectIntersect(area, area, world->clipRect)) return;
    // A transform inherited from a parent: the filter has no sensible shape, so it draws nothing.
    if (world->matrixFlag) return;
    // Never outside the target picture, whatever rectangle the pass hands in.
    int32_t width = 0;
    int32_t height = 0;
    picture->QuerySize(&width, &height);
    const RECT bounds{0, 0, width, height};
    if (!KestRectIntersect(area, area, bounds)) return;
    uint32_t** rows = picture->GetRowTable();
    if (rows == nullptr) return;
    for (int32_t y = area.top; y < area.bottom; ++y) {
        uint32_t* row = rows[y];
        for (int32_t x = area.left; x < area.right; ++x) {
            const uint32_t p = row[x];
            const uint32_t sum = (p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF);
            // Table entries have a zero top byte, so the stored pixel loses whatever its top byte
            // held.
            row[x] = bySum_[sum];
        }
    }
}
