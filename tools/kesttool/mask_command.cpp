// kesttool mask paint <dst.png> <coverage.png> <out.png> --colour RRGGBB [--opacity N] [--levels 65]
//     [--dest xrgb|keep|argb|premul]
// kesttool mask rulemix <first.png> <second.png> <rule.png> <out.png> --end E --width W
//     [--alpha|--four] [--clip UPPER,LOWER]
//
// Runs the installed mask row kernels row by row. paint: the colour through the grey level of
// coverage.png (0..255, or scaled to 0..64 with --levels 65), through KestMaskPaint<8|6>[Opa]<dest>.
// rulemix: the two pictures mixed through the grey level of rule.png and the rule-weight table
// built for end E (0 to 511) and width W (0 to 256) by the builder whose format the member reads (the first builder for
// KestRuleMixRows and its Clip form, whose formats swap together; the second otherwise). Prints
// one line per slot used: "<slot>: <role>, <implementation>".
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pixel/fill_kernels.h"
#include "pixel/kernel_slot_fn.h"
#include "pixel/kernel_table.h"
#include "tools/kesttool/command.h"
#include "tools/kesttool/pixel_args.h"

namespace {

// Weighted sum in 1024ths: pure red gives 255 * 306 = 78030, and the shift makes that 76. The
// weights add up to 1023, so the largest sum is 260865, which shifts to 254, and the cast to a
// byte loses nothing. The top byte of the pixel is ignored, so a picture's alpha has no effect on
// its level.
uint8_t Grey(uint32_t p)
{
    return uint8_t((((p >> 16) & 0xFF) * 306 + ((p >> 8) & 0xFF) * 600 + (p & 0xFF) * 117) >> 10);
}

// Both runs call this after their output PNG is written, so a run that fails earlier prints no
// slot line.
void PrintSlot(KestKernelSlotId id)
{
    std::printf("%s: %s, %s\n", KestKernelSlotName(id), KestKernelRoleName(KestKernelSlotRole(id)),
                KestKernelSlotImplementation(id));
}

// Compares each picture with the first one (the first with itself, which passes). The row loops
// index every picture with one width and height, so this check is what keeps them inside the
// smaller buffers. On false, error holds the text to show.
bool ReadSameSize(const std::vector<std::string>& paths, std::vector<kp::PictureData>& out, std::string& error)
{
    out.resize(paths.size());
    for (size_t i = 0; i < paths.size(); ++i) {
        if (!kesttool::ReadPng(paths[i], out[i], error)) return false;
        if (out[i].width != out[0].width || out[i].height != out[0].height) {
            error = "the pictures differ in size";
            return false;
        }
    }
    return true;
}

int RunPaint(const kesttool::Args& a)
{
    // The word paint and three paths make four, and options come in pairs, so the count is even;
    // since --colour is required, the least is 6.
    if (a.size() < 6 || a.size() % 2 != 0) return kesttool::UsageError("mask");
    // Both -1 values mean "not given". Colour is 64 bits wide so that it can hold -1 beside the
    // whole range 0 to FFFFFF.
    int64_t colour = -1;
    int32_t opacity = -1;
    bool levels65 = false;
    std::string dest = "xrgb";
    for (size_t i = 4; i < a.size(); i += 2) {
        const std::string& v = a[i + 1];
        // The digits are checked before strtol, which by itself would accept a sign, leading
        // spaces or a 0x prefix. Six hex digits keep the value at FFFFFF or below.
        if (a[i] == "--colour" && v.size() == 6 && v.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos)
            colour = std::strtol(v.c_str(), nullptr, 16);
        else if (a[i] == "--opacity" && kesttool::ParseI32(v, opacity) && opacity >= 0 && opacity <= 255) continue;
        else if (a[i] == "--levels" && (v == "65" || v == "256")) levels65 = v == "65";
        else if (a[i] == "--dest" && (v == "xrgb" || v == "keep" || v == "argb" || v == "premul")) dest = v;
        else return kesttool::Misuse("bad option " + a[i] + " " + v);
    }
    if (colour < 0) return kesttool::Misuse("--colour RRGGBB is needed");
    std::vector<kp::PictureData> pics;
    std::string error;
    if (!ReadSameSize({a[1], a[2]}, pics, error)) return kesttool::Fail(error);

    static const char* const kDest[][2] = {{"xrgb", "Xrgb"}, {"keep", "Keep"}, {"argb", "Argb"}, {"premul", "Premul"}};
    // The slot name is put together from the options: --levels 65 --opacity 128 --dest keep gives
    // maskPaint6OpaKeep, and --colour alone gives maskPaint8Xrgb. A new option value needs a slot
    // whose name follows the same pattern.
    std::string name = std::string("maskPaint") + (levels65 ? "6" : "8") + (opacity >= 0 ? "Opa" : "");
    for (const auto& d : kDest)
        if (dest == d[0]) name += d[1];
    KestInitPixelKernels();
    const KestKernelSlotId id = KestKernelSlotByName(name.c_str());
    // The slot is asked for under both signatures, and the loop below calls paintOpa whenever it
    // is not null. That relies on the lookup answering null for the signature the slot does not
    // have.
    auto paint = KestKernelSlotFn<KestMaskPaintFn>(id);
    auto paintOpa = KestKernelSlotFn<KestMaskPaintOpacityFn>(id);
    if (!paint && !paintOpa) return kesttool::Fail("no kernel in " + name);

    // A reference, not a copy: the rows are painted in place in the loaded picture, which is then
    // written to the third path.
    kp::PictureData& dst = pics[0];
    const int32_t w = dst.width;
    std::vector<uint8_t> coverage(static_cast<size_t>(w));
    for (int32_t y = 0; y < dst.height; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t g = Grey(pics[1].pixels[size_t(y) * w + x]);
            // Adding 127 rounds to the nearest of the 65 levels: 128 gives (8192 + 127) / 255 =
            // 32, 2 gives 255 / 255 = 1, and 1 gives 191 / 255 = 0.
            coverage[size_t(x)] = uint8_t(levels65 ? (g * 64 + 127) / 255 : g);
        }
        uint32_t* row = dst.pixels.data() + size_t(y) * w;
        if (paintOpa) paintOpa(row, coverage.data(), w, uint32_t(colour), uint32_t(opacity));
        else paint(row, coverage.data(), w, uint32_t(colour));
    }
    if (!kesttool::WritePng(a[3], dst, error)) return kesttool::Fail(error);
    PrintSlot(id);
    return 0;
}

