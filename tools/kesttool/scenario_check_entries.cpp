// kesttool scenario check: entries wider than the menu (see scenario_check_entries.h).
#include "tools/kesttool/scenario_check_entries.h"

#include "core/face_marks.h"
#include "game/menu_window.h"
#include "scenario/sc_cell_loss.h"
#include "scenario/sc_lint.h"
#include "scenario/sc_word_list.h"
#include "sprite/text_sprite.h"

namespace kesttool {

std::vector<std::string> EntryWidthFindings(const KestScLintResult& lint) {
    std::vector<std::string> lines;
    YornMenuFrames frames;  // entries of one width share their frames, as a menu's do
    for (const char* word : {"$menu_item", "$jump_item"}) {
        const auto uses = lint.words.find(word);
        if (uses == lint.words.end()) continue;
        for (const KestScLintUse& use : uses->second) {
            if (use.params.size() < 2) continue;
            // The text the button gets: cut to the entry bound, and before a tag left open
            // (each is a finding of its own).
            std::string text = use.params[1];
            KestScCutMenuEntry(text);
            size_t shown = 0;
            if (KestMarkupFault(text.c_str(), &shown) != std::string::npos) text.resize(shown);
            ref_ptr<YornMenuParts> entry(new YornMenuParts(0, text.c_str(), AVG_MenuWindow::kMinWidth, &frames));
            const int32_t width = entry->GetSize()[0];
            if (width <= AVG_MenuWindow::kColumnWidth) continue;
            lines.push_back(KestTextForPerson(use.place + " " + word + ": the entry " + KestScQuoted(use.params[1]) +
                                              " is " + std::to_string(width) + " pixels wide, wider than the menu's " +
                                              std::to_string(AVG_MenuWindow::kColumnWidth) +
                                              ": it runs off both edges of the screen"));
        }
    }
    return lines;
}

}  // namespace kesttool
