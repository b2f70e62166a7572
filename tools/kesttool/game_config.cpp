// kesttool game config <game folder> [--page settings|volume] [--script <input script>] [--keep-saves]
//
// Runs a configuration page (AvgOpenConfigPage) headless on the game's set-up, driven by the
// input script (capture lines write frames). Once the page has faded in it prints its layout,
// in screen coordinates:
//
//   frame <w>x<h> at <x>,<y>
//   row <line> heading|list|slider|sample <key>|- <x>,<y> <w>x<h>
//   button default|ok|cancel <x>,<y>
//
// then its events, "<ms> <keyword> <args...>":
//
//   <ms> menu <line> <values...> at <x>,<y> -> <value>|cancel   a row's popup ended
//   <ms> sample <name> <file> [<speaker>]                         a sample played
//   <ms> yesno <question> -> yes|no                               the reset's question
//   <ms> close ok|cancel                                          the page was left
//   <ms> changed <key> <old> -> <new>                             per "/config/" value changed
//
// A page left open once nothing has happened for 60 virtual seconds (preview.h: no script line
// left, no event above, no box opening) is closed with Escape, after the line "stopped waiting:
// nothing happened for 60000 ms" (a page that Escape does not close is then closed with the
// window: "<ms> closed"). A close from the script ends the run there, at any moment of the page,
// with "<ms> closed" and status 0, as the game and the other previews end on a close; memory
// that cannot be had fails it with kesttool's out-of-memory line.
// --keep-saves keeps what the run wrote to the folder's saves and global data (otherwise it
// works on a copy of them).
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/face_marks.h"
#include "data/cdb.h"
#include "game/app_class.h"
#include "platform/headless.h"
#include "platform/text.h"
#include "render/fade_wait.h"
#include "screens/avg_config_page.h"
#include "screens/config_page.h"
#include "tools/common/game_setup.h"
#include "tools/kesttool/game_screens.h"
#include "tools/kesttool/preview.h"
#include "tools/kesttool/command.h"
#include "tools/kesttool/error_boxes.h"
#include "tools/kesttool/scenario_trace.h"

