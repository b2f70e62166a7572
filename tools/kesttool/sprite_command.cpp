// kesttool sprite matrix [--size WxH] [--pos X,Y,Z] [--origin X,Y,Z | --origin-flags HEX]
//     [--scale SX,SY] [--scale2 SX,SY] [--skew KX,KY] [--rotate Z,X,Y] [--axes LETTERS]
//     [--depth 0|1|2]
//
// Applies a sprite matrix (angles in radians) to a sprite of that size and position, composes
// the sprite's world state without a parent, and prints the matrix and the projected corners
// (top-left, top-right, bottom-left, bottom-right):
//   matrix 2 0 0 0 | 0 2 0 0 | 0 0 1 0 | -50 -25 0 1
//   corners (-40,-5,0) (160,-5,0) (-40,95,0) (160,95,0)
//
// kesttool sprite render <picture> <out.png> [--cell N | --layer NAME[,INDEX] | --rect L,T,R,B]
//     [--size WxH] [--pos X,Y] [--alpha A] [--blend T]
//     [--matrix a,b,c,d,tx,ty | the options of sprite matrix]
//
// Shows the picture (".pgx" with its description, ".png", ".bmp", ".jpg") through a picture
// sprite (cell 0 unless told otherwise) in one frame of an 800 x 600 screen cleared to black,
// writes the frame and prints what the sprite drew and the blit it chose:
//   source 192,0,256,32 size 64x32 path blt
// --matrix gives the local matrix rows (a, b, 0, 0), (c, d, 0, 0), (0, 0, 1, 0), (tx, ty, 0, 1)
// (flat); only the sprite-matrix options give a perspective.
#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "core/face_marks.h"
#include "core/root_job.h"
#include "data/cdb.h"
#include "data/cdb_enum.h"
#include "platform/text.h"
#include "render/bg.h"
#include "render/draw_target.h"
#include "sprite/bg_info.h"
#include "sprite/sprite_base.h"
#include "sprite/sprite_bg.h"
#include "tools/kesttool/command.h"
#include "tools/kesttool/picture_file.h"
#include "tools/kesttool/pixel_args.h"

namespace {

// Shortest text that reads back as the same float, in the C locale; -0 prints as 0.
std::string Number(float v) {
    if (v == 0.0f) v = 0.0f;
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof(buffer), v);
    return std::string(buffer, r.ptr);
}

bool ParseFloat(const std::string& text, float& out) {
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, out);
    return r.ec == std::errc() && r.ptr == end;
}

// "a,b[,c]" into exactly n floats.
bool ParseFloats(const std::string& text, size_t n, float* out) {
    size_t start = 0;
    for (size_t i = 0; i < n; ++i) {
        const size_t comma = text.find(',', start);
        const bool last = i + 1 == n;
        if (last != (comma == std::string::npos)) return false;
        const std::string part = text.substr(start, last ? std::string::npos : comma - start);
        if (!ParseFloat(part, out[i])) return false;
        start = comma + 1;
    }
    return true;
}

bool ParseSize(const std::string& text, int32_t& w, int32_t& h) {
    const size_t x = text.find('x');
    if (x == std::string::npos) return false;
    const char* a = text.data();
    const char* end = a + text.size();
    const auto r1 = std::from_chars(a, a + x, w);
    const auto r2 = std::from_chars(a + x + 1, end, h);
    return r1.ec == std::errc() && r1.ptr == a + x && r2.ec == std::errc() && r2.ptr == end && w >= 0 && h >= 0;
}

bool ParseHex(const std::string& text, int32_t& out) {
    std::string digits = text;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) digits = digits.substr(2);
    uint32_t v = 0;
    const char* end = digits.data() + digits.size();
    const auto r = std::from_chars(digits.data(), end, v, 16);
    if (digits.empty() || r.ec != std::errc() || r.ptr != end) return false;
    out = static_cast<int32_t>(v);
    return true;
}