// The rule levels are 0..255: an edge further than a level plus the widest ramp, or a ramp
// wider than the levels, gives no other table; a negative one is a mistake.
constexpr int32_t kMostWidth = 256;
constexpr int32_t kMostEnd = 255 + kMostWidth;

int RunRuleMix(const kesttool::Args& a)
{
    // The word rulemix and four paths. Some options here take no value, so the count cannot be
    // tested for pairs as in paint.
    if (a.size() < 5) return kesttool::UsageError("mask");
    int32_t end = 0, width = 0;
    bool haveEnd = false, haveWidth = false;
    // Stays empty for the plain mix. An option that sets it is accepted only while it is empty, so
    // --alpha with --four, or either one twice, is a bad option.
    std::string kind;
    // Empty means no --clip was given; the slot name below is chosen by that.
    std::vector<int32_t> clip;
    for (size_t i = 5; i < a.size(); ++i) {
        // An option that needs a value but stands last matches no branch and ends as a bad option,
        // so a[i + 1] is not read past the end.
        const bool hasValue = i + 1 < a.size();
        if ((a[i] == "--end" || a[i] == "--width") && hasValue) {
            const bool isEnd = a[i] == "--end";
            int32_t& value = isEnd ? end : width;
            const int32_t most = isEnd ? kMostEnd : kMostWidth;
            if (!kesttool::ParseI32(a[i + 1], value) || value < 0 || value > most)
                return kesttool::Misuse(a[i] + " takes 0 to " + std::to_string(most) + ": " + a[i + 1]);
            (isEnd ? haveEnd : haveWidth) = true;
            ++i;
        } else if ((a[i] == "--alpha" || a[i] == "--four") && kind.empty()) kind = a[i] == "--alpha" ? "Alpha" : "4";
        else if (a[i] == "--clip" && hasValue && kesttool::ParseI32List(a[i + 1], 2, clip) && clip[0] >= 0 &&
                 clip[1] >= 0) ++i;
        else return kesttool::Misuse("bad option " + a[i]);
    }
    // 0 is a valid end and a valid width, so the two flags, not the values, tell whether they were
    // given.
    if (!haveEnd || !haveWidth) return kesttool::Misuse("--end E and --width W are needed");
    std::vector<kp::PictureData> pics;
    std::string error;
    if (!ReadSameSize({a[1], a[2], a[3]}, pics, error)) return kesttool::Fail(error);

    KestInitPixelKernels();
    // For example, --four --clip 10,200 gives ruleMixRows4Clip, and no option gives ruleMixRows.
    const std::string name = "ruleMixRows" + kind + (clip.empty() ? "" : "Clip");
    const KestKernelSlotId id = KestKernelSlotByName(name.c_str());
    // Follows kind alone: --clip does not change the builder, so --alpha --clip takes the second
    // one. Pairing a mixer with the other builder would hand it a table in a format it does not
    // read.
    const KestKernelSlotId builder = kind.empty() ? KestKernelSlotId::ruleWeightTable
                                                  : KestKernelSlotId::ruleWeightTableSecondA;
    auto build = KestKernelSlotFn<KestRuleWeightTableFn>(builder);
    auto mix = KestKernelSlotFn<KestRuleMixRowsFn>(id);
    auto mixClip = KestKernelSlotFn<KestRuleMixRowsClipFn>(id);
    if (!build || (!mix && !mixClip)) return kesttool::Fail("no kernel in " + name);

    // Built once from end and width, then shared by all rows.
    KestRuleWeightTable table{};
    build(&table, end, width);
    // A copy, so the mixer reads the first picture from pics[0] while its result goes to separate
    // rows. The size is taken from the first picture too.
    kp::PictureData out = pics[0];
    const int32_t w = out.width;
    std::vector<uint8_t> rule(static_cast<size_t>(w));
    for (int32_t y = 0; y < out.height; ++y) {
        // Widened before the multiplication, so the pixel offset is not computed in 32-bit int.
        const size_t o = size_t(y) * w;
        for (int32_t x = 0; x < w; ++x) rule[size_t(x)] = Grey(pics[2].pixels[o + x]);
        if (mixClip)
            mixClip(out.pixels.data() + o, pics[0].pixels.data() + o, pics[1].pixels.data() + o, rule.data(), &table,
                    w, uint32_t(clip[0]), uint32_t(clip[1]));
        else
            mix(out.pixels.data() + o, pics[0].pixels.data() + o, pics[1].pixels.data() + o, rule.data(), &table, w);
    }
    if (!kesttool::WritePng(a[4], out, error)) return kesttool::Fail(error);
    PrintSlot(builder);
    PrintSlot(id);
    return 0;
}

// The subcommand word stays in a[0], which is why both runs count their paths from a[1].
int RunMask(const kesttool::Args& a)
{
    if (!a.empty() && a[0] == "paint") return RunPaint(a);
    if (!a.empty() && a[0] == "rulemix") return RunRuleMix(a);
    return kesttool::UsageError("mask");
}

}  // namespace

KESTTOOL_COMMAND("mask",
                 "mask paint <dst.png> <coverage.png> <out.png> --colour RRGGBB [--opacity N] [--levels 65] "
                 "[--dest xrgb|keep|argb|premul] | mask rulemix <first.png> <second.png> <rule.png> <out.png> "
                 "--end E --width W [--alpha|--four] [--clip UPPER,LOWER]",
                 "Runs the mask row kernels over pictures (a colour painted through a coverage, two pictures mixed through a rule) and says which slots drew.\n"
                 "paint: Paints a colour onto a picture through the grey levels of a coverage picture and says which slots drew.\n"
                 "rulemix: Mixes two pictures through the grey levels of a rule picture and says which slots drew.",
                 "mask paint back.png cover.png out.png --colour ff8800\n"
                 "mask rulemix a.png b.png rule.png out.png --end 256 --width 32",
                 RunMask);
