// KestScDirector::SceneFade and its choice step: which of the four transition kinds a page's
// stage change takes, for how long, and whether the page waits for it.
#include <charconv>
#include <cstdint>
#include <string>

#include "core/frame_wait.h"
#include "data/cdb.h"
#include "data/csv_read.h"
#include "data/stream_mng.h"
#include "director/kest_sc_director.h"
#include "director/missing_file_log.h"
#include "director/page_flow.h"
#include "director/scene_fade.h"
#include "director/sc_effect.h"
#include "platform/text.h"
#include "render/bg_mng.h"
#include "render/fade_wait.h"
#include "render/scene_fader.h"
#include "render/sf_cross_fade.h"
#include "render/sf_panel_fade.h"
#include "render/sf_rotate_fade.h"
#include "render/sf_shading_off_fade.h"
#include "scenario/sc_player.h"
#include "scenario/sc_settings.h"

namespace {

// A "param" value: only a String counts, else the default.
std::string Param(IKCDBNode* page, const char* name, const char* fallback) {
    const std::string key = std::string("page_setting/scene_fade/param/") + name;
    IKCDBDataString* value = page->FindString(key.c_str());
    return value != nullptr ? std::string(value->Get()) : std::string(fallback);
}

int32_t Number(const std::string& text) { return KestCsvParseInt(text.c_str()); }

// A decimal fraction, locale-free: leading blanks, one sign, digits with a point; none give 0.
double Fraction(const std::string& text) {
    size_t at = text.find_first_not_of(" \t\n\v\f\r");
    if (at == std::string::npos) return 0.0;
    bool negative = false;
    if (text[at] == '+' || text[at] == '-') negative = text[at++] == '-';
    double value = 0.0;
    const char* first = text.data() + at;
    const auto result = std::from_chars(first, text.data() + text.size(), value, std::chars_format::fixed);
    if (result.ec != std::errc()) return 0.0;
    return negative ? -value : value;
}

char First(const std::string& text) { return text.empty() ? '\0' : text[0]; }

}  // namespace

ref_ptr<IKAlphaMap> KestLoadAlphaMap(const char* path) {
    ref_ptr<IKAlphaMap> map = KestCreateAlphaMap();
    if (!map) return map;
    ref_ptr<IKStream> stream = KestOpenStream(path);
    // A rule of another kind (a picture) is the fallback the caller tries next, not a damaged
    // rule map: only a file that begins as one is read, and named when it is damaged.
    if (!stream || !map->CanLoad(stream.get()) || FAILED(map->Load(stream.get()))) return ref_ptr<IKAlphaMap>();
    return map;
}