// The options of a sprite matrix. Returns false when option is not one of them; ok tells
// whether its value was good.
struct MatrixOptions {
    KestSpriteMatrix matrix;
    std::string axes;
    bool haveAxes = false;
    bool used = false;
};

bool MatrixOption(const std::string& option, const std::string& value, KestSprite* sprite, MatrixOptions& m,
                  bool& ok) {
    float v[3];
    ok = true;
    if (option == "--origin") {
        ok = ParseFloats(value, 3, v);
        if (ok) sprite->SetOriginVector(v[0], v[1], v[2]);
    } else if (option == "--origin-flags") {
        int32_t flags = 0;
        ok = ParseHex(value, flags);
        if (ok) sprite->SetOriginFlags(flags);
    } else if (option == "--scale") {
        ok = ParseFloats(value, 2, v);
        if (ok) m.matrix.SetScale(v[0], v[1]);
    } else if (option == "--scale2") {
        ok = ParseFloats(value, 2, v);
        if (ok) m.matrix.params.scale2[0] = v[0], m.matrix.params.scale2[1] = v[1];
    } else if (option == "--skew") {
        ok = ParseFloats(value, 2, v);
        if (ok) m.matrix.params.skew[0] = v[0], m.matrix.params.skew[1] = v[1];
    } else if (option == "--rotate") {
        ok = ParseFloats(value, 3, v);
        if (ok) m.matrix.SetRotation(v[0], v[1], v[2]);
    } else if (option == "--axes") {
        m.axes = value;
        m.haveAxes = true;
    } else if (option == "--depth") {
        ok = value == "0" || value == "1" || value == "2";
        if (ok) m.matrix.params.depthMode = value[0] - '0';
    } else {
        return false;
    }
    m.used = true;
    return true;
}

void ApplyMatrix(KestSprite* sprite, MatrixOptions& m) {
    // After --rotate, which empties the order.
    if (m.haveAxes) m.matrix.params.axisOrder = m.axes;
    m.matrix.ApplyTo(sprite);
}

int RunMatrix(const kesttool::Args& a) {
    ref_ptr<KestSprite> sprite(new KestSprite());
    MatrixOptions options;
    for (size_t i = 1; i < a.size(); i += 2) {
        const std::string& option = a[i];
        if (i + 1 >= a.size()) return kesttool::Misuse(option + " needs a value");
        const std::string& value = a[i + 1];
        float v[3];
        bool ok = true;
        if (option == "--size") {
            int32_t w = 0, h = 0;
            ok = ParseSize(value, w, h);
            if (ok) sprite->SetSize(w, h);
        } else if (option == "--pos") {
            ok = ParseFloats(value, 3, v);
            if (ok) sprite->SetPositionVector(v[0], v[1], v[2]);
        } else if (!MatrixOption(option, value, sprite.get(), options, ok)) {
            return kesttool::UsageError("sprite");
        }
        if (!ok) return kesttool::Misuse("bad value for " + option + ": " + value);
    }
    ApplyMatrix(sprite.get(), options);
    KestSpriteMatrix& matrix = options.matrix;
    sprite->UpdateWorldState(nullptr, nullptr);

    const float* m = matrix.GetResult();
    std::string line = "matrix";
    for (int i = 0; i < 16; ++i) {
        if (i > 0 && i % 4 == 0) line += " |";
        line += " " + Number(m[i]);
    }
    std::printf("%s\n", line.c_str());
    const KestSprite::DrawState* world = sprite->GetWorldState();
    line = "corners";
    for (int i = 0; i < 4; ++i) {
        const float* c = world->corners[i];
        line += " (" + Number(c[0]) + "," + Number(c[1]) + "," + Number(c[2]) + ")";
    }
    std::printf("%s\n", line.c_str());
    return 0;
}

// "a,b,c,d" into exactly n 32-bit integers.
bool ParseInts(const std::string& text, size_t n, int32_t* out) {
    std::vector<int32_t> values;
    if (!kesttool::ParseI32List(text, n, values)) return false;
    for (size_t i = 0; i < n; ++i) out[i] = values[i];
    return true;
}

