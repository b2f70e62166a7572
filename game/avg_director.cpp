// AvgDirector: windows, the game's requests and the save information (see avg_director.h).
#include "game/avg_director.h"

#include <algorithm>
#include <string>

#include "core/frame_wait.h"
#include "core/page_text.h"
#include "data/cdb.h"
#include "data/csv_read.h"
#include "data/mem_stream.h"
#include "director/page_flow.h"
#include "game/app_class.h"
#include "game/avg_word_params.h"
#include "game/system_menu.h"
#include "game/system_requests.h"
#include "minigame/minigame.h"
#include "game/stand_in_log.h"
#include "platform/text.h"
#include "scenario/sc_cdb_find.h"
#include "scenario/sc_cell_loss.h"
#include "scenario/sc_scenario.h"
#include "screens/name_dialog.h"

AvgDirector::AvgDirector(bool testMode) : testMode_(testMode) {}

// The windows go before the engine director's part.
AvgDirector::~AvgDirector() {
    avgMenuWindow_.release();
    avgTextWindow_.release();
}

// The old stream is dropped first, so a null player or a failed save leaves no resume point
// instead of one from an earlier chapter. Only the failed save is logged.
void AvgDirector::KeepResumePoint(IKScPlayer* player) {
    resumeStream_.release();
    if (player == nullptr) return;
    ref_ptr<KestMemStream> save(new KestMemStream());
    if (FAILED(player->SaveToStream(save.get(), nullptr))) {
        KestSystemLog().Print("gallery: the chapter's resume point could not be kept");
        return;
    }
    // Writing leaves the position behind the data, so it is put back to the start for the reader.
    // GetResumeStream hands out this same object, position included: a second reader has to seek
    // for itself.
    save->Seek(0);
    resumeStream_ = ref_ptr<IKStream>(save.get());
}

// The engine's part runs first, even for a null player; in that case no request is registered and
// the result is still 0.
HRESULT AvgDirector::Init(IKScPlayer* player) {
    KestScDirector::Init(player);
    if (player == nullptr) return 0;
    // "system" through the virtual ShowSystemMenu; each callback is held only for its
    // registration (the player keeps its own reference).
    {
        ref_ptr<KestScRequestHandler> handler(
            new KestClassCallBackProc_mr3<AvgDirector, KEST_SC_SEQ_RESULT, const char*, const char*, IKScPlayer*>(
                this, &AvgDirector::HandleSystemRequest));
        player->RegisterRequest("system", handler.get());
    }
    using Handler = KEST_SC_SEQ_RESULT (*)(const char*, const char*, IKScPlayer*);
    // These handlers are free functions and need no director, unlike "system" above. A further
    // request of this kind takes one more row, provided its function has the same signature.
    const struct {
        const char* name;
        Handler handler;
    } requests[] = {
        {"save", AvgHandleRequestSave},     {"load", AvgHandleRequestLoad},
        {"config", AvgHandleRequestConfig}, {"volume", AvgHandleRequestVolume},
        {"return", AvgHandleRequestReturn}, {"RCsys", AvgHandleRequestRCsys},
        {"qsave", AvgHandleRequestQuickSave}, {"qload", AvgHandleRequestQuickLoad},
    };
    for (const auto& request : requests) {
        ref_ptr<KestScRequestHandler> handler(
            new KestClassCallBackProc_gr3<KEST_SC_SEQ_RESULT, const char*, const char*, IKScPlayer*>(request.handler));
        player->RegisterRequest(request.name, handler.get());
    }
    return 0;
}

// The virtual call is made when the request arrives, so a derived director changes the menu by
// overriding ShowSystemMenu and leaves the registration alone.
KEST_SC_SEQ_RESULT AvgDirector::HandleSystemRequest(const char* name, const char* param, IKScPlayer* player) {
    return ShowSystemMenu(name, param, player);
}

KEST_SC_SEQ_RESULT AvgDirector::ShowSystemMenu(const char*, const char*, IKScPlayer*) {
    AvgOpenSystemMenuAtBar();
    return KEST_SC_SEQ_CONTINUE;
}