namespace kesttool {

namespace {

void PrintLine(const std::string& utf8) {
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    std::fputc('\n', stdout);
    FlushPrinted();
}

// Event times count from the start of the script, as the script's own times do.
uint32_t g_base = 0;
std::string Ms() { return std::to_string(kp::headless::Now() - g_base); }

std::string Utf8(const std::string& sjis) { return KestTextForPerson(sjis); }

// Every long and string under the node, by "/"-joined path.
void Collect(IKCDBNode* node, const std::string& prefix, std::map<std::string, std::string>& out) {
    if (node == nullptr) return;
    KestCDBDataEnum* data = node->BeginDataEnum();
    while (IKCDBData* d = node->NextData(data)) {
        const std::string path = prefix + (d->GetName() != nullptr ? d->GetName() : "");
        if (d->GetType() == KEST_CDB_LONG) out[path] = std::to_string(static_cast<IKCDBDataLong*>(d)->Get());
        if (d->GetType() == KEST_CDB_STRING) {
            const char* text = static_cast<IKCDBDataString*>(d)->Get();
            out[path] = text != nullptr ? text : "";
        }
    }
    node->EndEnum(data);
    KestCDBNodeEnum* nodes = node->BeginNodeEnum();
    while (IKCDBNode* child = node->NextNode(nodes)) Collect(child, prefix + (child->GetName() ? child->GetName() : "") + "/", out);
    node->EndEnum(nodes);
}

std::map<std::string, std::string> ConfigValues() {
    std::map<std::string, std::string> values;
    IKScPlayer* player = AvgGetScPlayer();
    IKCDBNode* global = player != nullptr ? player->GetGlobalNode() : nullptr;
    if (global != nullptr) Collect(global->FindNode("config"), "/config/", values);
    return values;
}

const char* KindName(AvgConfigPage::RowKind kind) {
    switch (kind) {
        case AvgConfigPage::kHeading: return "heading";
        case AvgConfigPage::kList: return "list";
        case AvgConfigPage::kSlider: return "slider";
        default: return "sample";
    }
}

void PrintLayout(AvgConfigPage& page) {
    KestSpriteBg* sprite = page.GetPageSprite();
    const int32_t px = static_cast<int32_t>(sprite->GetPosition()[0]);
    const int32_t py = static_cast<int32_t>(sprite->GetPosition()[1]);
    PrintLine("frame " + std::to_string(page.FrameWidth()) + "x" + std::to_string(page.FrameHeight()) + " at " +
              std::to_string(px) + "," + std::to_string(py));
    for (const AvgConfigPage::Row& r : page.GetRows()) {
        const float* at = r.row->GetPosition();
        const int32_t* size = r.row->GetSize();
        PrintLine("row " + std::to_string(r.line) + " " + KindName(r.kind) + " " + (r.key.empty() ? "-" : Utf8(r.key)) + " " +
                  std::to_string(px + static_cast<int32_t>(at[0])) + "," + std::to_string(py + static_cast<int32_t>(at[1])) +
                  " " + std::to_string(size[0]) + "x" + std::to_string(size[1]));
    }
    const struct {
        const char* name;
        KestBasicButton* button;
    } buttons[] = {{"default", page.GetDefaultButton()}, {"ok", page.GetOkButton()}, {"cancel", page.GetCancelButton()}};
    for (const auto& b : buttons) {
        PrintLine(std::string("button ") + b.name + " " + std::to_string(px + static_cast<int32_t>(b.button->GetPosition()[0])) +
                  "," + std::to_string(py + static_cast<int32_t>(b.button->GetPosition()[1])));
    }
}

}  // namespace

int RunGameConfig(const Args& a) {
    if (a.size() < 2) return UsageError("game");
    std::string page;
    std::string script, scriptPath;
    for (size_t i = 2; i < a.size(); ++i) {
        if (a[i] == "--page" && i + 1 < a.size()) {
            const std::string& p = a[++i];
            if (p != "settings" && p != "volume") return Misuse("--page takes settings or volume");
            page = p == "volume" ? "volume" : "";
        } else if (a[i] == "--script" && i + 1 < a.size()) {
            scriptPath = a[++i];
            if (!ReadScriptFile(scriptPath, script)) return Fail(CannotRead(scriptPath));
        } else {
            return UsageError("game");
        }
    }
    if (!UseHeadless()) return Fail("game config runs on the headless platform only");

    std::string folder;
    if (const int status = EnterScenarioFolder(a[1], folder)) return status;
    KestGameSetup game(folder, MakePreviewApp);
    if (const auto ended = StartGameRun(game)) return *ended;
    if (AvgGetScPlayer() == nullptr) return Fail("the game's scenario player did not start in " + a[1]);
    KestSkipFade();  // the logo froze the screen
    IdleEnd idle(IdleEnd::Ending::kEscape);
    g_base = kp::headless::Now();
    if (!kp::headless::LoadScriptText(script)) kesttool::Warn("lines of " + scriptPath + " were skipped");
    idle.Start();

    std::map<std::string, std::string> before;
    AvgConfigPageEvents events;
    events.opened = [&](AvgConfigPage& p) {
        idle.Touch();
        PrintLayout(p);
        before = ConfigValues();
    };
    events.menu = [&idle](int32_t line, const std::vector<std::string>& values, int32_t x, int32_t y, int32_t choice) {
        idle.Touch();
        std::string text = Ms() + " menu " + std::to_string(line);
        for (const std::string& v : values) text += " " + Utf8(v);
        text += " at " + std::to_string(x) + "," + std::to_string(y) + " -> " +
                (choice >= 0 && choice < static_cast<int32_t>(values.size()) ? Utf8(values[choice]) : std::string("cancel"));
        PrintLine(text);
    };
    events.sample = [&idle](const std::string& name, const std::string& file, const std::string& speaker) {
        idle.Touch();
        PrintLine(Ms() + " sample " + name + " " + file + (speaker.empty() ? "" : " " + speaker));
    };
    events.yesNo = [&idle](const std::string& question, bool yes) {
        idle.Touch();
        PrintLine(Ms() + " yesno " + question + " -> " + (yes ? "yes" : "no"));
    };
    events.close = [&idle](bool ok) {
        if (idle.Reached()) PrintLine(IdleEnd::Line());
        PrintLine(Ms() + " close " + (ok ? "ok" : "cancel"));
    };
    AvgSetConfigPageEvents(&events);
    try {
        AvgOpenConfigPage(page.c_str());
    } catch (KestAppQuitException&) {
        // Only the window's quit: any other failure (memory that cannot be had) goes on to the
        // tool's handler.
        AvgSetConfigPageEvents(nullptr);
        return idle.EndOnQuit(PrintLine, Ms() + " closed");
    }
    AvgSetConfigPageEvents(nullptr);
    const std::map<std::string, std::string> after = ConfigValues();
    for (const auto& [key, value] : after) {
        auto old = before.find(key);
        const std::string was = old == before.end() ? "-" : old->second;
        if (was != value) PrintLine(Ms() + " changed " + Utf8(key) + " " + Utf8(was) + " -> " + Utf8(value));
    }
    for (const auto& [key, value] : before)
        if (after.count(key) == 0) PrintLine(Ms() + " changed " + Utf8(key) + " " + Utf8(value) + " -> -");
    return 0;
}

}  // namespace kesttool