// "one of the layers of <path> (a, b)", or "a layer, and <path> has none", for a refused --layer.
std::string LayerNames(IKBg* picture, const std::string& path) {
    IKCDBNode* info = picture->GetInfo();
    std::string names;
    for (IKCDBNode* layer : KestCdbChildren(info != nullptr ? info->FindNode("LayerInfo") : nullptr))
        names += (names.empty() ? "" : ", ") + KestTextForPerson(layer->GetName());
    return names.empty() ? "a layer, and " + path + " has none" : "one of the layers of " + path + " (" + names + ")";
}

int RunRender(const kesttool::Args& a) {
    if (a.size() < 3 || a.size() % 2 == 0) return kesttool::UsageError("sprite");
    ref_ptr<IKBg> picture;
    std::string error;
    if (!kesttool::LoadPictureFile(a[1], picture, error)) return kesttool::Fail(error);
    ref_ptr<KestSpriteBg> sprite = KestCreateSpriteBg();
    if (!sprite) return kesttool::Fail("the picture sprite class is not available");
    sprite->SetBgCell(picture.get());

    MatrixOptions options;
    bool selected = false;
    bool haveLocal = false;
    float local[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (size_t i = 3; i < a.size(); i += 2) {
        const std::string& option = a[i];
        const std::string& value = a[i + 1];
        int32_t n[4];
        float v[6];
        bool ok = true;
        const bool selection = option == "--cell" || option == "--layer" || option == "--rect";
        if (selection && selected) return kesttool::Misuse("choose one of --cell, --layer and --rect");
        selected = selected || selection;
        if (option == "--cell") {
            ok = ParseInts(value, 1, n);
            // The sprite takes the nearest cell for one past the strip: name the cells there are.
            const int32_t cells = KestBgInfo(picture.get()).GetCellCount();
            if (cells < 1) return kesttool::Fail(a[1] + " has no cell that fits the picture");
            if (ok && (n[0] < 0 || n[0] >= cells))
                return kesttool::Misuse("--cell takes 0 to " + std::to_string(cells - 1) + " (" + a[1] + " has " +
                                        std::to_string(cells) + (cells == 1 ? " cell" : " cells") + "): " + value);
            if (ok) sprite->SelectCell(n[0]);
        } else if (option == "--layer") {
            const size_t comma = value.rfind(',');
            int32_t index = 0;
            std::string name = value;
            if (comma != std::string::npos && ParseInts(value.substr(comma + 1), 1, &index)) name = value.substr(0, comma);
            std::string cp932;
            ok = !name.empty() && kp::Utf8ToSjis(name, cp932);
            // The sprite draws nothing for a layer or an entry the picture lacks: name the
            // layers there are, as --cell names the cells.
            KestBgInfo info(picture.get());
            const int32_t entries = ok ? info.GetLayerCount(cp932.c_str()) : 0;
            if (ok && entries == 0) return kesttool::Misuse("--layer takes " + LayerNames(picture.get(), a[1]) + ": " + value);
            if (ok && (index < 0 || index >= entries))
                return kesttool::Misuse("--layer " + name + " takes the entries 0 to " + std::to_string(entries - 1) + " (" +
                                        a[1] + " has " + std::to_string(entries) + (entries == 1 ? " entry" : " entries") +
                                        " of " + name + "): " + value);
            RECT r{0, 0, 0, 0};
            if (ok && FAILED(info.GetLayerRect(cp932.c_str(), index, &r)))
                return kesttool::Fail(a[1] + ": layer " + name + " entry " + std::to_string(index) +
                                      " does not lie inside the picture");
            if (ok) sprite->SelectLayer(cp932.c_str(), index);
        } else if (option == "--rect") {
            ok = ParseInts(value, 4, n);
            if (ok && (n[2] <= n[0] || n[3] <= n[1]))
                return kesttool::Misuse("--rect takes L,T,R,B with R above L and B above T: " + value);
            const RECT r{n[0], n[1], n[2], n[3]};
            if (ok) sprite->SetSourceRect(&r);
        } else if (option == "--size") {
            int32_t w = 0, h = 0;
            ok = ParseSize(value, w, h);
            if (ok) sprite->SetSize(w, h);
        } else if (option == "--pos") {
            ok = ParseInts(value, 2, n);
            if (ok) sprite->SetPosition(n[0], n[1], 0);
        } else if (option == "--alpha") {
            ok = ParseInts(value, 1, n) && n[0] >= 0 && n[0] <= 255;
            if (ok) sprite->SetAlpha(static_cast<uint8_t>(n[0]));
        } else if (option == "--blend") {
            ok = ParseInts(value, 1, n);
            if (ok) sprite->SetBlendType(n[0]);
        } else if (option == "--matrix") {
            ok = ParseFloats(value, 6, v);
            if (ok) {
                local[0] = v[0], local[1] = v[1], local[4] = v[2], local[5] = v[3], local[12] = v[4], local[13] = v[5];
                haveLocal = true;
            }
        } else if (!MatrixOption(option, value, sprite.get(), options, ok)) {
            return kesttool::UsageError("sprite");
        }
        if (!ok) return kesttool::Misuse("bad value for " + option + ": " + value);
    }
    if (haveLocal && options.used) return kesttool::Misuse("--matrix and the sprite-matrix options exclude each other");
    if (haveLocal) sprite->SetMatrix(local);
    if (options.used) ApplyMatrix(sprite.get(), options);

    // One frame of an 800 x 600 screen cleared to opaque black.
    ref_ptr<KestRootJob> root(new KestRootJob());
    const int32_t size[2] = {800, 600};
    if (FAILED(root->Init(size))) return kesttool::Fail("the draw target class is not available");
    root->GetDrawTarget()->SetClearColor(0xFF000000u);
    root->SetDrawTarget(root->GetDrawTarget(), true);
    root->AddChild(sprite.get(), 0);
    root->FramePass();
    RECT source{0, 0, 0, 0};
    sprite->GetSourceRect(&source);
    int32_t w = 0, h = 0;
    sprite->GetSizeTo(&w, &h);
    POINT corners[4];
    // Read before the sprite leaves the tree, which resets its world state.
    const KestBgDrawPath path = KestChooseBgDrawPath(*sprite->GetWorldState(), source, corners);
    const bool written = kesttool::WritePictureFile(root->GetDrawTarget()->GetPicture(), a[2], error);
    root->RemoveAllChildren();
    if (!written) return kesttool::Fail(error);
    std::printf("source %d,%d,%d,%d size %dx%d path %s\n", source.left, source.top, source.right, source.bottom, w, h,
                KestBgDrawPathName(path));
    return 0;
}

int RunSprite(const kesttool::Args& a) {
    if (!a.empty() && a[0] == "matrix") return RunMatrix(a);
    if (!a.empty() && a[0] == "render") return RunRender(a);
    return kesttool::UsageError("sprite");
}

}  // namespace

KESTTOOL_COMMAND("sprite",
                 "sprite matrix [--size WxH] [--pos X,Y,Z] [--origin X,Y,Z | --origin-flags HEX] [--scale SX,SY] "
                 "[--scale2 SX,SY] [--skew KX,KY] [--rotate Z,X,Y] [--axes LETTERS] [--depth 0|1|2] | "
                 "sprite render <picture> <out.png> [--cell N | --layer NAME[,INDEX] | --rect L,T,R,B] [--size WxH] "
                 "[--pos X,Y] [--alpha A] [--blend T] [--matrix a,b,c,d,tx,ty | the options of sprite matrix]",
                 "Shows a sprite matrix and the corners it gives, or draws a picture through a picture sprite in one frame.\n"
                 "matrix: Applies a sprite matrix to a sprite and prints the matrix and the corners it gives.\n"
                 "render: Draws a picture through a picture sprite in one frame and says what it drew and the blit it chose.",
                 "sprite matrix --size 100x50 --scale 2,2\n"
                 "sprite render in.pgx out.png --cell 0 --pos 10,10",
                 RunSprite);