// The result is 0 in each case, so it does not tell whether anything was written. With a null info
// or player the engine's part is skipped too.
HRESULT AvgDirector::FillSaveInfo(IKCDBNode* info) {
    IKScPlayer* player = GetPlayer();
    if (info == nullptr || player == nullptr) return 0;
    KestScDirector::FillSaveInfo(info);
    // The node is created before the current page is looked up, so information saved without a
    // page still has a "page" node, with nothing copied into it.
    if (IKCDBNode* page = info->CreateNode("page")) {
        if (IKCDBNode* current = player->GetPageNode()) page->CopyFrom(current);
    }
    // The spelling "chaptor" is part of the stored key. SetChapterTitle writes the title below
    // "/system/chaptor" and this copy takes it from there, so changing one place alone would lose
    // the title from the save information.
    if (IKCDBNode* chaptor = info->CreateNode("chaptor")) {
        IKCDBNode* local = player->GetLocalNode();
        // A save made before any "$set_title" still carries the (empty) chapter node.
        if (IKCDBNode* source = local != nullptr ? local->CreateNode("/system/chaptor") : nullptr) {
            chaptor->CopyFrom(source);
        }
    }
    return 0;
}

namespace {

// The row's parameter at the index, "" when the row has fewer.
std::string Param(IKCDBNode* command, int32_t index) {
    IKCDBDataStringArray* params = KestScFindStringArray(command, "sequence/param");
    const char* text = params != nullptr && index < params->GetCount() ? params->GetAt(index) : nullptr;
    return text != nullptr ? text : "";
}

// A parameter the row does not give is parsed as empty text, since Param answers "" for it.
int32_t NumberParam(IKCDBNode* command, int32_t index) { return KestCsvParseInt(Param(command, index).c_str()); }

// A missing node, a missing value and a null text all read as "", so callers cannot tell them from
// an empty name.
std::string StringAt(IKCDBNode* node, const char* path) {
    IKCDBDataString* value = node != nullptr ? node->FindString(path) : nullptr;
    return value != nullptr && value->Get() != nullptr ? value->Get() : "";
}

// A name as plain text inside markup: "<" and "\" get the escape character, whole
// characters at a time so that a trail byte is never taken for either.
std::string EscapeMarkup(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        // "A<B" becomes "A\<B". The two-byte character 0x95 0x5C has the backslash's code as its
        // second byte; its n is 2, so it is copied whole without an escape. The loop advances by n
        // and relies on it being at least 1.
        const size_t n = kp::SjisCharLen(text, i);
        if (n == 1 && (text[i] == '<' || text[i] == '\\')) out += '\\';
        out.append(text, i, n);
        i += n;
    }
    return out;
}

}  // namespace

