// The list of the layers and cells the game reads of its parts pictures (see layer_needs.h).
#include "game/layer_needs.h"

#include <cstdint>
#include <cstring>

#include "core/report.h"
#include "data/stream_mng.h"
#include "render/bg_mng.h"
#include "sprite/bg_info.h"

namespace {

// A layer a screen reads: entries 0 .. count - 1, each with a four-number rect. screen is the
// prefix of the log line (the reader's name), why says what stands on the layer.
struct LayerNeed {
    // AvgDescriptionGaps compares this whole string with the prefix it is given, so rows of one
    // screen must spell it alike. A row with another spelling would drop out of that screen's list
    // while still being logged.
    const char* screen;
    // The match is an exact strcmp on the full path with "pic/" in front and the extension at the
    // end. A reader that loads by a shorter path has to add the prefix before it asks, as
    // YornMenuParts does for "parts/frame/win_menu_base.pgx"; otherwise no row matches and nothing
    // is reported.
    const char* picture;
    // Goes into the description key as written, so a leading "%" belongs to the name: "%list" and
    // "list" are different layers, and the gallery's "win" is listed without one.
    const char* layer;
    // A count and not a last index: 5 checks entries 0 to 4. A row with 0 would check nothing and
    // never give a line.
    int32_t count;
    // Printed in parentheses at the end of the line, so it is a phrase without a capital or a full
    // stop. It should say what the screen does without the layer, and has to be changed together
    // with the reader's fallback.
    const char* why;
};

// Layers a reader probes on purpose are not listed (a missing one is the picture's choice):
// the small dialog frame's "%no" (the base frame's is used), the menu badges' "%parts" (an entry
// without a badge), the save screen's "%grid" (the slot picture's size is used), a button
// pattern's "%parts" 0 (a one-look picture shows its first cell) and a select box's "%zoom" and
// "%select" (the game gives the lists no frame picture).
const LayerNeed kLayerNeeds[] = {
    // The title.
    {"AvgTitle", "pic/parts/title/title.pgx", "%logo", 1, "the title places its logo by it; without it the logo stands at 0,0"},
    {"AvgTitle", "pic/parts/title/title.pgx", "%btn", 5, "the title places its buttons by it; without it they stand at 0,0"},
    {"AvgTitle", "pic/parts/title/btn.pgx", "%parts", 5, "each button's look is cut by it; without it every button shows cell 0 whole"},
    // The text window.
    {"AvgTextWindow", "pic/parts/frame/textframe.pgx", "%name", 1, "the text window sizes the speaker's name by it; without it no name shows"},
    {"AvgTextWindow", "pic/parts/frame/textframe.pgx", "%namewin_pos", 1, "the text window places the name plate by it; without it the plate stands at 0,0"},
    {"AvgTextWindow", "pic/parts/frame/textframe.pgx", "%text", 1, "the text window places and sizes the page text by it; without it no text shows"},
    {"AvgTextWindow", "pic/parts/frame/textframe.pgx", "%textwin_pos", 1, "the text window places its frame by it; without it the frame stands at 0,0"},
    // The script's menus.
    {"YornMenuParts", "pic/parts/frame/win_menu_base.pgx", "%text", 1, "the menu places its entries' labels by it; without it they stand at 0,0 one line high"},
    {"YornMenuParts", "pic/parts/frame/win_menu_base.pgx", "%num", 1, "the menu places its entries' number badges by it; without it they stand at 0,0"},
    // The toolbar, its windows and the system menu.
    {"AvgToolBar", "pic/parts/toolbar/toolbar.pgx", "%bar", 2, "the toolbar and the system menu stand by it (0 at the bottom, 1 at the top); without it they stand at 0,0"},
    {"AvgToolBar", "pic/parts/toolbar/toolbar.pgx", "%f_btn", 13, "the toolbar places its buttons by it; without it they stand at 0,0"},
    {"AvgToolBar", "pic/parts/toolbar/toolbar.pgx", "%volume", 1, "the toolbar places its volume slider by it; without it the slider stands at 0,0"},
    {"AvgToolBar", "pic/parts/toolbar/toolbar.pgx", "%auto_win", 1, "the auto-play window stands by it; without it it stands at 0,0"},
    {"AvgToolBar", "pic/parts/toolbar/toolbar.pgx", "%auto_btn", 2, "the auto-play window places its buttons by it; without it they stand at its corner"},
    {"AvgToolBar", "pic/parts/toolbar/toolbar.pgx", "%his_win", 1, "the history window stands by it; without it it stands at 0,0"},
    {"AvgToolBar", "pic/parts/toolbar/toolbar.pgx", "%his_btn", 4, "the history window places its buttons by it; without it they stand at its corner"},
    // The popup menu and the dialogs (and the name entry's question).
    {"AvgCommonMenu", "pic/parts/common/cmn_window.pgx", "%text", 1, "the menus and messages place their text by it; without it the frame has no margins"},
    {"AvgCommonMenu", "pic/parts/common/cmn_window.pgx", "%zoom", 1, "the menus and messages stretch the frame by it; without it the small frame is never chosen"},
    {"AvgCommonMenu", "pic/parts/common/cmn_window2.pgx", "%text", 1, "the small menus and messages place their text by it; without it the frame has no margins"},
    {"AvgCommonMenu", "pic/parts/common/cmn_window2.pgx", "%zoom", 1, "the small menus stretch the frame by it"},
    {"AvgCommonMenu", "pic/parts/common/cmn_select.pgx", "%text", 1, "the menu sizes its highlight by it; without it the highlight misses the item"},
    {"AvgCommonDialog", "pic/parts/common/cmn_window_yesno.pgx", "%text", 1, "the questions place their text by it; without it the text stands at the corner"},
    {"AvgCommonDialog", "pic/parts/common/cmn_window_yesno.pgx", "%zoom", 1, "the messages with a button stretch the frame by it"},
    {"AvgCommonDialog", "pic/parts/common/cmn_window_yesno.pgx", "%yes", 1, "the questions place their yes button by it; without it it stands at the corner"},
    {"AvgCommonDialog", "pic/parts/common/cmn_window_yesno.pgx", "%no", 1, "the questions place their no button by it; without it it stands at the corner"},
    // The backlog.
    {"HisotryTextJob", "pic/parts/history/history_base.pgx", "%text", 1, "the backlog shows its text in it; without it no text shows"},
    {"HisotryTextJob", "pic/parts/history/history_base.pgx", "%up", 1, "the backlog places its up button by it; without it the button is left out"},
    {"HisotryTextJob", "pic/parts/history/history_base.pgx", "%down", 1, "the backlog places its down button by it; without it the button is left out"},
    {"HisotryTextJob", "pic/parts/history/history_base.pgx", "%exit", 1, "the backlog places its close button by it; without it the button is left out"},
    {"HisotryTextJob", "pic/parts/history/history_base.pgx", "%play", 1, "the backlog places its voice button by it; without it the button is left out"},
    {"HisotryTextJob", "pic/parts/history/history_base.pgx", "%pick_up", 1, "the backlog's slider runs between it and %pick_down; without them the slider is left out"},
    {"HisotryTextJob", "pic/parts/history/history_base.pgx", "%pick_down", 1, "the backlog's slider runs between %pick_up and it; without them the slider is left out"},
    // Save and load.
    {"AvgSaveLoad", "pic/parts/save/save.pgx", "%ttl_save", 1, "the save screen places its heading by it; without it it stands at 0,0"},
    {"AvgSaveLoad", "pic/parts/save/save.pgx", "%ttl_load", 1, "the load screen places its heading by it; without it it stands at 0,0"},
    {"AvgSaveLoad", "pic/parts/save/save.pgx", "%close", 1, "the screen places its close button by it; without it it stands at 0,0"},
    {"AvgSaveLoad", "pic/parts/save/save.pgx", "%page", 7, "the screen places its page buttons by it; without it they stand at 0,0"},
    {"AvgSaveLoad", "pic/parts/save/save.pgx", "%list", 1, "the screen places and sizes the slot list by it; without it no slot shows"},
    {"AvgSaveLoad", "pic/parts/save/save.pgx", "%scroll", 1, "the load screen places its scroll bar by it; without it it stands at 0,0 with no size"},
    {"AvgSaveLoad", "pic/parts/save/save.pgx", "%slid", 1, "the load screen's scroll bar runs along it; without it the bar does not move"},
    {"AvgSaveLoad", "pic/parts/save/save.pgx", "%up", 1, "the load screen places its scroll-up button by it; without it it stands at 0,0"},
    {"AvgSaveLoad", "pic/parts/save/save.pgx", "%down", 1, "the load screen places its scroll-down button by it; without it it stands at 0,0"},
    {"AvgSaveLoad", "pic/parts/save/save.pgx", "%info", 1, "the screen places the chosen slot's frame by it; without it it stands at 0,0"},
    {"AvgSaveLoad", "pic/parts/save/save.pgx", "%info_num", 1, "the screen places the chosen slot's number by it; without it it stands at 0,0"},
    {"AvgSaveLoad", "pic/parts/save/save.pgx", "%info_thumb", 1, "the screen places the chosen slot's picture by it; without it it stands at 0,0"},
    {"AvgSaveLoad", "pic/parts/save/save.pgx", "%info_title", 1, "the screen places the chosen slot's chapter by it; without it no chapter shows"},
    {"AvgSaveLoad", "pic/parts/save/save.pgx", "%info_text", 1, "the screen places the chosen slot's text by it; without it no text shows"},
    {"AvgSaveLoad", "pic/parts/save/data.pgx", "%num", 1, "each slot places its number by it; without it it stands at the slot's corner"},
    {"AvgSaveLoad", "pic/parts/save/data.pgx", "%thumb", 1, "each slot places and sizes its picture by it; without it no picture shows"},
    {"AvgSaveLoad", "pic/parts/save/data.pgx", "%info", 2, "each slot places its date (0) and chapter (1) by it; without it they do not show"},
    // The settings.
    {"AvgConfigPage", "pic/parts/config/cfg_window.pgx", "%text", 1, "the settings place their rows by it; without it the frame has no margins"},
    {"AvgConfigPage", "pic/parts/config/cfg_window.pgx", "%default", 1, "the settings place their default button by it; without it it stands off the corner"},
    {"AvgConfigPage", "pic/parts/config/cfg_window.pgx", "%ok", 1, "the settings place their OK button by it; without it it stands off the corner"},
    {"AvgConfigPage", "pic/parts/config/cfg_window.pgx", "%cancel", 1, "the settings place their cancel button by it; without it it stands off the corner"},
    {"AvgConfigPage", "pic/parts/config/cfg_slider_bar.pgx", "%sld_area", 1, "the settings' sliders run along it; without it they do not move"},
    // The gallery.
    {"AVGMemoryScreen", "pic/parts/memory/memory.pgx", "win", 1, "the gallery cuts and places its window by it; without it no window shows"},
    {"AVGMemoryScreen", "pic/parts/memory/memory.pgx", "%btn_common", 4, "the gallery places its mode buttons (0-2) and return button (3) by it; without it they stand at 0,0"},
    {"AVGMemoryScreen", "pic/parts/memory/memory.pgx", "%list", 1, "the gallery places and sizes its list by it; without it no entry shows"},
    {"AVGMemoryScreen", "pic/parts/memory/memory.pgx", "%sld_bg", 1, "the gallery places its slider by it; without it it stands at 0,0"},
    {"AVGMemoryScreen", "pic/parts/memory/memory.pgx", "%sld", 1, "the gallery's slider runs along it; without it it does not move"},
    {"AVGMemoryScreen", "pic/parts/memory/memory.pgx", "%btn_up", 1, "the gallery places its scroll-up button by it; without it it stands at 0,0"},
    {"AVGMemoryScreen", "pic/parts/memory/memory.pgx", "%btn_down", 1, "the gallery places its scroll-down button by it; without it it stands at 0,0"},
    {"AVGMemoryScreen", "pic/parts/memory/memory.pgx", "%percent", 1, "the gallery places its percentage by it; without it it stands at 0,0"},
    {"AVGMemoryScreen", "pic/parts/memory/memory.pgx", "%comp_win", 1, "the gallery places its completion window by it; without it it stands at 0,0"},
    {"AVGMemoryScreen", "pic/parts/memory/memory.pgx", "%bgm", 1, "the music room places its track list by it; without it it stands at 0,0"},
    {"AVGMemoryScreen", "pic/parts/memory/thumb.pgx", "%thumb", 1, "the gallery places and sizes each picture in its frame by it; without it no picture shows"},
    {"AVGMemoryScreen", "pic/parts/memory/thumb_full.pgx", "%thumb", 1, "the gallery places and sizes each completed picture by it; without it no picture shows"},
    {"AVGMemoryScreen", "pic/parts/memory/thumb_bgm.pgx", "%text", 1, "the music room places each track's title by it; without it it stands at 0,0"},
    {"AVGMemoryScreen", "pic/parts/memory/thumb_bgm.pgx", "%table", 1, "the music room sizes each track's button by it; without it the buttons cannot be clicked"},
    // The minigame.
    {"ZbGame", "pic/parts/game/game.pgx", "%score", 1, "the minigame places its score by it; without it it stands at 0,0"},
    {"ZbGame", "pic/parts/game/game.pgx", "%num", 1, "the minigame places its score bar's number by it; without it it stands at 0,0"},
    {"ZbGame", "pic/parts/game/game.pgx", "%combo", 4, "the minigame places its combo balls by it; without it they stand at 0,0"},
    {"ZbGame", "pic/parts/game/game.pgx", "%combo_spot", 1, "the minigame places its combo spot by it; without it it stands at 0,0"},
    {"ZbGame", "pic/parts/game/game.pgx", "%dravin", 1, "the minigame places its dancer by it; without it she stands at 0,0"},
    {"ZbGame", "pic/parts/game/game.pgx", "%sp", 1, "the notes start from it; without it they start at 0,0"},
    {"ZbGame", "pic/parts/game/game.pgx", "%ep", 6, "each lane's notes run to it; without it they run to 0,0"},
    {"ZbGame", "pic/parts/game/gate.pgx", "%gate", 6, "each lane's gate lights in it; without it the gate never lights"},
    {"ZbGame", "pic/parts/game/c_face.pgx", "%center", 1, "the dancer's face turns about it; without it about its corner"},
    {"ZbGame", "pic/parts/game/c_afo.pgx", "%center", 1, "the dancer's hair turns about it; without it about its corner"},
    {"ZbGame", "pic/parts/game/c_r_hair.pgx", "%center", 1, "the dancer's hair turns about it; without it about its corner"},
    {"ZbGame", "pic/parts/game/c_l_hair.pgx", "%center", 1, "the dancer's hair turns about it; without it about its corner"},
    {"ZbGame", "pic/parts/game/c_body.pgx", "%center", 1, "the dancer's body turns about it; without it about its corner"},
    {"ZbGame", "pic/parts/staffroll/text.pgx", "%bg", 1, "the staff roll scrolls until its bottom meets the screen's; without it the text does not scroll"},
    {"ZbGame", "pic/parts/freeplay/freeplay.pgx", "%bgm", 1, "the free play places its song list by it; without it it stands at 0,0"},
    {"ZbGame", "pic/parts/freeplay/freeplay.pgx", "%easy", 1, "the free play places its hard buttons by it; without it they stand at 0,0"},
    {"ZbGame", "pic/parts/freeplay/freeplay.pgx", "%hard", 1, "the free play places its easy buttons by it; without it they stand at 0,0"},
    {"ZbGame", "pic/parts/freeplay/freeplay.pgx", "%close", 1, "the free play places its close button by it; without it it stands at 0,0"},
    {"ZbGame", "pic/parts/freeplay/fp_result.pgx", "%best", 1, "the result places its count of best hits by it; without it it stands at 0,0"},
    {"ZbGame", "pic/parts/freeplay/fp_result.pgx", "%better", 1, "the result places its count of good hits by it; without it it stands at 0,0"},
    {"ZbGame", "pic/parts/freeplay/fp_result.pgx", "%poor", 1, "the result places its count of poor hits by it; without it it stands at 0,0"},
    {"ZbGame", "pic/parts/freeplay/fp_result.pgx", "%combo", 1, "the result places its combo count by it; without it it stands at 0,0"},
    {"ZbGame", "pic/parts/freeplay/fp_result.pgx", "%score", 1, "the result places its score by it; without it it stands at 0,0"},
    {"ZbGame", "pic/parts/freeplay/fp_ranknum.pgx", "%rank", 1, "the ranking places each rank by it; without it it stands at 0,0"},
    {"ZbGame", "pic/parts/freeplay/fp_ranknum.pgx", "%Num", 1, "the ranking places each score by it; without it it stands at 0,0"},
};

// A picture whose looks the game cuts as cells: at least that many cells.
struct CellNeed {
    // Has the same role as in LayerNeed: it is the log prefix and the value AvgDescriptionGaps
    // filters by.
    const char* screen;
    // Compared like LayerNeed's path, in full and by exact spelling. A picture may stand in both
    // tables, and then gets its layer lines before its cell line.
    const char* picture;
    // A minimum: a picture with more cells than this passes without a line.
    int32_t cells;
    // Stands between "where" and the number of cells in the log line, so it has to read on into
    // it: "the buttons show" gives "where the buttons show 6 looks".
    const char* what;
};

// Kept apart from the layers because the test differs: a layer row asks for a rect per entry,
// while a row here asks only how many cells the picture has.
const CellNeed kCellNeeds[] = {
    // The title's buttons: normal, on, focus, on with focus, disabled, disabled and on.
    {"AvgTitle", "pic/parts/title/btn.pgx", 6, "the buttons show"},
};

// "0-4" for a run of indexes, else "1, 3".
std::string IndexList(const std::vector<int32_t>& indexes) {
    // Two indexes are written out even when they follow each other, so {0, 1} gives "0, 1" and a
    // dash stands for three or more. The size test also keeps an empty list away from front() and
    // back() below.
    bool run = indexes.size() > 2;
    // Each index must be exactly one above the one before, so the list has to come in ascending
    // order for a run to be found. {0, 1, 3} fails at 3, since 1 + 1 is 2, and is written out as
    // "0, 1, 3".
    for (size_t i = 1; i < indexes.size(); ++i) run = run && indexes[i] == indexes[i - 1] + 1;
    if (run) return std::to_string(indexes.front()) + "-" + std::to_string(indexes.back());
    std::string out;
    // The separator goes in front of each number except the first, which is recognised by the text
    // still being empty. An empty list therefore gives an empty text.
    for (int32_t n : indexes) out += (out.empty() ? "" : ", ") + std::to_string(n);
    return out;
}

// ScreenGaps and AvgLayerGap both build their text here, which keeps a gap worded alike whether
// the picture is checked whole or a reader names one entry. The screen is left out of the line,
// and callers that want it put it in front themselves.
std::string LayerLine(const char* name, const LayerNeed& need, const std::vector<int32_t>& missing) {
    // The first literal is made a std::string because two character pointers cannot be added. For
    // entries 1 and 3 of the title's buttons the middle of the line reads "lacks layer %btn 1, 3
    // (the title places its buttons by it; ...".
    return std::string("picture \"") + name + "\": the description lacks layer " + need.layer + " " +
           IndexList(missing) + " (" + need.why + ")";
}

// The gaps of one picture, each with the screen that reads the layer.
std::vector<std::pair<const char*, std::string>> ScreenGaps(const char* name, IKBg* picture) {
    // The first half of each pair points at a string literal in the tables, which lives as long as
    // the program, so the pairs may be kept or moved without copying the screen's name.
    std::vector<std::pair<const char*, std::string>> gaps;
    // The null picture has to be stopped here: AvgLacksLayer answers true for it, so each layer
    // listed for that name would be reported as missing. A null name would reach strcmp.
    if (picture == nullptr || name == nullptr) return gaps;
    // Only the cell line below uses this opening. It repeats the wording of LayerLine, so a change
    // to one needs the same change in the other.
    const std::string head = std::string("picture \"") + name + "\": the description ";
    for (const LayerNeed& need : kLayerNeeds) {
        // The search goes on after a match, because a picture has one row for each of its layers
        // and different rows may name different screens.
        if (std::strcmp(need.picture, name) != 0) continue;
        // Starts empty for each row, so the gaps of one layer are never counted to the next.
        std::vector<int32_t> missing;
        for (int32_t n = 0; n < need.count; ++n) {
            // Entries are tested in ascending order, which is what IndexList needs to find a run.
            // A picture with entries 0 and 2 of a five-entry layer leaves {1, 3, 4} here.
            if (AvgLacksLayer(picture, need.layer, n)) missing.push_back(n);
        }
        if (missing.empty()) continue;
        // One line covers the whole row however many entries are missing: a layer of 13 buttons
        // that is absent altogether gives a single line with "0-12".
        gaps.emplace_back(need.screen, LayerLine(name, need, missing));
    }
    for (const CellNeed& need : kCellNeeds) {
        if (std::strcmp(need.picture, name) != 0) continue;
        // The count comes from the picture's description through KestBgInfo, not from the size of
        // the image.
        const int32_t cells = KestBgInfo(picture).GetCellCount();
        if (cells >= need.cells) continue;
        // With 4 cells where 6 are needed, the line says "has 4 cells (PgxInfo) where the buttons
        // show 6 looks". The singular is used for exactly one cell, so a count of 0 reads "0
        // cells".
        gaps.emplace_back(need.screen, head + "has " + std::to_string(cells) + (cells == 1 ? " cell" : " cells") +
                                           " (PgxInfo) where " + need.what + " " + std::to_string(need.cells) +
                                           " looks; the looks past them show the last");
    }
    return gaps;
}

}  // namespace

