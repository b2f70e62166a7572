// Reading standing-picture files and composing a stand from them.
#include "director/stx_file.h"

#include <string>

#include "core/guids.h"
#include "core/singleton.h"
#include "core/report.h"
#include "data/archive.h"
#include "data/cdb.h"
#include "data/stream_mng.h"
#include "platform/text.h"
#include "render/bg_mng.h"

namespace {

// Elements 0..3 of a LongArray value, looked up without creating it; false when the value is
// missing, of another type or shorter than four.
bool ReadRect(IKCDBNode* node, const char* path, RECT* out) {
    // A null node gives a null value here, so callers can pass the result of FindNode straight in.
    IKCDBData* value = node != nullptr ? node->GetData(path) : nullptr;
    // The type is compared first because static_cast checks nothing at run time.
    if (value == nullptr || value->GetType() != KEST_CDB_LONGARRAY) return false;
    auto* array = static_cast<IKCDBDataLongArray*>(value);
    if (array->GetCount() < 4) return false;
    // out is first written here, after the checks, so a caller that ignores a false result keeps
    // the rectangle it passed in. Open and LoadBg both do that.
    out->left = array->GetAt(0);
    out->top = array->GetAt(1);
    out->right = array->GetAt(2);
    out->bottom = array->GetAt(3);
    return true;
}

IKCDBDataStringArray* FindStringArray(IKCDBNode* node, const std::string& path) {
    // Unlike ReadRect, this uses node at once, so node must not be null; GetData tests info_
    // before its first call.
    IKCDBData* value = node->GetData(path.c_str());
    if (value == nullptr || value->GetType() != KEST_CDB_STRINGARRAY) return nullptr;
    return static_cast<IKCDBDataStringArray*>(value);
}

std::string RectText(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// Draws source onto target with its top-left at (x, y) (64-bit offsets), normal blit at full
// opacity; nothing when the two do not overlap, so every offset handed on fits the pictures.
void DrawAt(IKBg* target, IKBg* source, int64_t x, int64_t y) {
    int32_t tw = 0;
    int32_t th = 0;
    int32_t sw = 0;
    int32_t sh = 0;
    target->QuerySize(&tw, &th);
    source->QuerySize(&sw, &sh);
    if (tw <= 0 || th <= 0 || sw <= 0 || sh <= 0) return;
    // Edges that merely touch do not overlap. With a target 100 wide and a source 40 wide, x = 100
    // and x = -40 draw nothing, while x = -39 still shows one column.
    if (x >= tw || y >= th || x + sw <= 0 || y + sh <= 0) return;
    // After the test above x lies between -sw and tw, and y likewise, so narrowing to 32 bits
    // loses nothing.
    target->Blt(source, static_cast<int32_t>(x), static_cast<int32_t>(y), 255, nullptr, nullptr, nullptr,
                KEST_BLT_NORMAL);
}

// The result can be null, which LoadBg checks before it loads a picture.
IKBgMng* PictureManager() { return KestIfSingleton<IKBgMng>::Get(IID_KestBgMngInstance); }

}  // namespace

KestStxFile::KestStxFile() = default;

KestStxFile::~KestStxFile() = default;

bool KestStxFile::IsRectValid(const RECT& r) {
    // Widened before subtracting: right 2147483647 with left -1 gives 2147483648, which does not
    // fit 32 bits.
    const int64_t w = static_cast<int64_t>(r.right) - r.left;
    const int64_t h = static_cast<int64_t>(r.bottom) - r.top;
    // An empty rectangle passes. Once this holds, the sides can be computed in plain 32-bit
    // arithmetic, as GetData and the sprite do.
    return w >= 0 && h >= 0 && w <= kKestStxMaxSide && h <= kKestStxMaxSide;
}

HRESULT KestStxFile::Load(const char* name) {
    // The name is set before Open, whose log line uses it. LoadBg also takes an empty name to mean
    // a file opened from a stream.
    name_ = name != nullptr ? name : "";
    ref_ptr<IKStream> stream = KestOpenStream(name_.c_str());
    if (!stream) return E_FAIL;
    return Open(stream.get());
}

HRESULT KestStxFile::Open(IKStream* stream) {
    if (stream == nullptr) return E_FAIL;
    // Everything is built in locals and moved to the members at the very end, so each early return
    // leaves them as they were.
    ref_ptr<IKArchive> archive(new KestArchive2());
    ref_ptr<IKCDBNode> info = KestCreateCDBNode();
    if (!info) return E_FAIL;
    HRESULT hr = archive->Open(stream);
    if (FAILED(hr)) return hr;
    ref_ptr<IKStream> member;
    IKStream* raw = nullptr;
    hr = archive->OpenFile("info", &raw);
    if (FAILED(hr)) return hr;
    // Held by the ref_ptr at once, so the returns below need no Release.
    member.attach(raw);
    // This result reads the other way round from the HRESULTs nearby: 0 means failure.
    if (info->Load(member.get()) == 0) return E_FAIL;

    IKCDBNode* stx = info->FindNode("StxInfo");
    if (stx == nullptr) {
        KestErrorBox(kp::Lit("エラー")).Print(kp::Lit("stxファイルが異常です"));
        return E_FAIL;
    }
    RECT canvas{0, 0, 0, 0};
    // The result is ignored on purpose of the default: without a "rect" the canvas stays 0,0,0,0,
    // which IsRectValid accepts.
    ReadRect(stx, "rect", &canvas);
    RECT set{0, 0, 0, 0};
    // An override with no width or no height is passed over and StxInfo's canvas stays. An
    // inverted one, such as left 10 and right 5, is taken and then refused by the check below.
    if (ReadRect(info->FindNode("LayerInfo/%%set/0"), "rect", &set) && set.left != set.right &&
        set.top != set.bottom) {
        canvas = set;
    }
    if (!IsRectValid(canvas)) {
        KestSystemLog().Print("KestStxFile: bad canvas " + RectText(canvas) + " in " + name_);
        return E_FAIL;
    }
    archive_ = archive;
    info_ = info;
    canvas_ = canvas;
    return 0;
}

std::string KestStxFile::GetLayerOption(const char* layer) {
    if (!info_ || layer == nullptr) return std::string();
    // Layer "a" is looked up as "LayerInfo/a/0"; the option of other picture numbers is not
    // consulted.
    IKCDBNode* node = info_->FindNode((std::string("LayerInfo/") + layer + "/0").c_str());
    IKCDBDataString* option = node != nullptr ? node->FindString("option") : nullptr;
    return option != nullptr ? option->Get() : std::string();
}

HRESULT KestStxFile::LoadBg(const char* layer, int32_t n, IKBg** picture, RECT* rect) {
    if (!info_ || layer == nullptr) return E_FAIL;
    IKCDBNode* node = info_->FindNode((std::string("LayerInfo/") + layer + "/" + std::to_string(n)).c_str());
    if (node == nullptr) return 0;
    // A node without "filename" still succeeds and fills only the rectangle, so callers that need
    // a picture must test the pointer, as GetData does.
    if (IKCDBDataString* file = node->FindString("filename")) {
        const std::string member = file->Get();
        IKStream* raw = nullptr;
        if (FAILED(archive_->OpenFile(member.c_str(), &raw)) || raw == nullptr) return E_FAIL;
        ref_ptr<IKStream> stream;
        stream.attach(raw);
        IKBgMng* mng = PictureManager();
        if (mng == nullptr) return E_FAIL;
        IKBg* loaded = nullptr;
        HRESULT hr;
        if (!name_.empty()) {
            // Shared by every sprite of the same file (files opened from a stream stay apart).
            const std::string key = "[" + name_ + ":" + layer + "]";
            hr = mng->LoadFromStream(stream.get(), &loaded, key.c_str(), 5);
        } else {
            hr = mng->LoadStreamUncached(stream.get(), &loaded);
        }
        // Success without a picture is turned into E_FAIL, so the code below can rely on loaded.
        if (FAILED(hr) || loaded == nullptr) return FAILED(hr) ? hr : E_FAIL;
        if (picture != nullptr) {
            // The old picture is released before it is replaced, so *picture must come in as null
            // or as a reference the caller owns, never uninitialised.
            if (*picture != nullptr) (*picture)->Release();
            *picture = loaded;
        } else {
            // Nobody takes the picture, so its reference is given back here.
            loaded->Release();
        }
    }
    // A missing or malformed "rect" does not fail the call; the caller's rectangle keeps its
    // values.
    if (rect != nullptr) ReadRect(node, "rect", rect);
    return 0;
}

HRESULT KestStxFile::ReadMember(const char* name, std::vector<uint8_t>& bytes) {
    if (!archive_ || name == nullptr) return E_FAIL;
    IKStream* raw = nullptr;
    if (FAILED(archive_->OpenFile(name, &raw)) || raw == nullptr) return E_FAIL;
    ref_ptr<IKStream> stream;
    stream.attach(raw);
    // An empty member gives an empty vector and success. On a short read the vector has already
    // been resized, so its contents count only when 0 is returned.
    bytes.assign(stream->GetSize(), 0);
    if (!bytes.empty() && stream->Read(bytes.data(), static_cast<uint32_t>(bytes.size())) != bytes.size()) return E_FAIL;
    return 0;
}

HRESULT KestStxFile::GetData(const char* cloth, int32_t face, KestStxData* out, bool flatten) {
    if (!info_ || cloth == nullptr) return E_FAIL;
    KestStxData data;
    data.canvas = canvas_;
    // The face number leads to a base number, which leads to the layers: if StxInfo/face/3 holds
    // 1, both lists come from under StxInfo/base/1.
    IKCDBDataLong* baseNumber = info_->FindLong(("StxInfo/face/" + std::to_string(face)).c_str());
    if (baseNumber == nullptr) return E_FAIL;
    const std::string base = "StxInfo/base/" + std::to_string(baseNumber->Get());

    // A layer is usable when it has a picture and a sound rectangle.
    auto load = [&](const char* layer, ref_ptr<IKBg>& picture, RECT& rect) {
        IKBg* raw = nullptr;
        if (FAILED(LoadBg(layer, 0, &raw, &rect))) return false;
        // LoadBg reports success for a layer without a node, so the null picture needs its own
        // test.
        if (raw == nullptr) {
            KestSystemLog().Print(std::string("KestStxFile: layer without a picture: ") + layer + " in " + name_);
            return false;
        }
        picture.attach(raw);
        if (!IsRectValid(rect)) {
            KestSystemLog().Print(std::string("KestStxFile: bad rectangle ") + RectText(rect) + " of layer " + layer +
                                  " in " + name_);
            return false;
        }
        return true;
    };

    IKCDBDataStringArray* clothLayers = FindStringArray(info_.get(), base + "/cloth/" + cloth);
    if (clothLayers == nullptr || clothLayers->GetCount() < 1) return E_FAIL;
    if (!load(clothLayers->GetAt(0), data.base, data.baseRect)) return E_FAIL;

    IKCDBDataStringArray* faceLayers = FindStringArray(info_.get(), base + "/face/" + std::to_string(face));
    // A missing list fails, but a list with no elements is accepted and gives the base alone.
    if (faceLayers == nullptr) return E_FAIL;
    const int32_t count = faceLayers->GetCount();
    if (count > 0) data.option = GetLayerOption(faceLayers->GetAt(0));
    for (int32_t i = 0; i < count; ++i) {
        KestStxLayer layer;
        if (!load(faceLayers->GetAt(i), layer.picture, layer.rect)) return E_FAIL;
        data.faces.push_back(layer);
    }

    // With flatten and several layers, only the first is drawn in and removed; the others stay in
    // faces as loaded, not made into patches.
    if (data.faces.size() == 1 || (flatten && !data.faces.empty())) {
        // The face drawn onto a copy: the cached base itself is never drawn on.
        ref_ptr<IKBg> copy = KestCreateBg();
        if (!copy || FAILED(copy->CopyFrom(data.base.get()))) return E_FAIL;
        const KestStxLayer& first = data.faces.front();
        // Rectangles are in canvas coordinates, so the base's corner is subtracted: a base at left
        // 100 and a face at left 130 give x = 30.
        DrawAt(copy.get(), first.picture.get(), static_cast<int64_t>(first.rect.left) - data.baseRect.left,
               static_cast<int64_t>(first.rect.top) - data.baseRect.top);
        data.base = copy;
        data.faces.erase(data.faces.begin());
    } else {
        // Each layer becomes a patch showing the whole stand under its rectangle. The patches
        // of one composition share a pixel budget, so a long face list of huge rectangles
        // cannot make memory without bound.
        int64_t budget = kKestStxPatchPixels;
        for (const KestStxLayer& layer : data.faces) {
            // The sum is taken before any patch is made. The limit is 67108864 pixels, so
            // sixty-seven layers of 1000 by 1000 pass and sixty-eight fail, as does a single one
            // of 16384 by 16384.
            budget -= static_cast<int64_t>(layer.rect.right - layer.rect.left) * (layer.rect.bottom - layer.rect.top);
        }
        if (budget < 0) {
            KestSystemLog().Print("KestStxFile: the face layers of face " + std::to_string(face) + " are too large in " +
                                  name_);
            return E_FAIL;
        }
        for (KestStxLayer& layer : data.faces) {
            const int32_t w = layer.rect.right - layer.rect.left;
            const int32_t h = layer.rect.bottom - layer.rect.top;
            ref_ptr<IKBg> patch = KestCreateBgSized(w, h, true, false);
            if (!patch) return E_FAIL;
            // The offset has the opposite sign to the one above, since the patch is now the
            // target: base left 100 and layer left 130 give -30, putting base column 30 at patch
            // column 0.
            DrawAt(patch.get(), data.base.get(), static_cast<int64_t>(data.baseRect.left) - layer.rect.left,
                   static_cast<int64_t>(data.baseRect.top) - layer.rect.top);
            // Drawn after the base, so that the face lies over the body.
            DrawAt(patch.get(), layer.picture.get(), 0, 0);
            // The patch replaces the loaded picture, which may be shared through the cache.
            // STX_SetStand tints the patches in place and relies on this.
            layer.picture = patch;
        }
    }
    if (out != nullptr) *out = data;
    return 0;
}
