// The %effect% cell's reading losses (see sc_effect_cell_loss.h).
#include "scenario/sc_effect_cell_loss.h"

#include <algorithm>

#include "core/tag.h"
#include "scenario/sc_cell_loss.h"

std::vector<std::string> KestScEffectCellLosses(const std::string& cell) {
    std::vector<std::string> out;
    std::vector<KestTag> tags;
    if (FAILED(KestScScanEffectTags(nullptr, cell.c_str(), tags))) {
        if (tags.empty()) return out;
        std::string lines;
        for (const KestTag& tag : tags) lines += (lines.empty() ? "<" : ", <") + tag.word + ">";
        out.push_back("the %effect% cell has a format fault after " + lines +
                      ": the whole cell is dropped, the complete lines before the fault too");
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