// The candidate names live in first and last until the player decides; nothing is stored before
// that. They start from the last names entered, and the defaults serve for the reset and the final
// comparison. Without local or global data there is no prompt and the script simply goes on. The
// settings node is optional, since it only carries the dialog's state.
bool AvgDirector::RunNameEntry() {
    // The session's debug run asks for the name before its director plays: the application's
    // player then.
    IKScPlayer* player = GetPlayer() != nullptr ? GetPlayer() : AvgGetScPlayer();
    IKCDBNode* local = player != nullptr ? player->GetLocalNode() : nullptr;
    IKCDBNode* global = player != nullptr ? player->GetGlobalNode() : nullptr;
    IKCDBNode* settings = player != nullptr ? player->GetSettingsNode() : nullptr;
    if (local == nullptr || global == nullptr) return true;
    const std::string defaultFirst = StringAt(local, "namemod/default/first");
    const std::string defaultLast = StringAt(local, "namemod/default/last");
    std::string first = StringAt(global, "namemod/last_enter/first");
    std::string last = StringAt(global, "namemod/last_enter/last");
    for (;;) {
        // Names from the global data are plain text in the prompt, never markup or a format.
        const std::string text = std::string(kp::Lit("主人公の名前を決定してください。\n現在の名前は「")) +
                                 EscapeMarkup(last) + kp::Lit("　") + EscapeMarkup(first) + kp::Lit("」です。");
        const int32_t answer = AvgRunNameQueryWindow(text.c_str(), 100000, nullptr);
        if (answer == AVG_NAME_QUERY_DECIDE) {
            // Both parts must equal the defaults to switch the name replacement off. The stored
            // current and last entered names then stay as they were, so a later prompt offers the
            // older entered name again. If just one part differs, both are stored.
            if (first == defaultFirst && last == defaultLast) {
                local->GetLong("namemod/enable")->Set(0);
            } else {
                local->GetLong("namemod/enable")->Set(1);
                local->GetString("namemod/current/first")->Set(first.c_str());
                local->GetString("namemod/current/last")->Set(last.c_str());
                global->GetString("namemod/last_enter/first")->Set(first.c_str());
                global->GetString("namemod/last_enter/last")->Set(last.c_str());
            }
            return true;
        }
        if (answer == AVG_NAME_QUERY_CHANGE) {
            // The dialog functions take the last name before the first, like the prompt, in both
            // directions. Swapping the arguments would compile and exchange the names.
            AvgSetNameDialogNames(last.c_str(), first.c_str());
            // The settings hold the small dialog id the message loop routes to, never a handle.
            if (const int32_t id = AvgOpenNameDialog(); id != 0) {
                // The two keys bracket the wait: they are set before AvgWaitNameDialog and return
                // to 0 once it has come back, so no id of a finished dialog stays in the settings.
                if (settings != nullptr) {
                    settings->GetLong("win_dialog/active")->Set(1);
                    settings->GetLong("win_dialog/hwnd")->Set(id);
                }
                AvgWaitNameDialog();
                if (settings != nullptr) {
                    settings->GetLong("win_dialog/active")->Set(0);
                    settings->GetLong("win_dialog/hwnd")->Set(0);
                }
            }
            // The names are read back even when no dialog was opened. The loop then asks again
            // with them, so a change still has to be confirmed through the decide answer.
            AvgGetNameDialogNames(last, first);
        } else if (answer == AVG_NAME_QUERY_DEFAULT) {
            first = defaultFirst;
            last = defaultLast;
        }
    }
}

namespace {

// The variables of the route words: the five point variables, the title character's first,
// and the route they decide.
constexpr const char* kRoutePoints[5] = {"%pt_dravin", "%pt_lusane", "%pt_mirado", "%pt_pelice", "%pt_tovane"};
// DetermineRoute writes it and GosubByRoute reads it. Route n stands for kRoutePoints[n - 1] and
// for the label at index n - 1; 0 means no route. Reordering the point variables therefore changes
// which label a route takes.
constexpr const char* kRouteVariable = "%route";
// "$on_route_gosub": the labels of the five routes, then the return label.
constexpr int32_t kRouteGosubParams = 6;

}  // namespace

