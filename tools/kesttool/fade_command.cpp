// kesttool fade <type> [params] <from.png> <to.png> <out-folder> [--frames N]
//
// Runs a transition plug-in as the scene fader does and writes N frames (2 to 10000, default 10)
// as frame-000.png, frame-001.png, ... into the folder: BeginFrom and BeginFromTo with the
// duration, then for frame i a Step at i * ms / (N - 1) and a Draw over a target that starts
// as the old picture and is kept from frame to frame. Alpha is dropped; both pictures must
// have one size. Types and their params (key=value words, in any order):
//   cross     ease=4
//   rule      map=<AMAP file or picture> soft=32 invert origin=x,y ease=1
//   shadeoff  mode=0
//   panel     pattern=0
//   rotate    flags=11 (hex) turns=0.5
// and for all: ms=1000 (0 to 3600000). Another key, a number out of its range (ease 0 to 4, mode
// 0 to 2, pattern 0 to 7) or invert off a rule fade is a usage mistake. Prints one line:
// "<N> frames, <ms> ms".
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/class_registry.h"
#include "core/interface_mng.h"
#include "data/mem_stream.h"
#include "render/alpha_map.h"
#include "render/bg.h"
#include "render/sf_cross_fade.h"
#include "render/sf_panel_fade.h"
#include "render/sf_rotate_fade.h"
#include "render/sf_shading_off_fade.h"
#include "tools/kesttool/command.h"
#include "tools/kesttool/pixel_args.h"

namespace {

// The most frames one run writes: --frames is checked against it before anything is read.
constexpr int32_t kMostFrames = 10000;
// The longest fade, the bound of the game's durations.
constexpr int32_t kMostMs = 3600000;
// The easing types (linear, quadratic ease-out, sine ease-out, ease-in, ease-in-out).
constexpr int32_t kLastEase = 4;

// The interface manager with the engine's classes, for the plug-ins that make pictures and
// maps by class identifier.
struct Engine {
    Engine() {
        KestCreateInterfaceMng();
        KestRegisterEngineClasses();
    }
    ~Engine() { KestReleaseInterfaceMng(); }
};

ref_ptr<IKBg> OpaquePicture(const kp::PictureData& p) {
    ref_ptr<IKBg> bg(new KestBg);
    if (FAILED(bg->Create(p.width, p.height, false, false))) return ref_ptr<IKBg>();
    for (size_t i = 0; i < p.pixels.size(); ++i) bg->GetBits()[i] = p.pixels[i] & 0xFFFFFFu;
    return bg;
}

struct Params {
    std::map<std::string, std::string> values;
    bool invert = false;
    std::string error;
    // The error is about a file the fade reads (the tool's run failed), not about the words.
    bool fileFailed = false;

    int Refuse() const { return fileFailed ? kesttool::Fail(error) : kesttool::Misuse(error); }