// The one test for a missing entry, used for the whole-picture check and open to readers that
// probe a single layer. It looks at one entry only, so a layer that has entry 0 can still lack
// entry 1.
bool AvgLacksLayer(IKBg* picture, const char* layer, int32_t n) {
    // Only filled because the lookup wants somewhere to write. The numbers are thrown away, so a
    // rect that can be read counts as present whatever its place or size.
    RECT r;
    // Entry 3 of "%btn" gives "LayerInfo/%btn/3/rect". The index is a step of the path, so entries
    // are looked up one by one and may have holes between them.
    const std::string key = std::string("LayerInfo/") + layer + "/" + std::to_string(n) + "/rect";
    // The null test comes first so that GetInfo is never called on a null picture. Such a picture
    // counts as lacking the entry, and callers that want silence for it must test for null
    // themselves, as ScreenGaps does.
    return picture == nullptr || !KestDescRect(picture->GetInfo(), key.c_str(), &r);
}

// Only builds the text and does not look at the picture, so the caller must have found the entry
// missing first. Both strings go to strcmp and must not be null.
std::string AvgLayerGap(const char* name, const char* layer, int32_t n) {
    for (const LayerNeed& need : kLayerNeeds) {
        // The first row for this picture and layer gives the reason. The index is not held against
        // the row's count, so the caller's number is printed as it is.
        if (std::strcmp(need.picture, name) == 0 && std::strcmp(need.layer, layer) == 0) return LayerLine(name, need, {n});
    }
    // A pair the table does not name still gets a full line, with a general reason in the
    // parentheses. The temporary row's empty screen and its count of 1 do not matter, as LayerLine
    // reads neither.
    return LayerLine(name, LayerNeed{"", name, layer, 1, "a layer the game reads"}, {n});
}

