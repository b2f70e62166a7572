// The director's page cells read past without use, named with their row (see page_cell_log.h).
#include "director/page_cell_log.h"

#include "core/report.h"
#include "data/cdb.h"
#include "director/page_flow.h"
#include "director/sc_overlay.h"
#include "platform/text.h"
#include "scenario/sc_cell_loss.h"
#include "scenario/sc_command_cell.h"
#include "scenario/sc_player.h"
#include "scenario/sc_scenario.h"

namespace {

bool Is(const std::string& field, const char* word) { return kp::SameNameNoCase(field, word); }

// What the game reads of a number field that is no whole number.
void Number(const std::string& cell, const std::string& field, const char* what, std::vector<std::string>& out) {
    const std::string reading = field.empty() ? std::string() : KestScNumberReading(field);
    if (reading.empty()) return;
    out.push_back("the " + cell + " cell's " + what + " " + KestScQuoted(field) + " " + reading);
}

}  // namespace

void KestDirectorRowLoss(IKScPlayer* player, const std::string& what) {
    if (auto* scenario = dynamic_cast<KestScenario*>(player)) {
        scenario->LogRowLoss(what);
        return;
    }
    KestSystemLog().Print(what);
}

std::vector<std::string> KestPageFlagLosses(const std::string& flag) {
    std::vector<std::string> out;
    if (KestTrim(flag).empty()) return out;
    const std::vector<std::string> fields = KestSplitPageFlag(flag);
    const std::string word = fields.empty() ? std::string() : fields[0];
    size_t reads = 0;      // the fields the word reads, itself included
    size_t waitAt = 0;     // the field of its wait, 0 for none
    size_t switchAt = 0;   // the field of its true/false, 0 for none
    if (Is(word, "page") || Is(word, "s") || Is(word, "stop") || Is(word, "w") || Is(word, "wait")) {
        reads = 2;
        waitAt = 1;
    } else if (Is(word, "p") || Is(word, "pause")) {
        reads = 3;
        switchAt = 1;
        waitAt = 2;
    } else if (Is(word, "a") || Is(word, "auto")) {
        reads = 2;
        switchAt = 1;
    } else {
        out.push_back("the %pageflag% cell " + KestScQuoted(flag) +
                      " starts with none of page, s, stop, p, pause, w, wait, a, auto: the page flows as a plain page");
        return out;
    }
    if (waitAt != 0 && waitAt < fields.size() && !Is(fields[waitAt], "auto")) {
        Number("%pageflag%", fields[waitAt], "wait", out);
    }
    if (switchAt != 0 && switchAt < fields.size() && !Is(fields[switchAt], "true") && !Is(fields[switchAt], "false")) {
        out.push_back("the %pageflag% cell " + KestScQuoted(flag) + " gives " + KestScQuoted(fields[switchAt]) + " where " + word +
                      " reads true or false: the game reads " + (Is(word, "a") || Is(word, "auto") ? "false" : "true"));
    }
    // The split stops at an empty field, and a word reads only its own fields: what lies past
    // either is dropped.
    const std::vector<std::string> parts = KestSplitCommas(flag.c_str());
    const size_t kept = std::min(fields.size(), reads);
    std::string rest;
    for (size_t i = kept; i < parts.size(); ++i) rest += (i > kept ? "," : "") + parts[i];
    if (!KestTrim(rest).empty()) out.push_back("the %pageflag% cell " + KestScQuoted(flag) + " gives more than " + word +
                                               " reads: the game drops " + KestScQuoted(rest));
    return out;
}

std::vector<std::string> KestOverlayLosses(const std::string& overlay) {
    std::vector<std::string> out;
    const size_t first = overlay.find(',');
    if (first == std::string::npos || first == 0) return out;  // the whole text is the name
    // The overlay's own reader says what it took and left, so the lines follow the play.
    const KestOverlayText read = KestParseOverlayText(overlay);
    const char* names[3] = {"x", "y", "alpha"};
    for (int k = 0; k < 3; ++k) Number("%ov%", read.given[k], names[k], out);
    if (read.alpha < 0 || read.alpha > 255) {
        out.push_back(KestFormatMessage("the %%ov%% cell's alpha %d lies outside 0 to 255: the game shows it as %d",
                                        read.alpha, read.alpha & 0xFF));
    }
    if (KestTrim(read.dropped).empty()) return out;
    if (read.endedAtEmpty) {
        out.push_back("the %ov% cell " + KestScQuoted(overlay) +
                      " has an empty part, which ends its reading: the game drops " + KestScQuoted(read.dropped) +
                      " (write 0 for a number left as it is)");
    } else {
        out.push_back("the %ov% cell " + KestScQuoted(overlay) + " has more parts than name,x,y,alpha: the game drops " +
                      KestScQuoted(read.dropped));
    }
    return out;
}

void KestLogPageCellLosses(IKScPlayer* player, IKCDBNode* page) {
    if (page == nullptr) return;
    if (IKCDBDataString* flag = page->FindString("page_setting/page_skip/pageflag")) {
        for (const std::string& loss : KestPageFlagLosses(flag->Get())) KestDirectorRowLoss(player, loss);
    }
    if (IKCDBDataString* overlay = page->FindString("plane/overlap/name")) {
        for (const std::string& loss : KestOverlayLosses(overlay->Get())) KestDirectorRowLoss(player, loss);
    }
}
