// How a run of the scenario tools ends: the loop rules, the page bound, the player's bounds and
// the end lines (see run_end.h).
#include "tools/kesttool/run_end.h"

#include <algorithm>
#include <cstdlib>

#include "core/face_marks.h"
#include "data/mem_stream.h"
#include "platform/echo_text.h"
#include "platform/headless.h"
#include "platform/random.h"
#include "scenario/sc_save_log.h"
#include "scenario/sc_scenario.h"
#include "scenario/sc_word_list.h"
#include "tools/common/recording_director.h"
#include "tools/kesttool/command.h"
#include "tools/kesttool/play_wait.h"
#include "tools/kesttool/preview.h"
#include "tools/kesttool/scenario_trace.h"

namespace kesttool {

namespace {

// The image of the node (its variables and the other values the rows can read), or nothing for
// none.
std::string NodeImage(IKCDBNode* node) {
    std::string image;
    if (node == nullptr) return image;
    ref_ptr<KestMemStream> stream(new KestMemStream());
    node->Save(stream.get());
    image.resize(stream->GetSize());
    stream->Seek(0);
    if (!image.empty()) stream->Read(image.data(), static_cast<uint32_t>(image.size()));
    return image;
}

}  // namespace

uint32_t PageLoopWatch::Repeats(KestScenario* player, uint32_t number) {
    // The clicks of a wait that holds are no input here: they come the same in every round, and
    // the wait's line stays a line left until the wait ends.
    const size_t left = kp::headless::ScriptLinesLeft();
    if (left != linesLeft_) seen_.Clear();
    linesLeft_ = left;
    if (player == nullptr) return 0;
    // What decides the rows to come: where each frame of the call stack stands, what the play's
    // own data and the global data hold (their variables, and the values the rows can read into
    // one), the tables (`$fcdb_set_table` keeps a number there that a later row may read back)
    // and the state of the script's random generator (a loop that draws until a number comes
    // is no loop); the rows' conditions read nothing else without input.
    std::string stack = std::to_string(kp::ScriptRandomState()) + "\n";
    for (const KestScCallFrame& frame : player->GetCallStack()) {
        stack += frame.file != nullptr ? frame.file->name : std::string("memory");
        stack += "(" + std::to_string(frame.row) + ")";
    }
    std::vector<std::string> parts;
    parts.reserve(4);
    parts.push_back(std::move(stack));
    for (IKCDBNode* node : {player->GetLocalNode(), player->GetGlobalNode(), player->GetTableNode()}) {
        parts.push_back(NodeImage(node));
    }
    return seen_.Find(std::move(parts), number);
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
    return EnvBound("KEST_TOOL_LOOP_LIMIT", kStaleRowLimit, static_cast<uint32_t>(kRunPageLimit));
}

std::string PageLoopWatch::StaleRowsText() const {
    const uint32_t limit = staleLimit_;
    std::string text = "after " + std::to_string(limit) + " pages and menus that showed no new row";
    // A loop that counts its rounds leaves them in the end: the line says how to let it.
    if (limit < static_cast<uint32_t>(kRunPageLimit)) {
        text += "; a story that counts its rounds may still end: give it longer with KEST_TOOL_LOOP_LIMIT=<n> (at most " +
                std::to_string(kRunPageLimit) + ")";
    }
    return text;
}

std::string EndedLine(IKScPlayer* player, uint32_t pages) {
    const std::string after = "after " + std::to_string(pages) + " pages";
    // The story's outermost label ran out (the player keeps where and why): the row is named
    // as the check names it, with the words of its finding for an empty %line% cell.
    auto* scenario = dynamic_cast<KestScenario*>(player);
    if (scenario != nullptr && !scenario->GetLabelEnd().where.empty()) {
        const KestScenario::LabelEnd& end = scenario->GetLabelEnd();
        const char* why = end.kind == KestScenario::LabelEnd::kEmptyLine   ? "the %line% cell is empty, which ends the label"
                          : end.kind == KestScenario::LabelEnd::kNextLabel ? "the next label begins, which ends the label"
                                                                            : "the file ends after this row";
        return "ended " + after + " at " + KestTextForPerson(end.where) + ": " + why;
    }
    // The command row's word and parameters stay in the page until the next page: after the
    // run they are the last row's, the `$exit` that emptied the call stack when it ended there.
    IKCDBNode* page = player != nullptr ? player->GetPageNode() : nullptr;
    const std::string word = KestNodeValueText(page, "sequence/command");
    if (page == nullptr || KestScLowerWord(word) != "$exit") return "ended " + after;
    IKCDBData* data = page->GetData("sequence/param");
    auto* params = data != nullptr && data->GetType() == KEST_CDB_STRINGARRAY ? static_cast<IKCDBDataStringArray*>(data) : nullptr;
    const int32_t count = params != nullptr ? params->GetCount() : 0;
    if (count > 1) return "ended " + after;  // a `$exit` refused for its parameters ends nothing
    const char* code = count == 1 ? params->GetAt(0) : nullptr;
    std::string at = word;
    if (code != nullptr && *code != '\0') at += std::string(" ") + code;
    return "ended at " + KestTextForPerson(at) + " " + after;
}

RunEnd::RunEnd(Kind kind) : kind_(kind), pageLimit_(RunPageLimit()) {}

bool RunEnd::PageStops(KestScenario* player, const std::string& page, uint32_t number) {
    const uint32_t now = kind_ == kPlay ? kp::headless::Now() : 0;
    // A page that repeats an earlier one with nothing between to change the way is not played:
    // a story that loops back on --auto would go on for ever.
    if (kind_ == kPlay) {
        if (const uint32_t first = loops_.Repeats(player, number)) {
            const uint32_t shown = first < shownAs_.size() && shownAs_[first] != 0 ? shownAs_[first] : first;
            loopStop_ = page + " repeats page " + std::to_string(shown);
            loopWhy_ = " with the same state and no input between";
            loopStopAt_ = now;
            return true;
        }
    }
    if (loops_.Stale(player)) {
        loopStop_ = page + " " + loops_.StaleRowsText();
        loopStopAt_ = now;
        return true;
    }
    // A page past the bound is not played either: a story that goes on and on without
    // repeating itself ends there.
    if (kind_ == kPlay && number > static_cast<uint32_t>(pageLimit_)) {
        pageBound_ = true;
        return true;
    }
    return false;
}

void RunEnd::PageShown(uint32_t number, uint32_t shown) {
    if (number == shown && number >= shownAs_.size()) return;
    if (number >= shownAs_.size()) shownAs_.resize(static_cast<size_t>(number) + 1, 0);
    shownAs_[number] = shown;
}

bool RunEnd::MenuStops(KestScenario* player, bool answered) {
    // The menus that the list answers are input: the rows after them are its doing.
    if (answered) loops_.Answered();
    if (!loops_.Stale(player)) return false;
    loopStop_ = "the choice menu in " + ScriptRow(player) + " " + loops_.StaleRowsText();
    loopStopAt_ = kind_ == kPlay ? kp::headless::Now() : 0;
    return true;
}

void RunEnd::Loaded(uint32_t at) {
    loops_.Input();
    PrintUtf8("loaded a save at " + std::to_string(at) + " ms");
}

void RunEnd::LoadFailed() {
    loadFailed_ = true;
    loadFailedAt_ = kp::headless::Now();
}

namespace {

std::string LoadFailedText(uint32_t at) { return "stopped at " + std::to_string(at) + " ms: the save loaded could not be read"; }

}  // namespace

void RunEnd::PrintEnd(IKScPlayer* player, uint32_t pages, bool cutShort) {
    // The bounds that stopped the play itself (a macro's run that met one ended alone).
    stops_.clear();
    if (auto* scenario = dynamic_cast<KestScenario*>(player)) {
        for (const std::string& report : {scenario->GetSpinReport(), scenario->GetDepthReport(), scenario->GetMenuStopReport()}) {
            if (!report.empty()) stops_.push_back(KestTextForPerson(report));
        }
    }
    if (!loopStop_.empty()) {
        PrintUtf8(kind_ == kPlay ? "stopped in a loop at " + std::to_string(loopStopAt_) + " ms: " + loopStop_
                                 : "stopped in a loop at " + loopStop_);
    } else if (pageBound_) {
        PrintUtf8("stopped after " + std::to_string(pageLimit_) + " pages");
    } else if (loadFailed_) {
        PrintUtf8(LoadFailedText(loadFailedAt_));
    } else if (stops_.empty() && !cutShort) {
        // The story left by the player is no end of it: "ended" is the story running off its end.
        PrintUtf8(returned_ ? "returned to the title at " + std::to_string(returnedAt_) + " ms after " + std::to_string(pages) +
                                  " pages"
                            : EndedLine(player, pages));
    }
    for (const std::string& stop : stops_) PrintUtf8("stopped at " + stop);
}

int RunEnd::FailEnd() const {
    int status = 0;
    if (!loopStop_.empty()) {
        status = Fail(kind_ == kPlay ? "the run stopped in a loop: " + loopStop_ + loopWhy_
                                     : "the run stopped in a loop at " + loopStop_);
    } else if (pageBound_) {
        status = Fail("the run stopped after " + std::to_string(pageLimit_) + " pages");
    } else if (loadFailed_) {
        status = Fail("the run " + LoadFailedText(loadFailedAt_));
    }
    for (const std::string& stop : stops_) status = Fail("the run stopped at " + stop);
    return status;
}

bool RunEnd::IdleStops(uint32_t& lastActivity, AvgRunActivity& activity, IKScPlayer* player, KestScDirector* director) {
    if (waiting_ || closed_ || !IdleLimitReached(kp::headless::Now(), lastActivity, activity)) return false;
    waiting_ = true;
    waitedAt_ = WaitPlace(player, director);
    return true;
}

void RunEnd::QuitAsked() {
    if (waiting_ || closed_) return;
    closed_ = true;
    closedAt_ = kp::headless::Now();
}

int RunEnd::PrintQuit() const {
    PrintUtf8(waiting_ ? "stopped waiting at " + waitedAt_ : "closed at " + std::to_string(closedAt_) + " ms");
    // On --auto nothing but the story's end is the run's end: a wait that never ended (the idle
    // rule) or a close that no input script gave stopped it short.
    if (!auto_) return 0;
    if (waiting_) return Fail("the run stopped waiting at " + waitedAt_);
    if (!scripted_) return Fail("the run stopped: closed at " + std::to_string(closedAt_) + " ms before the story's end");
    return 0;
}

int LostWriteEnd(int status) {
    const KestScLostWrites& lost = KestScLostWriteRecord();
    if (!KeepsSaves() || lost.count == 0) return status;
    const std::string first = KestTextForPerson(kp::LogLineText(lost.first));
    Fail(lost.count == 1 ? "a write into the game folder failed: " + first
                         : std::to_string(lost.count) + " writes into the game folder failed, the first: " + first);
    return kStatusFailed;
}

}  // namespace kesttool