// One table of the game's words, compared exactly and case-sensitively (ExecCommand runs
// them; the tools list them from here).
const std::vector<AvgDirector::CommandEntry>& AvgDirector::CommandTable() {
    // Built at the first call and shared by later ones. The handlers are plain function pointers,
    // so the lambdas capture nothing and get the director as an argument. The number in each row
    // has to equal the parameters its handler reads, because ExtraParamsLoss reports those beyond
    // it as dropped. ExecCommand stops at the first match, so a repeated word would not be
    // reached. "$z3_logic_main" does nothing, but its entry keeps it from being noted as unknown.
    static const std::vector<CommandEntry> table = {
        {"$z3_logic_main", 0, [](AvgDirector&, IKCDBNode*, const std::string&) { return true; }},
        {"$otherview_begin", 1,
         [](AvgDirector& d, IKCDBNode* c, const std::string&) { return d.SetOtherView(true, NumberParam(c, 0)); }},
        {"$otherview_end", 0, [](AvgDirector& d, IKCDBNode*, const std::string&) { return d.SetOtherView(false, 0); }},
        {"$name_entry", 0, [](AvgDirector& d, IKCDBNode*, const std::string&) { return d.RunNameEntry(); }},
        {"$st_L_begin", 1,
         [](AvgDirector& d, IKCDBNode* c, const std::string&) { return d.SetStandZoom(true, NumberParam(c, 0)); }},
        {"$st_L_end", 1,
         [](AvgDirector& d, IKCDBNode* c, const std::string&) { return d.SetStandZoom(false, NumberParam(c, 0)); }},
        {"$set_title", 1, [](AvgDirector& d, IKCDBNode* c, const std::string&) { return d.SetChapterTitle(Param(c, 0)); }},
        {"$staffroll", 0, [](AvgDirector& d, IKCDBNode*, const std::string&) { return d.RunStaffRollCommand(); }},
        {"$zb_start", 2,
         [](AvgDirector& d, IKCDBNode* c, const std::string&) {
             return d.RunMinigameCommand(NumberParam(c, 0), NumberParam(c, 1));
         }},
        {"$tutorial_n", 0, [](AvgDirector& d, IKCDBNode*, const std::string&) { return d.RunTutorial(0); }},
        {"$tutorial_c", 0, [](AvgDirector& d, IKCDBNode*, const std::string&) { return d.RunTutorial(1); }},
        {"$tutorial_end", 0, [](AvgDirector& d, IKCDBNode*, const std::string&) { return d.RunTutorialEnd(); }},
        {"$ef_fairylance", 0, [](AvgDirector& d, IKCDBNode*, const std::string&) { return d.PlayFairyLanceScene(); }},
        {"$ef_lancecharge", 2,
         [](AvgDirector& d, IKCDBNode* c, const std::string&) {
             return d.PlayLanceChargeScene(Param(c, 0), NumberParam(c, 1));
         }},
        {"$ef_dravin_song", 0, [](AvgDirector& d, IKCDBNode*, const std::string&) { return d.PlaySongScene(); }},
        {"$ef_sentou", 2,
         [](AvgDirector& d, IKCDBNode* c, const std::string&) { return d.PlayBattlePan(Param(c, 0), NumberParam(c, 1)); }},
        {"$lg_DetermineRoute", 1,
         [](AvgDirector& d, IKCDBNode* c, const std::string&) { return DetermineRoute(d.GetPlayer(), Param(c, 0)); }},
        {"$on_route_gosub", kRouteGosubParams,
         [](AvgDirector& d, IKCDBNode* c, const std::string&) {
             // The labels are taken in route order from parameters 0 to 4; the return label is
             // index 5, the last of the six. A label the row lacks arrives as "", which
             // GosubByRoute treats as a route without a scene of its own.
             const std::string labels[5] = {Param(c, 0), Param(c, 1), Param(c, 2), Param(c, 3), Param(c, 4)};
             return GosubByRoute(d.GetPlayer(), labels, Param(c, kRouteGosubParams - 1), &d.lastRouteJump_);
         }},
    };
    return table;
}

// This list is kept by hand beside the code it describes: a handler that starts using another
// variable, label or background needs an entry here too, or the script check will not know of it.
std::vector<AvgDirector::ScriptNeed> AvgDirector::ScriptNeeds() {
    std::vector<ScriptNeed> needs{{ScriptNeed::kLabel, AVG_START_LABEL, "", -1}};
    for (const std::string& flag : AppClass::MinigameFlagVariables()) {
        needs.push_back({ScriptNeed::kVariable, flag, "", -1});
    }
    // The names come from the same array DetermineRoute reads, so the two cannot drift apart.
    for (const char* point : kRoutePoints) needs.push_back({ScriptNeed::kVariable, point, "$lg_DetermineRoute", -1});
    needs.push_back({ScriptNeed::kVariable, kRouteVariable, "$lg_DetermineRoute", -1});
    needs.push_back({ScriptNeed::kVariable, kRouteVariable, "$on_route_gosub", -1});
    // The name stays empty because the labels are written in the script rows; i from 0 to 5 covers
    // the five route labels and the return label.
    for (int32_t i = 0; i < kRouteGosubParams; ++i) needs.push_back({ScriptNeed::kLabel, "", "$on_route_gosub", i});
    needs.push_back({ScriptNeed::kVariable, AVG_MINIGAME_RESULT_VARIABLE, "$zb_start", -1});
    needs.push_back({ScriptNeed::kLabelText, "章タイトル", "$set_title", 0});  // SetChapterTitle's bound
    // The parameter is -1 because these background numbers are constants of the code and not
    // values of the row.
    for (const int32_t bg : {kBattlePanBgLR, kBattlePanBgRL}) {
        needs.push_back({ScriptNeed::kBg, std::to_string(bg), "$ef_sentou", -1});
    }
    return needs;
}