    std::string Get(const std::string& key, const std::string& fallback) const {
        const auto it = values.find(key);
        return it == values.end() ? fallback : it->second;
    }
    int32_t Int(const std::string& key, int32_t fallback) {
        const auto it = values.find(key);
        int32_t v = fallback;
        if (it != values.end() && !kesttool::ParseI32(it->second, v)) error = key + "= takes a number";
        return v;
    }
    // A number of a range: the plug-ins take another value as their fallback, a fade the words
    // did not ask for.
    int32_t Int(const std::string& key, int32_t fallback, int32_t lowest, int32_t highest) {
        const int32_t v = Int(key, fallback);
        if (v < lowest || v > highest) error = key + "= takes " + std::to_string(lowest) + " to " + std::to_string(highest);
        return v;
    }
};

// The keys of each type; ms= is every type's.
const std::map<std::string, std::vector<std::string>>& TypeKeys() {
    static const std::map<std::string, std::vector<std::string>> keys = {
        {"cross", {"ease"}},   {"rule", {"map", "soft", "origin", "ease"}}, {"shadeoff", {"mode"}},
        {"panel", {"pattern"}}, {"rotate", {"flags", "turns"}},
    };
    return keys;
}

// The words of the type: an unknown type, a key the type does not read and "invert" off a rule
// fade are refused rather than passed over. Empty when they hold.
std::string CheckKeys(const std::string& type, const Params& params) {
    const auto it = TypeKeys().find(type);
    if (it == TypeKeys().end()) return "unknown type " + type + " (cross, rule, shadeoff, panel, rotate)";
    std::string known;
    for (const std::string& key : it->second) known += key + "=, ";
    known += "ms=";
    for (const auto& [key, value] : params.values) {
        if (key == "ms" || std::find(it->second.begin(), it->second.end(), key) != it->second.end()) continue;
        return type + " takes " + known + (type == "rule" ? " and invert" : "") + ": " + key + "= is not one of them";
    }
    if (params.invert && type != "rule") return "invert is a word of rule fades only";
    return "";
}

// The rule of a "rule" fade: an AMAP file, else a picture.
ref_ptr<IKFaderPlugin> RuleFade(Params& params, uint8_t softness, const POINT* origin, int32_t ease) {
    const std::string path = params.Get("map", "");
    if (path.empty()) {
        params.error = "rule takes map=<file>";
        return ref_ptr<IKFaderPlugin>();
    }
    std::vector<uint8_t> bytes;
    if (!kesttool::ReadFile(path, bytes) || bytes.size() > 0xFFFFFFFFu) {
        params.error = kesttool::CannotRead(path);
        params.fileFailed = true;
        return ref_ptr<IKFaderPlugin>();
    }
    ref_ptr<IKStream> stream(new KestMemStream(bytes.data(), static_cast<uint32_t>(bytes.size())));
    ref_ptr<IKAlphaMap> map = KestCreateAlphaMap();
    if (map && map->CanLoad(stream.get())) {
        if (FAILED(map->Load(stream.get()))) {
            params.error = path + " is not a sound AMAP file";
            params.fileFailed = true;
            return ref_ptr<IKFaderPlugin>();
        }
        return ref_ptr<IKFaderPlugin>(new SfCrossFade(map.get(), softness, params.invert, origin, ease));
    }
    kp::PictureData picture;
    std::string error;
    if (!kesttool::ReadPng(path, picture, error)) {
        params.error = error;
        params.fileFailed = true;
        return ref_ptr<IKFaderPlugin>();
    }
    ref_ptr<IKBg> rule = OpaquePicture(picture);
    return ref_ptr<IKFaderPlugin>(new SfCrossFade(rule.get(), softness, params.invert, origin, ease));
}

ref_ptr<IKFaderPlugin> MakeFade(const std::string& type, Params& params) {
    if (type == "cross") return ref_ptr<IKFaderPlugin>(new SfCrossFade(params.Int("ease", 4)));
    if (type == "rule") {
        const int32_t soft = params.Int("soft", 32);
        const int32_t ease = params.Int("ease", 1);
        if (soft < 0 || soft > 255) params.error = "soft= takes 0 to 255";
        std::vector<int32_t> xy;
        const std::string origin = params.Get("origin", "");
        if (!origin.empty() && !kesttool::ParseI32List(origin, 2, xy)) params.error = "origin= takes x,y";
        if (!params.error.empty()) return ref_ptr<IKFaderPlugin>();
        const POINT at = xy.empty() ? POINT{0, 0} : POINT{xy[0], xy[1]};
        return RuleFade(params, static_cast<uint8_t>(soft), xy.empty() ? nullptr : &at, ease);
    }
    if (type == "shadeoff") return ref_ptr<IKFaderPlugin>(new SfShadingOffFade(params.Int("mode", 0), 0));
    if (type == "panel") return ref_ptr<IKFaderPlugin>(new SfPanelFade(params.Int("pattern", 0)));
    if (type == "rotate") {
        const std::string flagText = params.Get("flags", "11");
        char* end = nullptr;
        const unsigned long flags = std::strtoul(flagText.c_str(), &end, 16);
        if (flagText.empty() || *end != '\0' || flags > 0xFF) params.error = "flags= takes a hex number";
        const std::string turnText = params.Get("turns", "0.5");
        const float turns = std::strtof(turnText.c_str(), &end);
        if (turnText.empty() || *end != '\0' || !std::isfinite(turns)) params.error = "turns= takes a number";
        return ref_ptr<IKFaderPlugin>(new SfRotateFade(static_cast<int32_t>(flags), turns));
    }
    params.error = "unknown type " + type + " (cross, rule, shadeoff, panel, rotate)";
    return ref_ptr<IKFaderPlugin>();
}

// A parameter's key: letters only, so that a file name with '=' in it stays a file name.
bool IsKey(const std::string& word) {
    if (word.empty()) return false;
    for (const char c : word)
        if (!(c >= 'a' && c <= 'z')) return false;
    return true;
}

int RunFade(const kesttool::Args& a) {
    if (a.size() < 4) return kesttool::UsageError("fade");
    Params params;
    std::vector<std::string> positional;
    int32_t frames = 10;
    for (size_t i = 1; i < a.size(); ++i) {
        if (a[i] == "--frames") {
            if (i + 1 >= a.size() || !kesttool::ParseI32(a[i + 1], frames) || frames < 2 || frames > kMostFrames)
                return kesttool::Misuse("--frames takes a number from 2 to " + std::to_string(kMostFrames));
            ++i;
        } else if (a[i] == "invert") {
            params.invert = true;
        } else if (const size_t eq = a[i].find('='); eq != std::string::npos && IsKey(a[i].substr(0, eq))) {
            params.values[a[i].substr(0, eq)] = a[i].substr(eq + 1);
        } else {
            positional.push_back(a[i]);
        }
    }
    if (positional.size() != 3) return kesttool::UsageError("fade");
    if (const std::string bad = CheckKeys(a[0], params); !bad.empty()) return kesttool::Misuse(bad);
    const int32_t ms = params.Int("ms", 1000, 0, kMostMs);
    // The ranges, before anything is read (a key the type does not read is refused above).
    params.Int("ease", 0, 0, kLastEase);
    params.Int("mode", 0, 0, 2);
    params.Int("pattern", 0, 0, 7);
    if (!params.error.empty()) return params.Refuse();

    kp::PictureData from, to;
    std::string error;
    if (!kesttool::ReadPng(positional[0], from, error) || !kesttool::ReadPng(positional[1], to, error))
        return kesttool::Fail(error);
    if (from.width != to.width || from.height != to.height) return kesttool::Fail("the pictures differ in size");
    if (const int status = kesttool::MakeOutputFolder(positional[2])) return status;

    Engine engine;
    ref_ptr<IKBg> old = OpaquePicture(from);
    ref_ptr<IKBg> scene = OpaquePicture(to);
    ref_ptr<IKBg> target = OpaquePicture(from);
    if (!old || !scene || !target) return kesttool::Fail("the pictures are too large");
    ref_ptr<IKFaderPlugin> fade = MakeFade(a[0], params);
    if (!fade || !params.error.empty()) return params.Refuse();

    fade->BeginFrom(ms, old.get());
    fade->BeginFromTo(ms, old.get(), scene.get());
    const RECT all{0, 0, from.width, from.height};
    kp::PictureData out;
    out.width = from.width;
    out.height = from.height;
    out.pixels.resize(from.pixels.size());
    for (int32_t i = 0; i < frames; ++i) {
        const int32_t elapsed = static_cast<int32_t>(int64_t(i) * ms / (frames - 1));
        fade->Step(ms, elapsed, scene.get());
        fade->Draw(target.get(), &all, scene.get());
        for (size_t p = 0; p < out.pixels.size(); ++p) out.pixels[p] = target->GetBits()[p] & 0xFFFFFFu;
        char name[32];
        std::snprintf(name, sizeof name, "frame-%03d.png", i);
        if (!kesttool::WritePng((std::filesystem::path(positional[2]) / name).string(), out, error))
            return kesttool::Fail(error);
    }
    fade->End();
    std::printf("%d frames, %d ms\n", frames, ms);
    return 0;
}

}  // namespace

KESTTOOL_COMMAND("fade",
                 "fade cross|rule|shadeoff|panel|rotate [key=value ...] [invert] <from.png> <to.png> <out-folder> "
                 "[--frames N (2 to 10000)]",
                 "Writes a transition from one picture to another frame by frame as PNG files.",
                 "fade cross ms=500 from.png to.png frames --frames 10\n"
                 "fade rule map=rule.png soft=64 from.png to.png frames",
                 RunFade);