// Gives the bare lines without the screen, for callers that show them under the picture's own
// name. AvgLogPictureGaps keeps the screen because its lines stand alone in the log.
std::vector<std::string> AvgPictureGaps(const char* name, IKBg* picture) {
    std::vector<std::string> lines;
    // The loop takes the pairs by non-const reference so that the text can be moved out of the
    // temporary list, which lives until the loop ends.
    for (auto& gap : ScreenGaps(name, picture)) lines.push_back(std::move(gap.second));
    return lines;
}

void AvgLogPictureGaps(const char* name, IKBg* picture) {
    // The order of the tests matters: a picture that failed to load returns before the
    // once-per-run mark is asked for, so a later successful load under the same name is still
    // checked. The mark goes by name and is used up even when there are no gaps. The text in front
    // of the name keeps this mark apart from others that may use the same path.
    if (picture == nullptr || name == nullptr || !KestFirstTimeInRun(std::string("picture layers:") + name)) return;
    // Each gap is printed as its own entry with its own prefix, since the rows of one picture may
    // belong to different screens.
    for (const auto& [screen, line] : ScreenGaps(name, picture)) KestSystemLog().Print(std::string(screen) + ": " + line);
}

// Collects names from both tables without opening a picture, so it also names those that are not
// there.
std::vector<std::string> AvgLayeredPictures() {
    std::vector<std::string> names;
    auto add = [&names](const char* name) {
        // Compares the text and not the pointers, since each row holds its own literal. A plain
        // search keeps the order of first appearance, which a set would lose, and the list is
        // short enough for it.
        for (const std::string& known : names)
            if (known == name) return;
        names.emplace_back(name);
    };
    // Layers come before cells, so a picture that stands in both tables, such as the title's
    // button picture, keeps its place from the first one.
    for (const LayerNeed& need : kLayerNeeds) add(need.picture);
    for (const CellNeed& need : kCellNeeds) add(need.picture);
    return names;
}

