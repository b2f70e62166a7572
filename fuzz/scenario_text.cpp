// libFuzzer target: the script text readers on arbitrary bytes: the command-cell parser, the
// effect-line reader, the comma list, the define marks of a text (ExpandDefines), and
// AppendFile of a whole script file (the table reader with the header, row-kind and label
// checks).
//
// What a parser accepted is written back and read again, and must come back the same: cells
// with every parameter quoted, effect lines with every value double-quoted, comma lists joined.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/interface_mng.h"
#include "core/report.h"
#include "core/tag.h"
#include "data/mem_stream.h"
#include "platform/headless.h"
#include "platform/text.h"
#include "scenario/sc_command_cell.h"
#include "scenario/sc_scenario.h"

namespace {

// The text with '"' and '\' escaped by a backslash (double-byte characters kept whole).
std::string Escaped(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const size_t n = kp::SjisCharLen(text, i);
        if (n == 1 && (text[i] == '"' || text[i] == '\\')) out += '\\';
        out.append(text, i, n);
        i += n;
    }
    return out;
}

// True when the text ends in a lead byte that has no trail byte (possible only at the very
// end of a cell); written inside quotes it would take the closing quote as its trail byte.
bool EndsInLoneLead(const std::string& text) {
    size_t i = 0;
    size_t last = 0;
    while (i < text.size()) {
        last = i;
        i += kp::SjisCharLen(text, i);
    }
    return !text.empty() && i - last == 1 && kp::IsSjisLead(static_cast<unsigned char>(text[last]));
}

void FuzzCell(KestScenario* player, const std::string& text) {
    KestScCommandCell cell;
    if (KestScParseCommandCell(player, text.c_str(), cell) != S_OK) return;
    for (const std::string& p : cell.params) {
        if (EndsInLoneLead(p)) return;
    }
    std::string again = cell.word;
    for (const std::string& p : cell.params) again += " \"" + Escaped(p) + "\"";
    KestScCommandCell back;
    if (KestScParseCommandCell(player, again.c_str(), back) != S_OK || back.word != cell.word ||
        back.params != cell.params) {
        std::abort();
    }
}

void FuzzTags(KestScenario* player, const std::string& text) {
    std::vector<KestTag> tags;
    if (KestScScanEffectTags(player, text.c_str(), tags) != S_OK) return;
    std::string again;
    for (const KestTag& tag : tags) {
        again += "<" + tag.word;
        for (const auto& [key, value] : tag.params) again += " " + key + "=\"" + Escaped(value) + "\"";
        again += ">";
    }
    std::vector<KestTag> back;
    if (KestScScanEffectTags(player, again.c_str(), back) != S_OK || back.size() != tags.size()) std::abort();
    for (size_t i = 0; i < tags.size(); ++i) {
        if (back[i].word != tags[i].word || back[i].params != tags[i].params) std::abort();
    }
}

void FuzzCommas(const std::string& text) {
    const std::vector<std::string> parts = KestSplitCommas(text.c_str());
    std::string joined;
    for (size_t i = 0; i < parts.size(); ++i) joined += (i == 0 ? "" : ",") + parts[i];
    if (joined != text) std::abort();
}

// A player without nodes replaces every mark by the error text: the scan ends, a text without
// a mark comes back trimmed, and nothing grows beyond one error text per mark.
void FuzzDefines(KestScenario* player, const std::string& text) {
    const std::string out = player->ExpandDefines(text.c_str());
    const std::string trimmed = KestTrim(text);
    size_t marks = 0;
    for (size_t at = trimmed.find("<!"); at != std::string::npos; at = trimmed.find("<!", at + 2)) ++marks;
    if (marks == 0 && out != trimmed) std::abort();
    if (out.size() > trimmed.size() + marks * std::strlen(kp::Lit("[置き換えエラー]"))) std::abort();
}

void FuzzScript(const uint8_t* data, size_t size) {
    ref_ptr<KestScenario> player(new KestScenario());
    player->SetLogStream(nullptr, false);
    ref_ptr<KestMemStream> stream(new KestMemStream(const_cast<uint8_t*>(data), static_cast<uint32_t>(size)));
    player->AppendFile(stream.get(), "fuzz");
    // Every label belongs to a loaded file; removing the file removes them all.
    for (const auto& [key, label] : player->GetLabels()) {
        if (player->GetFiles().count(label.fileIndex) == 0) std::abort();
    }
    if (!player->GetFiles().empty() && (player->RemoveFile("FUZZ") != S_OK || !player->GetLabels().empty())) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("KEST_PLATFORM", "headless", 0);
    static KestInterfaceMng mng;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    // The readers take zero-terminated text: the bytes up to the first zero.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string cstr = text.substr(0, text.find('\0'));
    ref_ptr<KestScenario> player(new KestScenario());
    player->SetLogStream(nullptr, false);
    FuzzCell(player.get(), "$" + cstr);
    FuzzCell(player.get(), cstr);
    FuzzTags(player.get(), cstr);
    FuzzCommas(cstr);
    FuzzDefines(player.get(), cstr);
    FuzzScript(data, size);
    kp::headless::ClearMessageBoxes();  // the loader's reports go to the error box
    return 0;
}