KestSceneFadeChoice KestChooseSceneFade(IKCDBNode* page, uint32_t changeFlags, IKCDBNode* global, IKScPlayer* player) {
    KestSceneFadeChoice choice;
    if (page == nullptr) return choice;
    IKCDBDataString* typeValue = page->FindString("page_setting/scene_fade/type");
    const std::string type = typeValue != nullptr ? typeValue->Get() : "";
    IKCDBDataLong* nonwait = page->FindLong("page_setting/scene_fade/nonwait");
    choice.wait = nonwait == nullptr || nonwait->Get() == 0;
    IKCDBDataLong* timeValue = page->FindLong("page_setting/scene_fade/time");
    int32_t time = KestBoundPageDuration(timeValue != nullptr ? timeValue->Get() : 0, "scene fade time");
    if (time == 0) time = (changeFlags & 0x03) != 0 ? 1200 : ((changeFlags & 0x04) != 0 ? 600 : 1000);

    const std::string effect = KestScSettingWord(global, "config/screen/screen_effect");
    if (effect == "none") {
        choice.ms = 0;  // every change at once
        return choice;
    }
    choice.ms = effect == "high" ? time : time / 2;

    if (type == "cross") {
        const std::string file = Param(page, "file", "");
        const int32_t easing = Number(Param(page, "trans", "1"));
        choice.easing = easing;
        if (file.empty()) return choice;
        const int64_t range = Number(Param(page, "range", "32"));
        choice.invert = range < 0;
        // The transition takes a byte: 256 would wrap to 0.
        const int64_t soft = range < 0 ? -range : range;
        // Held with the clamp's line in the log: a writer's 300 fades as 255 would.
        choice.softness = static_cast<uint8_t>(
            KestEffectClamp("scene fade range", static_cast<int32_t>(soft > INT32_MAX ? INT32_MAX : soft), 1, 255));
        const std::string path = "pic/" + file;
        choice.easing = 4;  // the fallback's
        // A name that does not open falls back without the picture manager's warning box.
        if (!KestOpenStream(path.c_str())) {
            KestLogMissingFileOnce("KestScDirector", path, player);
            return choice;
        }
        if ((choice.map = KestLoadAlphaMap(path.c_str()))) {
            choice.kind = KestSceneFadeChoice::kRuleMap;
        } else if ((choice.picture = KestLoadBg(path.c_str(), 5))) {
            choice.kind = KestSceneFadeChoice::kRulePicture;
        }
        if (choice.kind != KestSceneFadeChoice::kPlain) choice.easing = easing;
        return choice;
    }
    if (type == "shadeoff") {
        choice.kind = KestSceneFadeChoice::kShadeOff;
        const char mode = First(Param(page, "type", "normal"));
        choice.mode = (mode == 'n' || mode == 'N') ? 0 : ((mode == 'r' || mode == 'R') ? 1 : 2);
        const std::string flush = Param(page, "flush", "false");
        choice.flush = kp::SameNameNoCase(flush, "true");
        return choice;
    }
    if (type == "rotate") {
        choice.kind = KestSceneFadeChoice::kRotate;
        auto letter = [](char c, int32_t p, int32_t n, int32_t b) {
            switch (c) {
            case 'p': case 'P': return p;
            case 'n': case 'N': return n;
            case 'b': case 'B': return b;
            default: return 0;
            }
        };
        choice.flags = letter(First(Param(page, "zoom", "n")), 0x20, 0x10, 0x30) |
                       letter(First(Param(page, "rotate", "n")), 2, 1, 3);
        const char reverse = First(Param(page, "reverce", "f"));
        if (reverse == 't' || reverse == 'T') choice.flags |= 4;
        const std::string round = Param(page, "round", "180");
        choice.turns = round.empty() ? 0.5f : static_cast<float>(Fraction(round) / 360.0);
        return choice;
    }
    if (type == "panel") {
        choice.kind = KestSceneFadeChoice::kPanel;
        choice.pattern = Number(Param(page, "type", "0"));
        return choice;
    }
    if (choice.ms == 0) choice.ms = 700;
    return choice;
}

ref_ptr<IKFaderPlugin> KestMakeSceneFade(const KestSceneFadeChoice& choice) {
    IKFaderPlugin* made = nullptr;
    switch (choice.kind) {
    case KestSceneFadeChoice::kPlain: made = new SfCrossFade(choice.easing); break;
    case KestSceneFadeChoice::kRuleMap:
        made = new SfCrossFade(choice.map.get_const(), choice.softness, choice.invert, nullptr, choice.easing);
        break;
    case KestSceneFadeChoice::kRulePicture:
        made = new SfCrossFade(choice.picture.get_const(), choice.softness, choice.invert, nullptr, choice.easing);
        break;
    case KestSceneFadeChoice::kShadeOff: made = new SfShadingOffFade(choice.mode, choice.flush ? 1 : 0); break;
    case KestSceneFadeChoice::kRotate: made = new SfRotateFade(choice.flags, choice.turns); break;
    case KestSceneFadeChoice::kPanel: made = new SfPanelFade(choice.pattern); break;
    }
    return ref_ptr<IKFaderPlugin>(made);
}

HRESULT KestScDirector::SceneFade(IKCDBNode* page, uint32_t flags) {
    IKScPlayer* player = player_.get();
    const KestSceneFadeChoice choice = KestChooseSceneFade(page, flags, player != nullptr ? player->GetGlobalNode() : nullptr, player);
    ref_ptr<IKFaderPlugin> transition = KestMakeSceneFade(choice);
    if (choice.wait) {
        KestStartFade(transition.get(), choice.ms);
        // A fade as long as the page gives it (up to an hour) is passed as a wait is: cut there.
        for (IKSceneFader* fader = KestGetSceneFader(); fader != nullptr && fader->IsRunning(); fader = KestGetSceneFader()) {
            if (!RunScriptWaitFrame()) {
                KestSkipFade();
                break;
            }
        }
        return 0;
    }
    KestStartFade(transition.get(), choice.ms);
    if (choice.kind == KestSceneFadeChoice::kShadeOff) {
        for (int i = 0; i < 3; ++i) KestRunFrame();
    }
    return 0;
}
