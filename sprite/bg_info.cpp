// Picture descriptions: the checked readers of cells and layers (see bg_info.h).
#include "sprite/bg_info.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "core/kest_data.h"
#include "core/report.h"
#include "data/cdb.h"
#include "render/bg.h"

namespace {

// Turns the values under a picture's description node into cell and layer rectangles, checking
// them against the picture's size. The typed readers at the bottom return a default or a failure
// when a value is missing or of another type. KestDescCellRect and KestDescLayerRect build on them
// and put what is wrong into a fault text without logging it. KestBgInfo keeps the node and the
// picture's rectangle from its construction, passes both to these functions and logs the first
// fault it meets.
std::string RectText(int64_t l, int64_t t, int64_t r, int64_t b) {
    return "{" + std::to_string(l) + ", " + std::to_string(t) + ", " + std::to_string(r) + ", " + std::to_string(b) +
           "}";
}

std::string SizeText(const RECT& picture) {
    return std::to_string(picture.right - picture.left) + " x " + std::to_string(picture.bottom - picture.top);
}

// The node "LayerInfo/<name>/<n>", or null. The name goes into the key as an argument.
IKCDBNode* LayerEntry(IKCDBNode* node, const char* name, int32_t n) {
    // KestBgInfo passes its node and the caller's name on unchecked, so this test also covers a
    // reader without a description.
    if (node == nullptr || name == nullptr) return nullptr;
    KestString key;
    // For the name "button" and n = 2 the key is "LayerInfo/button/2".
    if (FAILED(key.Format("LayerInfo/%s/%d", name, static_cast<int>(n)))) return nullptr;
    return node->FindNode(key.GetText());
}

}  // namespace

int32_t KestDescLong(IKCDBNode* node, const char* path) {
    IKCDBData* data = node != nullptr ? node->GetData(path) : nullptr;
    // The type is compared before the static_cast, which checks nothing itself. A stored 0 and a
    // missing value look the same to the caller; KestReadZoomLayout replaces both with the
    // picture's size.
    if (data == nullptr || data->GetType() != KEST_CDB_LONG) return 0;
    return static_cast<IKCDBDataLong*>(data)->Get();
}

const char* KestDescString(IKCDBNode* node, const char* path) {
    IKCDBData* data = node != nullptr ? node->GetData(path) : nullptr;
    if (data == nullptr || data->GetType() != KEST_CDB_STRING) return nullptr;
    return static_cast<IKCDBDataString*>(data)->Get();
}

bool KestDescRect(IKCDBNode* node, const char* path, RECT* out) {
    IKCDBData* data = node != nullptr ? node->GetData(path) : nullptr;
    if (data == nullptr || data->GetType() != KEST_CDB_LONGARRAY) return false;
    auto* array = static_cast<IKCDBDataLongArray*>(data);
    // Testing the count first keeps the four reads below inside the array.
    if (array->GetCount() != 4) return false;
    // GetAt of an index inside the array reads without growing it.
    *out = RECT{array->GetAt(0), array->GetAt(1), array->GetAt(2), array->GetAt(3)};
    return true;
}

KestCellResult KestDescCellRect(IKCDBNode* node, const RECT& picture, int32_t n, bool wholeForOne, RECT* out,
                                std::string* fault) {
    // KestDescLong accepts a null node and gives 0, so the node can be tested afterwards.
    const int32_t num = KestDescLong(node, "PgxInfo/num");
    if (node == nullptr || num < 1 || (wholeForOne && num == 1)) {
        *out = picture;
        return KestCellResult::kWhole;
    }
    const int64_t w = KestDescLong(node, "PgxInfo/width");
    const int64_t h = KestDescLong(node, "PgxInfo/height");
    const int64_t pictureW = int64_t{picture.right} - picture.left;
    const int64_t pictureH = int64_t{picture.bottom} - picture.top;
    // The size tests come before the division, so w is never 0 there. With num = 10, cells 32 wide
    // and a picture 100 wide, the count is min(10, 3) = 3.
    const int64_t count = (w >= 1 && h >= 1 && h <= pictureH) ? std::min<int64_t>(num, pictureW / w) : 0;
    if (count < 1) {
        *out = RECT{0, 0, 0, 0};
        if (fault != nullptr) {
            *fault = "picture description: cells of " + std::to_string(w) + " x " + std::to_string(h) +
                     " do not fit the picture of " + SizeText(picture);
        }
        return KestCellResult::kBad;
    }
    int64_t cell = n;
    KestCellResult result = KestCellResult::kCell;
    // With a count of 3, index 7 becomes cell 2, which for a width of 32 spans x from 64 to 96;
    // index -1 becomes cell 0. The right edge w * (cell + 1) never passes the picture's width,
    // because cell is below count.
    if (cell < 0 || cell >= count) {
        cell = cell < 0 ? 0 : count - 1;
        result = KestCellResult::kClamped;
        if (fault != nullptr) {
            *fault = "picture description: cell " + std::to_string(n) + " is not among the cells 0.." +
                     std::to_string(count - 1) + " (of " + std::to_string(num) + "), cell " + std::to_string(cell) +
                     " is drawn";
        }
    }
    *out = RECT{static_cast<int32_t>(w * cell), 0, static_cast<int32_t>(w * (cell + 1)), static_cast<int32_t>(h)};
    return result;
}

