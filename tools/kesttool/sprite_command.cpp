// kesttool sprite matrix [--size WxH] [--pos X,Y,Z] [--origin X,Y,Z | --origin-flags HEX]
//     [--scale SX,SY] [--scale2 SX,SY] [--skew KX,KY] [--rotate Z,X,Y] [--axes LETTERS]
//     [--depth 0|1|2]
//
// Applies a sprite matrix (angles in radians) to a sprite of that size and position, composes
// the sprite's world state without a parent, and prints the matrix and the projected corners
// (top-left, top-right, bottom-left, bottom-right):
//   matrix 2 0 0 0 | 0 2 0 0 | 0 0 1 0 | -50 -25 0 1
//   corners (-40,-5,0) (160,-5,0) (-40,95,0) (160,95,0)
#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "sprite/sprite_base.h"
#include "tools/kesttool/command.h"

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

int RunMatrix(const kesttool::Args& a) {
    ref_ptr<KestSprite> sprite(new KestSprite());
    KestSpriteMatrix matrix;
    std::string axes;
    bool haveAxes = false;
    for (size_t i = 1; i < a.size(); i += 2) {
        const std::string& option = a[i];
        if (i + 1 >= a.size()) return kesttool::Fail(option + " needs a value");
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
        } else if (option == "--origin") {
            ok = ParseFloats(value, 3, v);
            if (ok) sprite->SetOriginVector(v[0], v[1], v[2]);
        } else if (option == "--origin-flags") {
            int32_t flags = 0;
            ok = ParseHex(value, flags);
            if (ok) sprite->SetOriginFlags(flags);
        } else if (option == "--scale") {
            ok = ParseFloats(value, 2, v);
            if (ok) matrix.SetScale(v[0], v[1]);
        } else if (option == "--scale2") {
            ok = ParseFloats(value, 2, v);
            if (ok) matrix.params.scale2[0] = v[0], matrix.params.scale2[1] = v[1];
        } else if (option == "--skew") {
            ok = ParseFloats(value, 2, v);
            if (ok) matrix.params.skew[0] = v[0], matrix.params.skew[1] = v[1];
        } else if (option == "--rotate") {
            ok = ParseFloats(value, 3, v);
            if (ok) matrix.SetRotation(v[0], v[1], v[2]);
        } else if (option == "--axes") {
            axes = value;
            haveAxes = true;
        } else if (option == "--depth") {
            ok = value == "0" || value == "1" || value == "2";
            if (ok) matrix.params.depthMode = value[0] - '0';
        } else {
            return kesttool::UsageError("sprite");
        }
        if (!ok) return kesttool::Fail("bad value for " + option + ": " + value);
    }
    // After --rotate, which empties the order.
    if (haveAxes) matrix.params.axisOrder = axes;

    matrix.ApplyTo(sprite.get());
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

int RunSprite(const kesttool::Args& a) {
    if (!a.empty() && a[0] == "matrix") return RunMatrix(a);
    return kesttool::UsageError("sprite");
}

}  // namespace

KESTTOOL_COMMAND("sprite",
                 "sprite matrix [--size WxH] [--pos X,Y,Z] [--origin X,Y,Z | --origin-flags HEX] [--scale SX,SY] "
                 "[--scale2 SX,SY] [--skew KX,KY] [--rotate Z,X,Y] [--axes LETTERS] [--depth 0|1|2]",
                 RunSprite);
