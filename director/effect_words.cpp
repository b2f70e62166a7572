// The table of effect-line words (see effect_words.h).
#include "director/effect_words.h"

#include <cstring>

namespace {

constexpr uint8_t R = kKestEffectRequired;
constexpr uint8_t D = kKestEffectDefault;
constexpr uint8_t N = kKestEffectNumeric;
constexpr uint8_t L = kKestEffectList;
using A = KestEffectAction;

const KestEffectWord kWords[] = {
    {"stop", A::Stop, {{"id", R, nullptr}}},
    {"continue", A::Continue, {{"id", R, nullptr}}},
    {"se_stop", A::SeStop, {{"id", R, nullptr}, {"fadeout", D | N, "1500"}}},
    {"se", A::Se,
     {{"file", R, nullptr}, {"vol", D | N, "0"}, {"id", D, ""}, {"fadein", D | N, "0"}, {"fadeout", D | N, "700"}}},
    {"se_loop", A::SeLoop,
     {{"file", R, nullptr}, {"vol", D | N, "0"}, {"fadein", D | N, "0"}, {"fadeout", D | N, "700"}, {"id", D, "env_se"}}},
    {"se_auto_mute", A::SeAutoMute, {{"target_id", R, nullptr}, {"true_name", R, nullptr}, {"id", D, "se_auto_mute"}}},
    {"shake", A::Shake,
     {{"id", D, ""}, {"target", D, "sc"}, {"time", D | L, ""}, {"x", D | L, ""}, {"y", D | L, ""}, {"edge", D | N, "0"}}},
    {"yugami", A::Yugami,
     {{"id", R, nullptr},
      {"lx", D | N, "100"},
      {"ly", D | N, "100"},
      {"rad_rate", D | N, "100"},
      {"spd_rate", D | N, "100"},
      {"fadein_time", D | N, "0"},
      {"fadeout_time", D | N, "0"}}},
    // "time" defaults to the stand layout's own move time.
    {"st_move", A::StMove, {{"id", D, ""}, {"char", R, nullptr}, {"pos", R, nullptr}, {"time", D | N, "700"}}},
    {"wait_st_move", A::WaitStMove, {{"skip", D, "true"}}},
    {"s_fade", A::SFade,
     {{"time", D | N, "700"}, {"type", D, "cross"}, {"param", D, ""}, {"nw", D, "false"}, {"wa", D, "false"}}},
    {"st_fade", A::StFade, {{"type", D, "scene"}}},
    {"text_effect", A::TextEffect, {{"type", D, "fade"}, {"time", D | N, "150"}}},
    {"text_speed", A::TextSpeed, {{"time", R | N, nullptr}}},
    {"wait", A::Wait, {{"time", R | N, nullptr}, {"skip", D, "true"}, {"level", D, "pause"}}},
    {"m_fade", A::MFade, {{"fadein", D | N, "0"}, {"fadeout", D | N, "700"}, {"voltime", D | N, "0"}}},
    {"voice_volume", A::VoiceVolume, {{"vol", D | N, "0"}}},
    {"hide", A::Hide, {}},
    {"macro", A::Macro, {{"label", R, nullptr}, {"param", D, ""}}},
};

}  // namespace

std::span<const KestEffectWord> KestEffectWords() { return kWords; }

const KestEffectWord* KestFindEffectWord(const char* word) {
    if (word == nullptr) return nullptr;
    for (const KestEffectWord& candidate : kWords) {
        if (std::strcmp(word, candidate.word) == 0) return &candidate;
    }
    return nullptr;
}

std::vector<std::string> KestEffectLineUnknowns(const std::string& word, const std::map<std::string, std::string>& params) {
    std::vector<std::string> unknowns;
    if (word.empty()) return unknowns;
    const KestEffectWord* rule = KestFindEffectWord(word.c_str());
    if (rule == nullptr) {
        unknowns.push_back("effect line: unknown word \"" + word + "\" ignored");
        return unknowns;
    }
    std::string takes;
    for (const KestEffectParam& param : rule->params) {
        if (param.name == nullptr) break;
        takes += std::string(takes.empty() ? "" : ", ") + param.name;
    }
    for (const auto& [name, value] : params) {
        bool known = false;
        for (const KestEffectParam& param : rule->params) {
            if (param.name == nullptr) break;
            known = known || name == param.name;
        }
        if (known) continue;
        unknowns.push_back("effect line " + word + ": unknown parameter \"" + name + "\" ignored (" + word +
                           (takes.empty() ? std::string(" takes none)") : " takes " + takes + ")"));
    }
    return unknowns;
}