HRESULT KestDescLayerRect(IKCDBNode* node, const RECT& picture, const char* name, int32_t n, RECT* out,
                          std::string* fault) {
    *out = RECT{0, 0, 0, 0};
    IKCDBNode* entry = LayerEntry(node, name, n);
    RECT r;
    // The fault text stays untouched here, so KestBgInfo logs nothing for a layer that is merely
    // absent.
    if (entry == nullptr || !KestDescRect(entry, "rect", &r)) return E_FAIL;
    const int64_t pictureW = int64_t{picture.right} - picture.left;
    const int64_t pictureH = int64_t{picture.bottom} - picture.top;
    // The comparisons chain to 0 <= left <= right <= width, and likewise for the height, so an
    // empty rectangle passes. Coordinates count from the picture's own corner, hence the test
    // against its size and not its edges.
    if (r.left < 0 || r.left > r.right || r.right > pictureW || r.top < 0 || r.top > r.bottom ||
        r.bottom > pictureH) {
        if (fault != nullptr) {
            *fault = "picture description: layer " + std::string(name) + "/" + std::to_string(n) + " rectangle " +
                     RectText(r.left, r.top, r.right, r.bottom) + " is not inside the picture of " +
                     SizeText(picture);
        }
        return E_FAIL;
    }
    *out = r;
    return S_OK;
}

KestBgInfo::KestBgInfo(IKBg* picture) {
    // A null picture leaves an empty node and a zero rectangle, which the methods treat as a
    // picture without a description.
    if (picture == nullptr) return;
    node_ = ref_ptr<IKCDBNode>(picture->GetInfo());
    if (const RECT* r = picture->GetRect()) rect_ = *r;
}

KestBgInfo::~KestBgInfo() = default;

void KestBgInfo::Log(const std::string& fault) {
    // An empty text returns before the flag is set, so successful lookups do not use up the single
    // entry. Cell and layer lookups share the flag: after a logged cell fault, a layer fault stays
    // silent.
    if (logged_ || fault.empty()) return;
    logged_ = true;
    KestSystemLog().Print(fault);
}

int32_t KestBgInfo::GetCellCount() {
    const int32_t num = KestDescLong(node_.get(), "PgxInfo/num");
    if (!node_ || num < 1) return 1;
    const int64_t w = KestDescLong(node_.get(), "PgxInfo/width");
    const int64_t h = KestDescLong(node_.get(), "PgxInfo/height");
    // These limits must match those in KestDescCellRect, so that each index below the returned
    // count yields its own cell without clamping.
    if (w < 1 || h < 1 || h > int64_t{rect_.bottom} - rect_.top) return 0;
    return static_cast<int32_t>(std::min<int64_t>(num, (int64_t{rect_.right} - rect_.left) / w));
}

HRESULT KestBgInfo::GetCellRect(int32_t n, RECT* out) {
    if (out == nullptr) return E_POINTER;
    std::string fault;
    // Passing false makes a strip of one cell give that cell's own size, not the whole picture.
    // The result code is dropped, so callers recognise a bad strip by the empty rectangle.
    KestDescCellRect(node_.get(), rect_, n, false, out, &fault);
    Log(fault);
    return S_OK;
}

// Probes entries upwards until one is missing: entries 0, 1 and 3 give 2. An entry counts even
// without a usable "rect", so GetLayerRect can still fail for a counted index.
int32_t KestBgInfo::GetLayerCount(const char* name) {
    if (!node_ || name == nullptr) return 0;
    int32_t n = 0;
    while (n < INT32_MAX && LayerEntry(node_.get(), name, n) != nullptr) ++n;
    return n;
}

HRESULT KestBgInfo::GetLayerRect(const char* name, int32_t n, RECT* out) {
    if (out == nullptr) return E_POINTER;
    std::string fault;
    const HRESULT hr = KestDescLayerRect(node_.get(), rect_, name, n, out, &fault);
    Log(fault);
    return hr;
}

const char* KestBgInfo::GetLayerOption(const char* name, int32_t n) {
    IKCDBNode* entry = LayerEntry(node_.get(), name, n);
    if (entry == nullptr) return nullptr;
    const char* option = KestDescString(entry, "option");
    // An option of another type also ends up as the empty text, since KestDescString returns null
    // for it.
    return option != nullptr ? option : "";
}

HRESULT KestGetBgLayerRect(IKBg* picture, const char* name, int32_t n, RECT* out) {
    // The reader lives for this one call, so its log-once flag does not carry over and a bad layer
    // is logged again on each call.
    KestBgInfo info(picture);
    return info.GetLayerRect(name, n, out);
}
