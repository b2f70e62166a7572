// kesttool game gallery <game folder> <out-folder> [--global <file>] [--all-seen]: opens the
// gallery screen in each mode on the game set-up, writes "pictures.png", "scenes.png" and
// "music.png" after the opening fade, and prints what each window lists. --global shows the
// global save data of a file of the host (as the game writes it) instead of the folder's own.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/face_marks.h"
#include "core/frame_wait.h"
#include "core/guids.h"
#include "core/root_job.h"
#include "core/singleton.h"
#include "core/window.h"
#include "data/cdb.h"
#include "data/mem_stream.h"
#include "platform/present.h"
#include "platform/text.h"
#include "render/fade_wait.h"
#include "scenario/sc_player.h"
#include "scenario/sc_save_file.h"
#include "scenario/sc_scenario.h"
#include "screens/memory_gallery.h"
#include "screens/memory_screen.h"
#include "tools/common/game_setup.h"
#include "tools/kesttool/command.h"
#include "tools/kesttool/game_widgets.h"
#include "tools/kesttool/error_boxes.h"
#include "tools/kesttool/scenario_trace.h"

namespace kesttool {
namespace {

// Opens the gallery screen once for each of its three modes, captures the main window to a PNG and
// prints what that mode's window holds. RunGameGallery first checks the arguments and starts the
// game, then prepares the player's global node, which the seen marks are kept in: a file's tree
// may be copied over it, and MarkAll may then set marks in it. That has to be finished before the
// first screen opens. The print functions read the open screen's own windows, so they run between
// Open and Close. The helpers turn game text into UTF-8 and missing table entries into empty
// strings.
std::string Utf8(const std::string& sjis) { return KestTextForPerson(sjis); }

// Gives an empty string for a null node, a missing path or a null value, so callers can pass an
// unchecked path and test the result with empty().
std::string Text(IKCDBNode* node, const std::string& path) {
    IKCDBDataString* value = node != nullptr ? node->FindString(path.c_str()) : nullptr;
    return value != nullptr && value->Get() != nullptr ? value->Get() : "";
}

// Marks every picture of "/cg" and every label of "/event" as seen.
void MarkAll(IKScPlayer* player) {
    // Neither node is checked here; RunGameGallery has refused a null one before it calls this.
    IKCDBNode* tables = player->GetTableNode();
    IKCDBNode* global = player->GetGlobalNode();
    for (const char* kind : {"/cg", "/event"}) {
        IKCDBNode* table = tables->FindNode(kind);
        // A kind the tables do not hold is passed over, and the other kind is still marked.
        if (table == nullptr) continue;
        KestCDBNodeEnum* position = table->BeginNodeEnum();
        while (IKCDBNode* child = table->NextNode(position)) {
            // The two kinds are keyed differently: a picture by the name of its child node, an
            // event by the text of the child's "label", so events that share a label share one
            // mark.
            if (std::string(kind) == "/cg") {
                global->GetLong((std::string("/cg/") + child->GetName()).c_str())->Set(1);
            } else {
                const std::string label = Text(child, "label");
                // An event without a label has no key to mark under.
                if (!label.empty()) global->GetLong(("labels/" + label).c_str())->Set(1);
            }
        }
        // Ends the enumeration that BeginNodeEnum started; the loop has no early exit, so each
        // begin meets its end.
        table->EndEnum(position);
    }
}

// Lists a group's picture numbers with commas, or "-" when none qualify. Bit i of the seen mask
// belongs to slot i, not to the picture number. With numbers 12, 13, 0, 15 and the rest 0, and a
// mask of 9 (bits 0 and 3), the full list is "12,13,15" and the seen list is "12,15".
std::string Join(const MemoryCgGroup& g, bool seenOnly) {
    std::string out;
    for (int32_t i = 0; i < 9; ++i) {
        // Zero marks an unused slot, except in slot 0, whose number is listed whatever it is. A
        // gap does not end the list, since later slots may be filled.
        if (g.numbers[i] == 0 && i != 0) continue;
        if (seenOnly && (g.seen & (1u << i)) == 0) continue;
        out += (out.empty() ? "" : ",") + std::to_string(g.numbers[i]);
    }
    return out.empty() ? "-" : out;
}

void PrintPictures(AVGMemoryScreen& screen) {
    YornMemoryCgWin* win = screen.GetCgWin();
    uint32_t pictures = 0;
    for (const MemoryCgGroup& g : win->GetGroups()) {
        // Counts the filled slots over all groups, so the total is of pictures and not of groups.
        for (const int32_t n : g.numbers) pictures += n != 0 ? 1 : 0;
    }
    std::printf("pictures %u groups %zu percent %u\n", pictures, win->GetGroups().size(), win->GetPercent());
    for (size_t i = 0; i < win->GetGroups().size(); ++i) {
        // Groups the list has no item for are left out, but i still counts them, so the printed
        // group numbers can have gaps and stay valid indexes into GetGroups.
        if (!win->GetList()->HasItem(static_cast<int32_t>(i))) continue;
        const MemoryCgGroup& g = win->GetGroups()[i];
        // The thumbnail is looked up under the group's first number: for 12 the path is
        // "12/thumbnail".
        const std::string thumb = Text(win->GetTable(), std::to_string(g.numbers[0]) + "/thumbnail");
        std::printf("group %zu numbers %s seen %s thumb %s frame %s\n", i, Join(g, false).c_str(), Join(g, true).c_str(),
                    Utf8(thumb).c_str(), MemoryGroupComplete(g) ? "full" : "thumb");
    }
}

void PrintScenes(AVGMemoryScreen& screen) {
    YornMemoryEventWin* win = screen.GetEventWin();
    std::printf("scenes %zu percent %u\n", win->GetEntries().size(), win->GetPercent());
    for (const MemoryEventEntry& e : win->GetEntries()) {
        std::printf("scene %d %s %s\n", e.number, Utf8(win->GetLabel(e.number)).c_str(), e.seen != 0 ? "read" : "unread");
    }
}

void PrintMusic(AVGMemoryScreen& screen) {
    YornMemoryBgmWin* win = screen.GetBgmWin();
    for (size_t i = 0; i < win->GetRecords().size(); ++i) {
        const MemoryBgmRecord& r = win->GetRecords()[i];
        // Records and buttons are matched by index, so button i has to belong to record i.
        MemoryBgmButton* b = win->GetButtons()[i].get();
        std::printf("music %d %s \"%s\" at %d,%d %s\n", r.number, Utf8(r.filename).c_str(), Utf8(r.title).c_str(),
                    static_cast<int>(b->GetPosition()[0]), static_cast<int>(b->GetPosition()[1]), b->IsOn() ? "on" : "off");
    }
}

}  // namespace

int RunGameGallery(const Args& a) {
    if (a.size() < 3) return UsageError("game");
    std::string globalFile;
    bool allSeen = false;
    for (size_t i = 3; i < a.size(); ++i) {
        if (a[i] == "--all-seen") {
            allSeen = true;
        } else if (a[i] == "--global" && i + 1 < a.size()) {
            // Takes the value along with the option; a "--global" at the end of the line has no
            // value and ends in the usage error.
            globalFile = a[++i];
        } else {
            return UsageError("game");
        }
    }
    // The file is refused by its size before the game starts, as every file an option names.
    std::vector<uint8_t> globalBytes;
    if (!globalFile.empty() && !ReadFile(globalFile, globalBytes, {KEST_SAVE_MAX_FILE, kKestSaveBoundName})) {
        return Fail(CannotRead(globalFile));
    }
    const std::filesystem::path out(a[2]);
    // Made before the game starts, so a folder that cannot be made ends the command early.
    if (const int status = MakeOutputFolder(a[2])) return status;

    std::string folder;
    if (const int status = EnterScenarioFolder(a[1], folder)) return status;
    KestGameSetup game(folder);
    if (const auto ended = StartGameRun(game)) return *ended;
    IKScPlayer* player = AvgGetScPlayer();
    // Both nodes are used below without another check, here and in MarkAll.
    if (player == nullptr || player->GetGlobalNode() == nullptr || player->GetTableNode() == nullptr) {
        return Fail("the game's scenario player did not start in " + a[1]);
    }
    if (!globalFile.empty()) {
        // A file of the host, read as the player reads its own (the player's load takes names in
        // the game folder only, and sets a refused file aside, which a preview must not do).
        ref_ptr<KestMemStream> file(new KestMemStream(globalBytes.data(), static_cast<uint32_t>(globalBytes.size())));
        ref_ptr<IKCDBNode> tree;
        // An empty string means the image was read and the tree is filled; otherwise the string is
        // the reason, which goes into the failure line.
        const std::string why = KestScReadGlobalImage(file.get(), player->GetSettingsNode(), tree);
        if (!why.empty()) return Fail("the global save data does not load: " + globalFile + ": " + why);
        // Copies into the player's existing node instead of replacing it, so whatever holds that
        // node sees the loaded data.
        player->GetGlobalNode()->CopyFrom(tree.get());
    }
    // Runs after the copy, so that the file's data cannot overwrite the marks; with both options
    // the marks are set on top of the file's state.
    if (allSeen) MarkAll(player);
    KestSkipFade();

    const char* files[3] = {"pictures.png", "scenes.png", "music.png"};
    // The mode number also picks the file name and the print function, so the three must keep the
    // same order: 0 pictures, 1 scenes, 2 music.
    for (uint32_t mode = 0; mode < 3; ++mode) {
        ref_ptr<AVGMemoryScreen> screen(new AVGMemoryScreen());
        screen->Open(mode);
        KestRunFrame();
        IKWindow* main = game.App()->GetWindow();
        const std::string png = (out / files[mode]).string();
        // A failed capture is only remembered here. The listing is still printed and the screen
        // closed before the command fails, and later modes are then not opened.
        const bool written = main != nullptr && kp::CaptureFrame(main->GetHandle(), png);
        if (mode == 0) PrintPictures(*screen);
        if (mode == 1) PrintScenes(*screen);
        if (mode == 2) PrintMusic(*screen);
        screen->Close();
        // Gives the closed screen a frame before the next mode opens its own.
        KestRunFrame();
        if (!written) return Fail(CannotWrite(png));
    }
    return 0;
}

}  // namespace kesttool
