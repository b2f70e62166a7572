// kesttool effect <in.png> <out.png> [--body 1|2,RRGGBBAA[,RRGGBBAA]]
//     [--edge 1|2,WIDTH,RRGGBBAA[,RRGGBBAA]] [--shadow 1|2,X,Y,RRGGBBAA[,RRGGBBAA]]
//
// Decorates the picture with the image effector (KestImageEffector::Apply) and writes the new
// picture with alpha. Prints its size and where the source sits in it, e.g.
// "size 14x12, source at (2,4)".
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/guids.h"
#include "core/interface_mng.h"
#include "render/bg.h"
#include "render/image_effector.h"
#include "tools/kesttool/command.h"
#include "tools/kesttool/pixel_args.h"

namespace {

// Starts with one empty field, so the count is one more than the number of commas and empty fields
// are kept: "1,,FF" gives "1", "" and "FF". ParsePart relies on that count.
std::vector<std::string> Split(const std::string& text)
{
    std::vector<std::string> out(1);
    for (char ch : text) {
        if (ch == ',') out.emplace_back();
        else out.back() += ch;
    }
    return out;
}

// RRGGBBAA.
bool ParseColour(const std::string& text, KestEffectColour& out)
{
    // Length and digits are checked first because strtoul alone would accept a sign, leading
    // spaces or "0x", and would stop quietly at a bad character.
    if (text.size() != 8 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
    const uint32_t v = uint32_t(std::strtoul(text.c_str(), nullptr, 16));
    // Each cast keeps the low byte of the shifted value: "FF8000C0" gives FF, 80, 00, C0.
    out = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    return true;
}

// MODE,<numbers...>,COLOUR[,COLOUR]: the mode 1 or 2, `numbers` integers, one or two colours.
bool ParsePart(const std::string& text, size_t numbers, int32_t& mode, int32_t* values, KestEffectColour& c1,
               KestEffectColour& c2)
{
    const std::vector<std::string> f = Split(text);
    // The mode and one colour make two fields, a second colour three: an edge (`numbers` 1) has 3
    // or 4 fields, a shadow 4 or 5.
    if (f.size() != 2 + numbers && f.size() != 3 + numbers) return false;
    if (!kesttool::ParseI32(f[0], mode) || (mode != 1 && mode != 2)) return false;
    for (size_t i = 0; i < numbers; ++i)
        if (!kesttool::ParseI32(f[1 + i], values[i])) return false;
    if (!ParseColour(f[1 + numbers], c1)) return false;
    // With one colour given, both ends get it; a second one overwrites this copy on the next line.
    c2 = c1;
    return f.size() == 2 + numbers || ParseColour(f[2 + numbers], c2);
}

int RunEffect(const kesttool::Args& a)
{
    // Two paths and then option-value pairs: the even count is what makes a[i + 1] valid
    // throughout the loop below.
    if (a.size() < 2 || a.size() % 2 != 0) return kesttool::UsageError("effect");
    // Zeroed so that a part without its option keeps mode 0, which the offset sums at the end read
    // as absent. A repeated option overwrites the earlier one.
    KestImageEffectParams p{};
    for (size_t i = 2; i < a.size(); i += 2) {
        // Room for the shadow's two numbers, the most a part takes; ParsePart writes only as many
        // as it is told.
        int32_t v[2] = {0, 0};
        if (a[i] == "--body") {
            if (!ParsePart(a[i + 1], 0, p.bodyMode, v, p.bodyColour1, p.bodyColour2))
                return kesttool::Misuse("--body takes 1|2,RRGGBBAA[,RRGGBBAA]");
        } else if (a[i] == "--edge") {
            if (!ParsePart(a[i + 1], 1, p.edgeMode, v, p.edgeColour1, p.edgeColour2))
                return kesttool::Misuse("--edge takes 1|2,WIDTH,RRGGBBAA[,RRGGBBAA]");
            p.edgeWidth = v[0];
        } else if (a[i] == "--shadow") {
            if (!ParsePart(a[i + 1], 2, p.shadowMode, v, p.shadowColour1, p.shadowColour2))
                return kesttool::Misuse("--shadow takes 1|2,X,Y,RRGGBBAA[,RRGGBBAA]");
            p.shadowX = v[0], p.shadowY = v[1];
        } else {
            return kesttool::UsageError("effect");
        }
    }
    kp::PictureData picture;
    std::string error;
    if (!kesttool::ReadPng(a[0], picture, error)) return kesttool::Fail(error);
    ref_ptr<IKBg> source(new KestBg);
    if (FAILED(source->Create(picture.width, picture.height, picture.alpha, false)))
        return kesttool::Fail("the picture is too large");
    std::copy(picture.pixels.begin(), picture.pixels.end(), source->GetBits());

    ref_ptr<IKImageEffector> effector;
    if (FAILED(KestCreateInstance<IKImageEffector>(CLSID_KestImageEffector, effector)) || !effector)
        return kesttool::Fail("no image effector");
    IKBg* out = nullptr;
    // Compared with S_OK rather than by FAILED, so another success code also ends here, before
    // `out` is used.
    if (effector->Apply(&p, source.get(), &out) != S_OK) return kesttool::Fail("the result picture cannot be made");
    ref_ptr<IKBg> result(out);
    out->Release();  // the holder took its own reference

    kp::PictureData written;
    written.width = result->GetSize()->cx, written.height = result->GetSize()->cy, written.alpha = true;
    written.pixels.assign(result->GetBits(), result->GetBits() + size_t(written.width) * size_t(written.height));
    if (!kesttool::WritePng(a[1], written, error)) return kesttool::Fail(error);
    // Where the source sits is worked out here from the parameters. An edge moves it by its width
    // on both axes, and a shadow only where its offset is negative: edge width 2 with shadow -3,4
    // gives (5,2). The 64-bit negation keeps the lowest int32_t from overflowing.
    const int64_t d = p.edgeMode != 0 ? std::max(p.edgeWidth, 0) : 0;
    const int64_t x = d + (p.shadowMode != 0 && p.shadowX < 0 ? -int64_t(p.shadowX) : 0);
    const int64_t y = d + (p.shadowMode != 0 && p.shadowY < 0 ? -int64_t(p.shadowY) : 0);
    std::printf("size %dx%d, source at (%lld,%lld)\n", written.width, written.height, static_cast<long long>(x),
                static_cast<long long>(y));
    return 0;
}

}  // namespace

KESTTOOL_COMMAND("effect",
                 "effect <in.png> <out.png> [--body 1|2,RRGGBBAA[,RRGGBBAA]] [--edge 1|2,WIDTH,RRGGBBAA[,RRGGBBAA]] "
                 "[--shadow 1|2,X,Y,RRGGBBAA[,RRGGBBAA]]",
                 "Decorates a picture with the image effector (body, edge, shadow) and says its new size.",
                 "effect in.png out.png --edge 1,2,000000FF",
                 RunEffect);