// A null screen takes the gaps of all screens. A prefix that no row uses gives an empty list, just
// as a screen without gaps does, so a misspelt prefix looks like a good result.
std::vector<std::string> AvgDescriptionGaps(const char* screen) {
    std::vector<std::string> gaps;
    for (const std::string& name : AvgLayeredPictures()) {
        // A picture that is not there is the picture manager's to report (its box); it is not
        // asked for here, so that no box is added.
        if (KestOpenStream(name.c_str()).get() == nullptr) continue;
        // The reference is dropped at the end of each turn, so this list does not hold on to the
        // pictures it has checked. If the stream opens but no picture comes of it, ScreenGaps gets
        // null and adds nothing.
        ref_ptr<IKBg> picture = KestLoadBg(name.c_str(), 5);
        for (auto& [reader, line] : ScreenGaps(name.c_str(), picture.get())) {
            // The filter works on the row and not on the picture: a picture read by two screens
            // gives only the lines of the one asked for. The pictures of the other screens are
            // still loaded and checked, so a prefix shortens the list but not the work.
            if (screen == nullptr || std::strcmp(screen, reader) == 0) gaps.push_back(std::move(line));
        }
    }
    // Lines stand in the order of AvgLayeredPictures, and within a picture in the order of the
    // tables. An empty list says nothing about pictures that were skipped.
    return gaps;
}
