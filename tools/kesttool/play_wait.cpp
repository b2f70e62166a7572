// Where a headless play run waits: the topmost screen that takes input and the script row the
// player stands on (see play_wait.h).
#include "tools/kesttool/play_wait.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/face_marks.h"
#include "data/mem_stream.h"
#include "director/kest_sc_director.h"
#include "game/run_activity.h"
#include "platform/headless.h"
#include "platform/random.h"
#include "platform/text.h"
#include "scenario/sc_scenario.h"
#include "scenario/sc_word_list.h"
#include "sprite/sc_text_marks.h"
#include "tools/common/recording_director.h"
#include "tools/kesttool/command.h"

namespace kesttool {

namespace {

std::string Screen(KestScDirector* director) {
    if (const char* modal = AvgTopScreen()) return modal;
    if (director == nullptr) return "stage";
    if (KestScMenuWindow* menu = director->GetMenuWindow(); menu != nullptr && menu->GetParent() != nullptr) return "choice menu";
    if (KestScTextWindow* text = director->GetTextWindow(); text != nullptr && text->IsWaitCursor()) return "page";
    return "stage";
}

std::string Position(IKScPlayer* player) {
    auto* scenario = dynamic_cast<KestScenario*>(player);
    const KestScCallFrame* frame = scenario != nullptr ? scenario->GetCurrentFrame() : nullptr;
    if (frame == nullptr || frame->row < 0) return "no script row";
    // Rows sent from memory (the developer channel) have no file: they are named as the
    // player's own reports name them.
    const std::string file = frame->file != nullptr ? KestTextForPerson(frame->file->name) : "memory";
    return file + "(" + std::to_string(frame->row) + ")";
}

}  // namespace

bool IdleLimitReached(uint32_t now, uint32_t& last, AvgRunActivity& activity) {
    if (activity.Sample() != nullptr) last = now;
    return kp::ScriptIdleReached(now, last);
}

namespace {

// The image of the node (its variables and the other values the rows can read), or nothing for
// none.
void AppendNodeImage(std::string& key, IKCDBNode* node) {
    if (node == nullptr) return;
    ref_ptr<KestMemStream> image(new KestMemStream());
    node->Save(image.get());
    const size_t start = key.size();
    key.resize(start + image->GetSize());
    image->Seek(0);
    if (image->GetSize() > 0) image->Read(key.data() + start, static_cast<uint32_t>(image->GetSize()));
}

}  // namespace

uint32_t PageLoopWatch::Repeats(KestScenario* player, uint32_t number) {
    // The clicks of a wait that holds are no input here: they come the same in every round, and
    // the wait's line stays a line left until the wait ends.
    const size_t left = kp::headless::ScriptLinesLeft();
    if (left != linesLeft_) seen_.clear();
    linesLeft_ = left;
    if (player == nullptr) return 0;
    // What decides the rows to come: where each frame of the call stack stands, what the play's
    // own data and the global data hold (their variables, and the values the rows can read into
    // one) and the state of the script's random generator (a loop that draws until a number
    // comes is no loop); the rows' conditions read nothing else without input.
    std::string key = std::to_string(kp::ScriptRandomState()) + "\n";
    for (const KestScCallFrame& frame : player->GetCallStack()) {
        key += frame.file != nullptr ? frame.file->name : std::string("memory");
        key += "(" + std::to_string(frame.row) + ")";
    }
    key += '\n';
    AppendNodeImage(key, player->GetLocalNode());
    key += '\n';
    AppendNodeImage(key, player->GetGlobalNode());
    // The tables too: `$fcdb_set_table` keeps a number there that a later row may read back.
    key += '\n';
    AppendNodeImage(key, player->GetTableNode());
    const auto [at, added] = seen_.emplace(std::hash<std::string>()(key), number);
    return added ? 0 : at->second;
}

bool PageLoopWatch::Stale(KestScenario* player) {
    const size_t left = kp::headless::ScriptLinesLeft();
    if (left != staleLinesLeft_) staleCount_ = 0;
    staleLinesLeft_ = left;
    const KestScCallFrame* frame = player != nullptr ? player->GetCurrentFrame() : nullptr;
    if (frame == nullptr) return false;
    std::string row = frame->file != nullptr ? frame->file->name : std::string("memory");
    row += "(" + std::to_string(frame->row) + ")";
    if (rows_.insert(std::move(row)).second) {
        staleCount_ = 0;
        return false;
    }
    return ++staleCount_ > staleLimit_;
}

uint32_t PageLoopWatch::StaleRowLimit() {
    const char* env = std::getenv("KEST_TOOL_LOOP_LIMIT");
    uint32_t limit = 0;
    if (env == nullptr || !ParseU32(env, limit) || limit == 0) return kStaleRowLimit;
    return std::min(limit, kStaleRowLimit);
}

std::string StaleRowsText() {
    return "after " + std::to_string(PageLoopWatch::StaleRowLimit()) + " pages and menus that showed no new row";
}

std::string EndedLine(IKScPlayer* player, uint32_t pages) {
    const std::string after = "after " + std::to_string(pages) + " pages";
    // The command row's word and parameters stay in the page until the next page: after the
    // run they are the last row's, the `$exit` that emptied the call stack when it ended there.
    // A `$exit` refused for its parameters ends nothing (the run went on past it, or ran off
    // the end of its file).
    IKCDBNode* page = player != nullptr ? player->GetPageNode() : nullptr;
    const std::string word = KestNodeValueText(page, "sequence/command");
    if (page == nullptr || KestScLowerWord(word) != "$exit") return "ended " + after;
    IKCDBData* data = page->GetData("sequence/param");
    auto* params = data != nullptr && data->GetType() == KEST_CDB_STRINGARRAY ? static_cast<IKCDBDataStringArray*>(data) : nullptr;
    const int32_t count = params != nullptr ? params->GetCount() : 0;
    if (count > 1) return "ended " + after;
    const char* code = count == 1 ? params->GetAt(0) : nullptr;
    std::string at = word;
    if (code != nullptr && *code != '\0') at += std::string(" ") + code;
    return "ended at " + KestTextForPerson(at) + " " + after;
}

std::string ShownText(const std::string& cp932, IKScPlayer* player) {
    std::string shown;
    const std::string open = kp::Lit("《"), close = kp::Lit("》");
    KestScExpandMarks(
        [&](const char* text, const char* ruby) {
            shown += text;
            if (ruby != nullptr) shown += open + ruby + close;
        },
        cp932.c_str(), player != nullptr ? player->GetLocalNode() : nullptr);
    // One page, one line: a line feed of the text stays visible without breaking it.
    std::string line;
    for (size_t i = 0; i < shown.size(); i += kp::SjisCharLen(shown, i)) {
        if (shown[i] == '\n') line += "\\n";
        else line.append(shown, i, kp::SjisCharLen(shown, i));
    }
    return KestTextForPerson(line);
}


std::string ScriptRow(IKScPlayer* player) { return Position(player); }

std::string WaitPlace(IKScPlayer* player, KestScDirector* director) {
    return Screen(director) + " in " + Position(player);
}

void PrintUtf8(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::string PagePosition(IKCDBNode* page) {
    return KestTextForPerson(KestNodeValueText(page, "exec_ptr/label") + ":" + KestNodeValueText(page, "exec_ptr/lineno"));
}

std::string NumberedPng(const char* prefix, uint32_t n, int digits) {
    std::string number = std::to_string(n);
    if (number.size() < static_cast<size_t>(digits)) number.insert(0, static_cast<size_t>(digits) - number.size(), '0');
    return prefix + number + ".png";
}

}  // namespace kesttool