int32_t AvgDirector::CommandParamCount(const std::string& word) {
    for (const CommandEntry& entry : CommandTable()) {
        if (word == entry.word) return entry.params;
    }
    return -1;
}

// For "$set_title" with "Chapter 2" and " The Festival", reads is 1 and the size is 2. The rest is
// " The Festival", which is not blank, so the message says that the word reads 1 parameter and the
// row gives 2. With as many parameters as the word reads, or fewer, the answer is empty.
std::string AvgDirector::ExtraParamsLoss(const std::string& word, const std::vector<std::string>& params) {
    const int32_t reads = CommandParamCount(word);
    if (reads < 0 || params.size() <= static_cast<size_t>(reads)) return std::string();
    std::string rest;
    bool lost = false;
    for (size_t i = static_cast<size_t>(reads); i < params.size(); ++i) {
        // The comma that split the row is put back between the pieces, so "a", "b", "c" with one
        // parameter read gives "b,c", as the writer typed it.
        rest += (i == static_cast<size_t>(reads) ? "" : ",") + params[i];
        // One piece with text is enough. Pieces that trim to nothing, such as those after trailing
        // commas, do not count as a loss by themselves.
        lost = lost || !KestTrim(params[i]).empty();
    }
    if (!lost) return std::string();
    return word + " reads " + std::to_string(reads) + (reads == 1 ? " parameter" : " parameters") + " and the row gives " +
           std::to_string(params.size()) + ": " + KestScQuoted(rest) +
           " is dropped (a comma meant as text is written inside double quotes)";
}

void AvgDirector::LogExtraParams(IKCDBNode* command, const std::string& word) {
    IKCDBDataStringArray* given = KestScFindStringArray(command, "sequence/param");
    std::vector<std::string> params;
    // A null entry is kept as empty text, so the count and the positions still match the row.
    for (int32_t i = 0; given != nullptr && i < given->GetCount(); ++i) {
        params.emplace_back(given->GetAt(i) != nullptr ? given->GetAt(i) : "");
    }
    const std::string loss = ExtraParamsLoss(word, params);
    if (loss.empty()) return;
    // Only a KestScenario can log the loss with its row. Another kind of player, or none, fails
    // the cast and the message goes to the system log without it.
    if (auto* player = dynamic_cast<KestScenario*>(GetPlayer())) {
        player->LogRowLoss("AvgDirector: " + loss);
    } else {
        KestSystemLog().Print("AvgDirector: " + loss);
    }
}

std::vector<std::string> AvgDirector::CommandWords() {
    std::vector<std::string> words;
    for (const CommandEntry& entry : CommandTable()) words.emplace_back(entry.word);
    return words;
}

