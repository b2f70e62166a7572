// The table of effect-line words (see effect_words.h).
#include "director/effect_words.h"

#include <cstring>

#include "core/report.h"
#include "director/sc_effect.h"
#include "director/stand_mng.h"
#include "scenario/sc_cell_loss.h"
#include "scenario/sc_effect_cell_loss.h"

namespace {

// Holds the grammar of effect lines as constant tables and compares parsed lines with it.
// KestFindEffectWord gives the rule for a word, and the three KestEffectLine functions take that
// word with its parameter map. One reports words, parameters and values that the tables do not
// know, one collects the character names a line uses, and one reports values that are read
// differently from how they are written. They return text for the caller and change no state, so
// they can be called in any order.
constexpr uint8_t R = kKestEffectRequired;
constexpr uint8_t D = kKestEffectDefault;
constexpr uint8_t N = kKestEffectNumeric;
constexpr uint8_t L = kKestEffectList;
constexpr uint8_t C = kKestEffectCharacter;
using A = KestEffectAction;

// Each row gives the word, its action and its parameters as name, flags and default text. Required
// parameters have a null default, while an empty string is a real default. A null name ends a
// row's parameters early, as for hide, which has none, so loops over params must stop there. A
// parameter added here is at once accepted by the checks below and listed in their messages.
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
    {"st_move", A::StMove, {{"id", D, ""}, {"char", R | C, nullptr}, {"pos", R, nullptr}, {"time", D | N, "700"}}},
    {"wait_st_move", A::WaitStMove, {{"skip", D, "true"}, {"level", D, "pause"}}},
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

// The parameters whose value is one of a few words, and what the game does with any other: it
// compares them exactly, so "TRUE" or a misspelt kind is read as something the writer did not
// write (the values list is space-separated).
struct KestEffectValues {
    // Word and param together are the key, since the same parameter name means different things:
    // type has one set of values for s_fade and another for st_fade.
    const char* word;
    const char* param;
    // This list decides what is accepted, while named is only shown. The two may differ: history
    // passes for st_fade although the message offers just scene and stmove.
    const char* values;
    const char* named;      // the values as the message lists them
    const char* otherwise;  // what the game does with another value
};

// A word and parameter pair without a row here has no fixed set of values, so any value passes.
// Each pair has one row; a second one would report the same value twice.
const KestEffectValues kValues[] = {
    {"s_fade", "type", "cross shadeoff rotate panel", "cross, shadeoff, rotate, panel",
     "the page fades with a plain cross fade"},
    {"s_fade", "nw", "true false", "true, false", "the game reads false"},
    {"s_fade", "wa", "true false", "true, false", "the game reads false"},
    {"st_fade", "type", "scene stmove history", "scene, stmove",
     "the standing pictures keep the way they changed before"},
    {"shake", "target", "sc st bg cg ov st0 st1 st2 st3 st4 st5 st6 st7 st8 st9", "sc, st, bg, cg, ov, st0 to st9",
     "it names no layer the page shows, so the shake moves nothing there"},
    {"wait", "skip", "true false", "true, false", "the game reads false: only skipping to the menu cuts the wait short"},
    {"wait", "level", "pause text", "pause, text", "the game reads pause"},
    {"wait_st_move", "skip", "true false", "true, false", "the game reads false: only skipping to the menu cuts it short"},
    {"wait_st_move", "level", "pause text", "pause, text", "the game reads pause"},
};

// Both sides are padded with blanks so that only whole words match: s is not found in " sc st ",
// but st is. A value that itself holds a blank is refused first, as "true false" would otherwise
// match as a piece of the list. An empty value becomes two blanks and matches nothing.
bool IsOneOf(const std::string& value, const char* values) {
    const std::string list = std::string(" ") + values + " ";
    return value.find(' ') == std::string::npos && list.find(" " + value + " ") != std::string::npos;
}

}  // namespace

std::span<const KestEffectWord> KestEffectWords() { return kWords; }

// Compares exactly, including case, and returns null for a null or unknown word. The result points
// into the constant table, so it stays valid and the caller must not free it.
const KestEffectWord* KestFindEffectWord(const char* word) {
    if (word == nullptr) return nullptr;
    for (const KestEffectWord& candidate : kWords) {
        if (std::strcmp(word, candidate.word) == 0) return &candidate;
    }
    return nullptr;
}

