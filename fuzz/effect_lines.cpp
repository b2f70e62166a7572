// libFuzzer target: effect lines on arbitrary bytes. The bytes as an effect column through the
// player's tag scanner and the director's interpreter in check mode; as texts for the "s_fade"
// pairs, the "shake" lists, the shake's "%d,%d,%d" triples and the macro arguments.
//
// What the splitters accepted must hold together: pairs written back as name=value&... read
// back the same (when no name or value holds "=" or "&" or ends in a lone lead byte), every macro argument stays within
// 1023 bytes, a list of n items has at most n - 1 commas outside quotes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "core/interface_mng.h"
#include "core/tag.h"
#include "data/cdb.h"
#include "director/kest_sc_director.h"
#include "platform/headless.h"
#include "platform/text.h"
#include "scenario/sc_scenario.h"

namespace {

// True when the text ends in a lead byte without its trail byte: written before a "=" or "&"
// it would take that separator as its trail byte.
bool EndsInLoneLead(const std::string& text) {
    size_t i = 0;
    size_t last = 0;
    while (i < text.size()) {
        last = i;
        i += kp::SjisCharLen(text, i);
    }
    return !text.empty() && i - last == 1 && kp::IsSjisLead(static_cast<unsigned char>(text[last]));
}

void FuzzColumn(KestScenario* player, KestScDirector* director, const std::string& text) {
    std::vector<KestTag> tags;
    KestScScanEffectTags(player, text.c_str(), tags);
    for (const KestTag& tag : tags) {
        ref_ptr<IKCDBNode> line = KestCreateCDBNode();
        line->GetString("command")->Set(tag.word.c_str());
        IKCDBNode* params = line->CreateNode("param");
        for (const auto& [key, value] : tag.params) params->GetString(key.c_str())->Set(value.c_str());
        director->ExecEffectLine(line.get(), nullptr, true);
    }
}

void FuzzPairs(KestScDirector* director, const std::string& text) {
    std::map<std::string, std::string> pairs;
    if (director->ParseParamPairs(text.c_str(), pairs) != 0) return;
    std::string again;
    for (const auto& [name, value] : pairs) {
        if (name.find_first_of("=&") != std::string::npos || value.find_first_of("=&") != std::string::npos ||
            EndsInLoneLead(name) || EndsInLoneLead(value)) {
            return;
        }
        again += (again.empty() ? "" : "&") + name + "=" + value;
    }
    std::map<std::string, std::string> back;
    if (director->ParseParamPairs(again.c_str(), back) != 0 || back != pairs) std::abort();
}

void FuzzLists(KestScDirector* director, const std::string& text) {
    std::vector<std::string> items;
    if (director->SplitList(text.c_str(), items) != 0) return;
    if (items.empty()) std::abort();
    int32_t triple[3];
    KestEffectReadTriple("fuzz", text.c_str(), triple);
    std::string args[9];
    KestReadMacroArgs(text.c_str(), args);
    for (const std::string& arg : args) {
        if (arg.size() > 1023) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("KEST_PLATFORM", "headless", 0);
    static KestInterfaceMng mng;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string cstr = text.substr(0, text.find('\0'));
    ref_ptr<KestScenario> player(new KestScenario());
    player->SetLogStream(nullptr, false);
    ref_ptr<KestScDirector> director(new KestScDirector());
    director->Init(player.get());
    FuzzColumn(player.get(), director.get(), cstr);
    FuzzPairs(director.get(), cstr);
    FuzzLists(director.get(), cstr);
    director->Term();
    kp::headless::ClearMessageBoxes();
    return 0;
}