// An unknown word continues and changes nothing; the player's log names its row.
KEST_SC_SEQ_RESULT AvgDirector::ExecCommand(IKCDBNode* command) {
    // A null command or a missing word gives "", which matches no table entry and so takes the
    // unknown word path below.
    IKCDBDataString* found = command != nullptr ? command->FindString("sequence/command") : nullptr;
    const std::string word = found != nullptr && found->Get() != nullptr ? found->Get() : "";
    AvgLogWordParamLosses(GetPlayer(), command);
    for (const CommandEntry& entry : CommandTable()) {
        if (word != entry.word) continue;
        // Logged before the handler runs, while the command node is still as the row gave it; some
        // handlers run a whole scene before they return.
        LogExtraParams(command, word);
        // A handler's answer decides the script's flow: true goes on with the sequence, false ends
        // it. This is why the handlers also answer true when they had no player or page to work
        // on.
        return entry.handler(*this, command, word) ? KEST_SC_SEQ_CONTINUE : KEST_SC_SEQ_END;
    }
    if (auto* player = dynamic_cast<KestScenario*>(GetPlayer())) player->NoteUnknownWord(word);
    return KEST_SC_SEQ_CONTINUE;
}

// Both keys are written each time, so "$otherview_end" also puts the person back to 0 and leaves
// nothing from the last begin.
bool AvgDirector::SetOtherView(bool on, int32_t person) {
    IKScPlayer* player = GetPlayer();
    IKCDBNode* settings = player != nullptr ? player->GetSettingsNode() : nullptr;
    if (settings == nullptr) return true;
    settings->GetLong("avg/viewpoint/frametype")->Set(on ? 1 : 0);
    settings->GetLong("avg/viewpoint/person")->Set(person);
    return true;
}

bool AvgDirector::SetChapterTitle(const std::string& title) {
    IKScPlayer* player = GetPlayer();
    IKCDBNode* local = player != nullptr ? player->GetLocalNode() : nullptr;
    // The save screen draws the title on one line of its entry: bounded as a label, the cut
    // reported with the row.
    std::string kept = title;
    // KestCutText shortens kept in place and answers whether it had to. The label in the message
    // is the same text as the kLabelText entry in ScriptNeeds; change both together, or the script
    // check and the game will name the field differently.
    if (KestCutText(kept, KEST_LABEL_TEXT_LIMIT)) {
        const std::string message = KestLabelCutMessage("章タイトル");
        if (auto* scenario = dynamic_cast<KestScenario*>(player)) {
            scenario->ReportCut(message);
        } else if (player != nullptr) {
            player->Log(message.c_str());
        }
    }
    // FillSaveInfo copies this key's parent node, so the title set here is the one that later
    // saves carry.
    if (local != nullptr) local->GetString("/system/chaptor/title")->Set(kept.c_str());
    return true;
}

bool AvgDirector::SetStandZoom(bool on, int32_t ms) {
    IKScPlayer* player = GetPlayer();
    IKCDBNode* page = player != nullptr ? player->GetPageNode() : nullptr;
    if (page == nullptr) return true;
    // The bounded value is used for both the scene fade and the zoom, so the two run for the same
    // time.
    const int32_t time = KestBoundPageDuration(ms, "stand zoom time");
    // The old page has to be copied before the deletions below; afterwards its stands, overlap and
    // settings are gone from the page and could not be kept as the previous one.
    if (IKCDBNode* previous = player->GetPrevPageNode()) previous->CopyFrom(page);
    // Read now because "page_setting" is deleted below, and written back after the rebuild. A
    // value other than 0 becomes 1, and a missing one 0.
    IKCDBDataLong* hideValue = page->FindLong("page_setting/window/hide");
    const int32_t hide = hideValue != nullptr && hideValue->Get() != 0 ? 1 : 0;
    // The background and the zoom planes stay; the row's own cells rebuild the rest.
    for (const char* path : {"info", "sequence", "effect/line", "text", "page_setting", "plane/cg", "plane/stand",
                             "plane/overlap"}) {
        // A path can name a subtree or a single value, so both forms are removed. "plane/zoom" and
        // the background are not in the list and so survive.
        page->DeleteNode(path);
        page->DeleteData(path);
    }
    player->BuildPage(page, page);
    // BuildPage can bring back the row's text and effect lines, so they are removed a second time;
    // otherwise the replayed stage could show the text again.
    for (const char* path : {"text", "effect/line"}) {
        page->DeleteNode(path);
        page->DeleteData(path);
    }
    // The settings follow BuildPage so that the rebuild cannot replace them, and come before
    // PlayPage, which plays the finished page.
    page->GetLong("page_setting/window/hide")->Set(hide);
    page->GetLong("page_setting/scene_fade/nonwait")->Set(1);
    page->GetString("page_setting/scene_fade/type")->Set("cross");
    page->GetLong("page_setting/scene_fade/time")->Set(time);
    page->GetLong("plane/zoom/mode")->Set(on ? 10 : 0);
    // The time is written for mode 0 as well, so switching the zoom off also gets the row's
    // duration.
    page->GetLong("plane/zoom/time")->Set(time);
    PlayPage();
    return true;
}

