// Names that differ from the meant ones in blanks only (see sc_written.h).
#include "scenario/sc_written.h"

#include "core/report.h"
#include "platform/text.h"
#include "scenario/sc_cell_loss.h"
#include "scenario/sc_scenario.h"

// Looks for names that match once blanks are ignored and words the finding; an empty result means
// there is nothing to add. KestScBlankLabelNote trims both names with KestScTrimWide, while
// KestScWideSpaceWordNote scans its word alone.
std::string KestScTrimWide(const std::string& text) {
    size_t begin = 0;
    // Forward by characters, so that a trail byte 0x40 is never taken for half a space.
    size_t lastKept = 0;
    bool started = false;
    for (size_t at = 0; at < text.size(); at += kp::SjisCharLen(text, at)) {
        const bool blank = KestScBlankKind(text, at) != nullptr;
        if (!started && blank) {
            begin = at + kp::SjisCharLen(text, at);
            continue;
        }
        started = true;
        // Inner blanks are kept because a later character moves lastKept past them: " a b " gives
        // begin 1 and lastKept 4, so "a b".
        if (!blank) lastKept = at + kp::SjisCharLen(text, at);
    }
    return started ? text.substr(begin, lastKept - begin) : std::string();
}

std::string KestScBlankLabelNote(const KestScenario& player, const std::string& wanted) {
    const std::string meant = KestScTrimWide(wanted);
    // A name of blanks only would otherwise match any label made of blanks.
    if (meant.empty()) return std::string();
    for (const auto& [key, label] : player.GetLabels()) {
        // A label without a small name goes by its key.
        const std::string& name = label.small.empty() ? key : label.small;
        if (name == wanted || KestScTrimWide(name) != meant) continue;
        std::string place;
        const auto file = player.GetFiles().find(label.fileIndex);
        if (file != player.GetFiles().end() && file->second != nullptr) {
            place = KestFormatMessage(" at %s(%d)", file->second->name.c_str(), label.startRow);
        }
        return "the label " + KestScQuoted(name) + place + " is not " + KestScQuoted(wanted) +
               ": a label's name is compared as written, blanks included; write both alike";
    }
    return std::string();
}

std::string KestScWideSpaceWordNote(const std::string& word) {
    for (size_t at = 0; at < word.size(); at += kp::SjisCharLen(word, at)) {
        // The first full-width space decides; the quoted part is empty when the word begins with
        // one.
        if (kp::IsSjisWideSpace(word, at)) {
            return "a full-width space does not end a command word; write a half-width blank after " +
                   KestScQuoted(word.substr(0, at));
        }
    }
    return std::string();
}