// Gives one message for each unknown parameter or value, in the order of the parameter names
// because the map is sorted. An empty result can also mean that the line was not judged, as for an
// empty word.
std::vector<std::string> KestEffectLineUnknowns(const std::string& word, const std::map<std::string, std::string>& params) {
    std::vector<std::string> unknowns;
    // A line that took in the next (a quote left open, or its '>' missing) reads its own values
    // and the swallowed line's text as parameters: the cell's finding names that cause
    // (KestScEffectCellLosses), so the line's own findings would only name its symptoms.
    if (word.empty() || KestScLineSwallowsLine(word, params)) return unknowns;
    const KestEffectWord* rule = KestFindEffectWord(word.c_str());
    if (rule == nullptr) {
        // Without a rule there is nothing to hold the parameters against, so the word is the only
        // finding.
        unknowns.push_back("effect line: unknown word " + KestScQuoted(word) + " ignored");
        return unknowns;
    }
    // Collected before the parameters are judged, because every message about an unknown one
    // repeats the full list; for shake it reads "id, target, time, x, y, edge".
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
        // Only a known name has its value compared, so a misspelt parameter gives one finding and
        // not two.
        if (known) {
            // A define mark inside the value is the run's to judge (the check sees it unexpanded).
            if (value.find("<!") != std::string::npos) continue;
            // Inside this loop rule means the row of allowed values and hides the word's rule of
            // the same name outside it.
            for (const KestEffectValues& rule : kValues) {
                // For shake with target st10 the row matches and st10 is not in its list, so a
                // finding is added; st1 passes.
                if (word != rule.word || name != rule.param || IsOneOf(value, rule.values)) continue;
                unknowns.push_back("effect line " + word + ": " + name + " " + KestScQuoted(value) + " is none of " + rule.named +
                                   ": " + rule.otherwise);
            }
            continue;
        }
        // For a word such as hide the list is empty, and the message says that it takes none.
        unknowns.push_back("effect line " + word + ": unknown parameter " + KestScQuoted(name) + " ignored (" + word +
                           (takes.empty() ? std::string(" takes none)") : " takes " + takes + ")"));
    }
    return unknowns;
}

// Finds the names through the character flag and not through a fixed parameter name, so a new word
// only needs the flag in its row. With the present table that is char of st_move. Names come back
// as written, and whether such a character exists is left to the caller.
std::vector<std::string> KestEffectLineCharacters(const std::string& word, const std::map<std::string, std::string>& params) {
    std::vector<std::string> out;
    const KestEffectWord* rule = KestFindEffectWord(word.c_str());
    if (rule == nullptr) return out;
    for (const KestEffectParam& param : rule->params) {
        if (param.name == nullptr) break;
        if ((param.flags & kKestEffectCharacter) == 0) continue;
        const auto found = params.find(param.name);
        // Skips an empty name, and also one with a define mark, whose text is not yet the final
        // name.
        if (found != params.end() && !found->second.empty() && found->second.find("<!") == std::string::npos) {
            out.push_back(found->second);
        }
    }
    return out;
}

// Covers values that are accepted but only partly used. Unknown words give nothing here, since
// KestEffectLineUnknowns already reports them. The names in refused silence the list check alone;
// numeric, macro and st_move findings still appear for them.
std::vector<std::string> KestEffectLineReadings(const std::string& word, const std::map<std::string, std::string>& params,
                                                const std::set<std::string>& refused) {
    std::vector<std::string> out;
    const KestEffectWord* rule = KestFindEffectWord(word.c_str());
    if (rule == nullptr || KestScLineSwallowsLine(word, params)) return out;
    for (const KestEffectParam& param : rule->params) {
        if (param.name == nullptr) break;
        // Goes by the parameters the line really has: a default from the table is not examined.
        const auto found = params.find(param.name);
        // A define mark inside the value is the run's to judge (the check sees it unexpanded).
        if (found == params.end() || found->second.find("<!") != std::string::npos) continue;
        const std::string& value = found->second;
        const std::string head = "effect line " + word + ": " + param.name + " " + KestScQuoted(value);
        if (param.flags & kKestEffectNumeric) {
            const char c = value.empty() ? '\0' : value[0];
            // Only a value that starts with a sign or a digit is passed on: 12ab is examined,
            // while ab12, an empty value or one with a leading blank gives no finding here.
            const bool startsAsNumber = c == '+' || c == '-' || (c >= '0' && c <= '9');
            const std::string reading = startsAsNumber ? KestScNumberReading(value) : std::string();
            if (!reading.empty()) out.push_back(head + " " + reading);
        }
        if ((param.flags & kKestEffectList) && refused.count(param.name) == 0) {
            int32_t read[3];
            // The call fills the three numbers and returns the text it did not use; the finding
            // shows both, so the writer sees what was kept and what was lost.
            const std::string unread = KestEffectTripleRead(value.c_str(), read);
            if (!unread.empty()) {
                out.push_back(head + KestFormatMessage(" is read as %d,%d,%d: the game drops ", read[0], read[1], read[2]) +
                              KestScQuoted(unread));
            }
        }
    }
    const auto macro = params.find("param");
    // The word is tested as well because s_fade also has a parameter named param, which is not a
    // list of macro arguments.
    if (word == "macro" && macro != params.end() && macro->second.find("<!") == std::string::npos) {
        std::string args[9];
        // The split values are not needed here; only the unread rest decides whether there is a
        // finding.
        const std::string unread = KestReadMacroArgs(macro->second.c_str(), args);
        if (!unread.empty()) {
            out.push_back("effect line macro: param " + KestScQuoted(macro->second) +
                          " is read up to an empty value, a value's 1023 bytes or the ninth value's first blank: the "
                          "game drops " + KestScQuoted(unread));
        }
    }
    const auto pos = params.find("pos");
    if (word == "st_move" && pos != params.end() && pos->second.find("<!") == std::string::npos) {
        // One path can have several losses, and each becomes a finding of its own.
        for (const std::string& loss : KestStandMovePathLosses(pos->second)) out.push_back("effect line st_move: " + loss);
    }
    return out;
}

