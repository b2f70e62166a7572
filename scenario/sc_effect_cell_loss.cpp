// The %effect% cell's reading losses (see sc_effect_cell_loss.h).
#include "scenario/sc_effect_cell_loss.h"

#include <algorithm>

#include "core/report.h"
#include "core/tag.h"
#include "scenario/sc_cell_loss.h"

namespace {

// What the cell lacks where its reader stopped, in words.
std::string FaultWhat(const std::string& cell, const KestTagFault& fault) {
    const std::string tag = "<" + fault.word + ">";
    const std::string value = "the value of " + fault.key + " in " + tag;
    switch (fault.number) {
    case 0: {
        // The stray text up to the next tag, as written.
        const std::string rest = cell.substr(std::min(fault.at, cell.size()));
        return "the text " + KestScQuoted(KestTrim(rest.substr(0, rest.find('<')))) +
               " is no tag (an effect line begins with <)";
    }
    case 1:
        return "a tag holds no word (<>)";
    case 6:
        return value + " has no closing double quote";
    case 7:
        return value + " ends in a backslash, which takes the closing double quote as a character";
    case 8:
        return value + " has no closing '";
    case 9:
        return value + " ends in a backslash, which takes the closing ' as a character";
    case 11:
        return "the tag " + tag + " ends in a backslash and has no closing >";
    default:  // the text ends in the word, a key or an unquoted value
        return "the tag " + tag + " has no closing >";
    }
}

}  // namespace

std::vector<std::string> KestScEffectCellLosses(const std::string& cell) {
    std::vector<std::string> out;
    std::vector<KestTag> tags;
    KestTagFault fault;
    if (FAILED(KestScScanEffectTags(nullptr, cell.c_str(), tags, &fault))) {
        std::string lines;
        for (const KestTag& tag : tags) lines += (lines.empty() ? "<" : ", <") + tag.word + ">";
        out.push_back("the %effect% cell has a format fault" + (lines.empty() ? std::string() : " after " + lines) +
                      ": " + FaultWhat(cell, fault) + ": the whole cell is dropped" +
                      (lines.empty() ? std::string() : ", the complete lines before the fault too"));
        return out;
    }
    for (const KestTag& tag : tags) {
        for (size_t k = 0; k < tag.repeated.size(); ++k) {
            const std::string& key = tag.repeated[k];
            if (std::find(tag.repeated.begin(), tag.repeated.begin() + k, key) != tag.repeated.begin() + k) continue;
            out.push_back("the %effect% cell's <" + tag.word + "> gives " + key +
                          " more than once: the game reads the last, " + KestScQuoted(tag.params.at(key)));
        }
    }
    return out;
}
