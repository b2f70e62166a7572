// kesttool scenario effect "<effect column>": the column scanned into effect-line nodes with the
// player's tag scanner, each line run through the director's interpreter in check mode, in the
// order a play runs them (the order written). Per line, UTF-8 in and out:
//
//   line 0 se 0                     the line's number, word and result (0 or 0x80004005)
//     file=a.wav                    the parameters after the defaults, in byte order
//     vol=0
//   report パラメータ...             each report the line made (a word or a parameter name
//                                   the engine's table lacks among them)
//
// Exit status 0; a column the scanner refuses is one kesttool error line with status 1, in the
// words of the script check and the log (the tag at fault and what it lacks), and so is a column
// with a quote left open or a '>' missing that swallows a line, or with a word or parameter name the engine does
// not have (after the lines).
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/echo_text.h"
#include "core/counter.h"
#include "core/face_marks.h"
#include "core/guids.h"
#include "core/singleton.h"
#include "core/tag.h"
#include "data/cdb.h"
#include "director/effect_words.h"
#include "director/kest_sc_director.h"
#include "platform/text.h"
#include "scenario/sc_effect_cell_loss.h"
#include "scenario/sc_scenario.h"
#include "tools/kesttool/scenario_effect.h"

namespace {

void PrintLine(const std::string& cp932) { std::printf("%s\n", kp::EchoText(KestTextForPerson(cp932)).c_str()); }

// Keeps the reports instead of writing them with a script position.
class ReportPlayer : public KestScenario {
public:
    void Log(const char* text) override { reports.emplace_back(text != nullptr ? text : ""); }
    std::vector<std::string> reports;
};

}  // namespace

namespace kesttool {

int RunScenarioEffect(const Args& args) {
    if (args.size() != 2) return UsageError("scenario");
    std::string text;
    if (!kp::Utf8ToSjis(args[1], text)) return Misuse("the text has characters without a code page 932 form");
    ref_ptr<ReportPlayer> player(new ReportPlayer());
    std::vector<KestTag> tags;
    if (FAILED(KestScScanEffectTags(player.get(), text.c_str(), tags))) {
        const std::vector<std::string> losses = KestScEffectCellLosses(text);
        if (!losses.empty()) return Fail(KestTextForPerson(losses.front()));
        return Fail(player->reports.empty() ? "the text was refused" : KestTextForPerson(player->reports.front()));
    }
    // The director's time counters read the engine's published counter.
    ref_ptr<IKCounter> counter(new KestCounter());
    if (KestIfSingleton<IKCounter>::Get(IID_KestCounterInstance) == nullptr) {
        KestIfSingleton<IKCounter>::Set(IID_KestCounterInstance, counter.get());
    }
    ref_ptr<KestScDirector> director(new KestScDirector());
    director->Init(player.get());
    size_t unknowns = 0;
    for (size_t n = 0; n < tags.size(); ++n) {
        ref_ptr<IKCDBNode> line = KestCreateCDBNode();
        line->GetString("command")->Set(tags[n].word.c_str());
        IKCDBNode* params = line->CreateNode("param");
        for (const auto& [key, value] : tags[n].params) params->GetString(key.c_str())->Set(value.c_str());
        player->reports.clear();
        std::string word;
        std::map<std::string, std::string> map;
        int32_t action = -1;
        const HRESULT result = KestScEffectLineCheck(director.get(), line.get(), word, map, &action, true);
        unknowns += KestEffectLineUnknowns(tags[n].word, tags[n].params).size();
        char code[16];
        std::snprintf(code, sizeof code, result == 0 ? "0" : "0x%08X", static_cast<uint32_t>(result));
        PrintLine("line " + std::to_string(n) + " " + tags[n].word + " " + code);
        for (const auto& [key, value] : map) PrintLine("  " + key + "=" + value);
        for (const std::string& report : player->reports) PrintLine("report " + report);
    }
    director->Term();
    // A quote left open or a missing '>' swallows the lines after it: named by that cause, as the
    // check does.
    const std::vector<std::string> swallowed = KestScSwallowedLineLosses(text);
    if (!swallowed.empty()) return Fail(KestTextForPerson(swallowed.front()));
    // A word or a name the engine does not have is passed over by a play: a failure here, so
    // that a misspelt name is not read as taken.
    if (unknowns != 0) {
        return Fail(std::to_string(unknowns) +
                    (unknowns == 1 ? " word, parameter name or value of the column is" : " words, parameter names or values of the column are") +
                    " not the engine's: the game reads past them (see the report lines)");
    }
    return 0;
}

}  // namespace kesttool