// A mode other than "max" or "route" still writes the variable, so it clears a route decided
// earlier.
bool AvgDirector::DetermineRoute(IKScPlayer* player, const std::string& mode) {
    if (player == nullptr) return true;
    int32_t route = 0;
    if (mode == "max" || mode == "route") {
        // The title character first, then the four heroines; the first with the top score wins.
        int32_t points[5];
        for (int32_t i = 0; i < 5; ++i) points[i] = player->GetVariable(kRoutePoints[i]);
        // Points {8,3,7,7,2} give top 7, and 8 is greater, so the route is 1. Points {5,3,7,7,2}
        // also give top 7; the scan meets it first at index 2 and the route is 3. In a tie such as
        // {7,3,7,7,2} the scan starts at index 0 and gives 1, as it does when all five are 0.
        const int32_t top = std::max({points[1], points[2], points[3], points[4]});
        if (points[0] > top) {
            route = 1;
        } else {
            for (int32_t i = 0; i < 5 && route == 0; ++i) {
                if (points[i] == top) route = i + 1;
            }
        }
    }
    player->SetVariable(kRouteVariable, route);
    return true;
}

// With "%route" 3, labels[2] "c" and the return label "r", taken becomes "gosub c r"; with
// labels[2] empty it becomes "go r". It is set to "none" first, so a call that does nothing does
// not leave the text of the previous jump.
bool AvgDirector::GosubByRoute(IKScPlayer* player, const std::string (&labels)[5], const std::string& returnLabel,
                               std::string* taken) {
    if (taken != nullptr) *taken = "none";
    if (player == nullptr || returnLabel.empty()) return true;
    const int32_t route = player->GetVariable(kRouteVariable);
    // The range is tested before the label is looked at; the order keeps route - 1 within 0 to 4.
    if (route >= 1 && route <= 5 && !labels[route - 1].empty()) {
        if (taken != nullptr) *taken = "gosub " + labels[route - 1] + " " + returnLabel;
        player->Gosub(labels[route - 1].c_str(), returnLabel.c_str());
    } else {
        if (taken != nullptr) *taken = "go " + returnLabel;
        player->Go(returnLabel.c_str());
    }
    return true;
}

// The engine's layers come first and the game's windows are then set as the stage's. The text
// window starts hidden. The members keep their own references, which the getters and
// RemoveDefaultLayers use.
HRESULT AvgDirector::CreateDefaultLayers() {
    KestScDirector::CreateDefaultLayers();
    KestRunFrame();
    avgTextWindow_ = ref_ptr<AVG_TextWindow>(new AVG_TextWindow(this));
    SetTextWindow(avgTextWindow_.get());
    avgTextWindow_->SetVisible(false);
    avgMenuWindow_ = ref_ptr<AVG_MenuWindow>(new AVG_MenuWindow(this));
    SetMenuWindow(avgMenuWindow_.get());
    return 0;
}

// The windows are taken off the stage before the engine removes its layers. The members are not
// released here, so GetAvgTextWindow still answers the hidden window afterwards; it goes when the
// layers are created again or the director is destroyed. The null test covers a call made before
// the layers exist.
HRESULT AvgDirector::RemoveDefaultLayers() {
    if (AVG_TextWindow* window = avgTextWindow_.get()) window->SetVisible(false);
    SetTextWindow(nullptr);
    SetMenuWindow(nullptr);
    KestScDirector::RemoveDefaultLayers();
    return 0;
}
