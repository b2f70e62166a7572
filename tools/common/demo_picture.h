// A picture of the demo game drawn by code: filled rectangles, equal cells side by side and
// named layer rectangles, encoded as ".pgx" with its description. The description is a
// configuration-database node, so encoding needs the interface manager.
//
//   KestDemoPicture p(96, 32, 0x00000000);
//   p.Cells(3, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF});
//   p.Add({"%text", 0, 4, 4, 92, 28});
//   p.Encode(bytes);
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "data/buffer.h"
#include "data/cdb.h"
#include "data/picture_pgx.h"
#include "platform/picture_codec.h"
#include "tools/common/demo_media.h"

struct KestDemoLayer {
    const char* name;
    int32_t n;
    int32_t left, top, right, bottom;
    const char* option = nullptr;  // the layer's option text, when it has one
};

class KestDemoPicture {
public:
    KestDemoPicture(int32_t w, int32_t h, uint32_t fill) {
        data_.width = w;
        data_.height = h;
        data_.alpha = true;
        data_.pixels.assign(static_cast<size_t>(w) * h, fill);
    }
    void Fill(int32_t l, int32_t t, int32_t r, int32_t b, uint32_t c) {
        for (int32_t y = t; y < b; ++y)
            for (int32_t x = l; x < r; ++x) data_.pixels[static_cast<size_t>(y) * data_.width + x] = c;
    }
    int32_t Width() const { return data_.width; }
    int32_t Height() const { return data_.height; }
    uint32_t At(int32_t x, int32_t y) const { return data_.pixels[static_cast<size_t>(y) * data_.width + x]; }
    // Lays the colour over the pixel at `coverage` (0 to 255) times its own alpha, both
    // pixels straight (not premultiplied) alpha; a point outside the picture is left alone.
    void Blend(int32_t x, int32_t y, uint32_t colour, uint32_t coverage) {
        if (x < 0 || y < 0 || x >= data_.width || y >= data_.height || coverage == 0) return;
        uint32_t& d = data_.pixels[static_cast<size_t>(y) * data_.width + x];
        const uint32_t sa = coverage * (colour >> 24) / 255, da = d >> 24;
        const uint32_t under = da * (255 - sa) / 255;  // what shows of the old pixel
        const uint32_t oa = sa + under;
        if (oa == 0) return;
        uint32_t out = oa << 24;
        for (int32_t shift = 0; shift < 24; shift += 8) {
            const uint32_t s = (colour >> shift) & 0xFF, o = (d >> shift) & 0xFF;
            out |= ((s * sa + o * under + oa / 2) / oa) << shift;
        }
        d = out;
    }
    // num equal cells from the left edge, each filled with its colour and framed.
    void Cells(int32_t num, std::initializer_list<uint32_t> colours) {
        cells_ = num;
        const int32_t w = data_.width / num;
        int32_t i = 0;
        for (uint32_t c : colours) {
            Fill(i * w + 1, 1, (i + 1) * w - 1, data_.height - 1, c);
            ++i;
        }
    }
    // num equal cells, left as drawn.
    void SetCells(int32_t num) { cells_ = num; }
    void Add(const KestDemoLayer& l) { layers_.push_back(l); }
    bool Encode(std::vector<uint8_t>& out) const {
        ref_ptr<IKCDBNode> info = KestCreateCDBNode();
        if (!info.get()) return false;
        if (cells_ > 0) {
            info->GetLong("PgxInfo/num")->Set(cells_);
            info->GetLong("PgxInfo/width")->Set(data_.width / cells_);
            info->GetLong("PgxInfo/height")->Set(data_.height);
        }
        for (const KestDemoLayer& l : layers_) {
            const std::string path = std::string("LayerInfo/") + l.name + "/" + std::to_string(l.n) + "/rect";
            IKCDBDataLongArray* a = info->GetLongArray(path.c_str());
            a->SetAt(l.left, 0);
            a->SetAt(l.top, 1);
            a->SetAt(l.right, 2);
            a->SetAt(l.bottom, 3);
            if (l.option != nullptr) {
                const std::string option = std::string("LayerInfo/") + l.name + "/" + std::to_string(l.n) + "/option";
                info->GetString(option.c_str())->Set(l.option);
            }
        }
        IKBuffer* raw = nullptr;
        info->SaveToBuffer(&raw);
        ref_ptr<IKBuffer> image;
        if (raw) image.attach(raw);
        const uint8_t* bytes = image.get() ? image->GetData() : nullptr;
        const uint32_t size = image.get() ? image->GetSize() : 0;
        return KestEncodePgx(data_, bytes, size, out) == S_OK;
    }

private:
    kp::PictureData data_;
    int32_t cells_ = 0;
    std::vector<KestDemoLayer> layers_;
};

// The picture made small by the engine's own shrink (the box filter that makes a save's
// thumbnail of the screen), so that a thumbnail follows its picture whenever that changes; an
// empty (clear) picture when the shrink fails.
KestDemoPicture KestDemoShrink(const KestDemoPicture& source, int32_t w, int32_t h);

// Encodes the pictures, each as a file of the group "pic" appended to `out`; false with the
// name that failed.
inline bool KestDemoEncodePictures(const std::vector<std::pair<std::string, KestDemoPicture>>& pictures,
                                   std::vector<KestDemoFile>& out, std::string& error) {
    for (const auto& [name, picture] : pictures) {
        KestDemoFile file{"pic", name, {}};
        if (!picture.Encode(file.bytes)) {
            error = "cannot encode " + name;
            return false;
        }
        out.push_back(std::move(file));
    }
    return true;
}
