// The history screen and its voice queue (see history_mode.h); AvgDirector::ShowHistory, which
// runs them, is in history_show.cpp.
#include "game/history_mode.h"

#include <algorithm>
#include <initializer_list>
#include <cstdio>
#include <string>
#include <utility>

#include "core/guids.h"
#include "core/input.h"
#include "core/singleton.h"
#include "game/avg_director.h"
#include "game/ui_events.h"
#include "platform/text.h"
#include "scenario/sc_player.h"
#include "scenario/sc_settings.h"

namespace {

void Event(const std::string& line) { AvgHistoryEvent(line); }

// A missing node, a missing value and a null string all come back as "", so callers can test
// empty() or pass c_str() on without a null check.
std::string Text(IKCDBNode* node, const char* path) {
    IKCDBDataString* value = node != nullptr ? node->FindString(path) : nullptr;
    return value != nullptr && value->Get() != nullptr ? value->Get() : "";
}

// A value that is absent reads as 0, the same as a stored 0.
int32_t Long(IKCDBNode* node, const char* path) {
    IKCDBDataLong* value = node != nullptr ? node->FindLong(path) : nullptr;
    return value != nullptr ? value->Get() : 0;
}

IKInput* Input() { return KestIfSingleton<IKInput>::Get(IID_KestInputInstance); }

// The engine's cursor keys and the player's paging actions (Page Up / Page Down and the wheel).
constexpr uint32_t kUp = 4096, kDown = 4097, kLeft = 4098, kRight = 4099;
constexpr uint32_t kActionOlder = 0x10000015, kActionNewer = 0x10000016, kActionClose = 0x10000020;
// A key held longer than this pages two entries per repeat.
constexpr int32_t kFastHoldMs = 1000;

// The step of the first of the keys that is pressed or repeating in this frame; 0 for none.
int32_t StepOf(IKInput* input, std::initializer_list<uint32_t> keys) {
    // Without an input object no key counts as pressed, so paging is then left to the history bar.
    if (input == nullptr) return 0;
    for (const uint32_t key : keys) {
        // The first key in list order with this bit set decides alone; the hold times of later
        // keys are not looked at. The limit is exclusive: 1000 ms still steps by 1, 1001 ms by 2.
        if ((input->GetState(key) & 0x10) != 0) return input->GetHoldTime(key) > kFastHoldMs ? 2 : 1;
    }
    return 0;
}

}  // namespace

void AvgHistoryEvent(const std::string& line) { AvgReportUiEvent("history " + line); }

// "a||b" gives "a", "" and "b"; "a|" gives "a" and "". A null pointer is treated like "".
std::vector<std::string> AvgSplitHistoryVoices(const char* voices) {
    const std::string text = voices != nullptr ? voices : "";
    // Starting with one empty piece keeps back() valid from the first character on and makes an
    // empty text yield one piece.
    std::vector<std::string> pieces(1);
    for (size_t i = 0; i < text.size();) {
        const size_t n = kp::SjisCharLen(text, i);
        if (n == 1 && text[i] == '|') {
            pieces.emplace_back();
        } else {
            pieces.back().append(text, i, n);
        }
        // Moving by the whole character keeps i on a character start, which the separator test
        // above relies on.
        i += n;
    }
    return pieces;
}

// --- HistoryVoiceJob ---

HistoryVoiceJob::HistoryVoiceJob(IKScPlayer* player) : voiceMng_(new KestScVoiceMng(player)) {}

HistoryVoiceJob::~HistoryVoiceJob() = default;

// Only fills the queue; OnFrame starts the first piece. Old requests are dropped, so a repeated
// call restarts the voices instead of appending to them.
void HistoryVoiceJob::QueueVoices(const char* voices, const char* trueName, int32_t volume) {
    queue_.clear();
    StopVoice();
    for (std::string& piece : AvgSplitHistoryVoices(voices)) {
        queue_.push_back(HistoryVoiceRequest{std::move(piece), trueName != nullptr ? trueName : "", volume});
    }
}

void HistoryVoiceJob::StopVoice() { voiceMng_->Stop(0); }

void HistoryVoiceJob::OnFrame() {
    if (queue_.empty() || voiceMng_->IsPlaying()) return;
    // Taken as a copy because pop_front destroys the queued element, while its strings are still
    // needed below.
    const HistoryVoiceRequest request = queue_.front();
    queue_.pop_front();
    // An empty piece or a file that does not open loads nothing: the next piece follows in
    // the next frame.
    voiceMng_->Load(request.voice.c_str(), request.trueName.c_str(), request.volume);
    voiceMng_->Play();
    // The event is sent only when the manager holds a voice after loading, so skipped pieces leave
    // no line.
    if (!voiceMng_->GetVoices().empty()) Event("voice " + kp::SjisToUtf8Lossy(request.voice));
}

// Stops the sound only; pieces still waiting stay in queue_.
void HistoryVoiceJob::OnDetach() { StopVoice(); }

// --- HistoyScreenJob ---

HistoyScreenJob::HistoyScreenJob(IKScPlayer* player, IKCDBNode* history, AvgDirector* director)
    : player_(player), history_(history) {
    count_ = std::max(Long(history, "info/num"), 0);
    // No entries give -1, one gives 0, and two or more give 1.
    index_ = std::min(count_ - 1, 1);
    if (IKCDBDataLong* value = LocalLong("/system/history/enable/voice")) value->Set(0);
    if (IKCDBDataLong* value = LocalLong("/system/history/enable/next")) value->Set(0);
    if (IKCDBDataLong* value = LocalLong("/system/history/enable/prev")) value->Set(1);
    voiceJob_ = ref_ptr<HistoryVoiceJob>(new HistoryVoiceJob(player));
    textWindow_ = ref_ptr<AVG_TextWindow>(new AVG_TextWindow(director));
    textWindow_->SetWaitCursor(false);
    AddChild(textWindow_.get(), 10);
    Event("open " + std::to_string(count_) + " at " + std::to_string(index_));
    // Must come after the voice job and the text window exist: ShowEntry writes to the window and
    // may queue voices.
    ShowEntry(index_);
}

HistoyScreenJob::~HistoyScreenJob() = default;

IKCDBDataLong* HistoyScreenJob::LocalLong(const char* path) {
    IKCDBNode* local = player_ != nullptr ? player_->GetLocalNode() : nullptr;
    return local != nullptr ? local->GetLong(path) : nullptr;
}

IKCDBNode* HistoyScreenJob::GetCurrentPage() {
    if (history_.get() == nullptr || index_ < 0 || index_ >= count_) return nullptr;
    char path[32];
    std::snprintf(path, sizeof path, "history/%d", static_cast<int>(index_));
    return history_->FindNode(path);
}

// Leaves index_ alone. When the entry is not found, the window keeps its previous text and no
// event is sent.
void HistoyScreenJob::ShowEntry(int32_t index) {
    if (history_.get() == nullptr || index < 0 || index >= count_) return;
    char path[32];
    std::snprintf(path, sizeof path, "history/%d", static_cast<int>(index));
    IKCDBNode* entry = history_->FindNode(path);
    if (entry == nullptr) return;
    textWindow_->ClearText();
    textWindow_->SetName(Text(entry, "text/name").c_str(), Text(entry, "text/true_name").c_str());
    textWindow_->SetText(Text(entry, "text/text").c_str());
    const bool voiced = !Text(entry, "text/voice").empty();
    IKCDBNode* global = player_ != nullptr ? player_->GetGlobalNode() : nullptr;
    if (KestScSettingWord(global, "config/history/voice_auto_replay") == "enable" && voiced) QueueEntryVoices(entry);
    // Set from the entry alone, whatever the auto replay setting says, so the bar can offer the
    // voice for playing by hand.
    if (IKCDBDataLong* value = LocalLong("/system/history/enable/voice")) value->Set(voiced ? 1 : 0);
    Event("show " + std::to_string(index) + " line " + std::to_string(Long(entry, "exec_ptr/lineno")));
}

void HistoyScreenJob::QueueEntryVoices(IKCDBNode* entry) {
    voiceJob_->StopVoice();
    voiceJob_->QueueVoices(Text(entry, "text/voice").c_str(), Text(entry, "text/true_name").c_str(),
                           Long(entry, "page_setting/voice_setting/volume"));
}

// Voices queued by the constructor wait until this child job gets its frames, since only its
// OnFrame starts them.
void HistoyScreenJob::OnAttachedToRoot() { AddChild(voiceJob_.get(), 0); }

void HistoyScreenJob::OnDetach() {
    if (voiceJob_->HasParent()) voiceJob_->RemoveFromParent();
}

// Moves add up in order: newer keys, older keys, then the bar. With 5 entries at index 2, Down and
// Up together go 2, 1, 2, and OnFrame sees no change.
void HistoyScreenJob::ReadMoves() {
    IKInput* input = Input();
    // Both directions count in one frame; an empty history (index -1) never moves.
    if (const int32_t step = StepOf(input, {kDown, kRight, kActionNewer}); step != 0 && index_ > 0) {
        index_ = std::max(index_ - step, 0);
    }
    if (const int32_t step = StepOf(input, {kUp, kLeft, kActionOlder}); step != 0 && index_ < count_ - 1) {
        // A fast step stops at the oldest entry: from index 3 of 5, a step of 2 gives 4.
        index_ = std::min(index_ + step, count_ - 1);
    }
    IKCDBDataLong* prev = input_->GetLong("prev");
    if (prev->Get() == 1) {
        // With an empty history this stays at -1, because the upper limit is then -1 too.
        index_ = std::min(index_ + 1, count_ - 1);
        prev->Set(0);
    }
    IKCDBDataLong* next = input_->GetLong("next");
    if (next->Get() == 1) {
        if (index_ > 0) index_ = index_ - 1;
        // The press is taken even when the newest entry is already shown, so it cannot act in a
        // later frame.
        next->Set(0);
    }
}

void HistoyScreenJob::OnFrame() {
    // The input node is fetched once and kept. While there is no local node the whole frame is
    // skipped, closing included, and the next frame tries again.
    if (input_.get() == nullptr) {
        IKCDBNode* local = player_ != nullptr ? player_->GetLocalNode() : nullptr;
        if (local == nullptr) return;
        input_ = ref_ptr<IKCDBNode>(local->CreateNode("/system/history/input"));
        if (input_.get() == nullptr) return;
    }
    const int32_t old = index_;
    ReadMoves();
    // Compared after all moves, so several moves in one frame show only the final entry.
    if (index_ != old) {
        if (IKCDBDataLong* value = LocalLong("/system/history/enable/next")) value->Set(index_ != 0 ? 1 : 0);
        // Older entries remain until the last index: with 5 entries, index 4 gives 4 + 1 = 5 and
        // turns the button off.
        if (IKCDBDataLong* value = LocalLong("/system/history/enable/prev")) value->Set(index_ + 1 != count_ ? 1 : 0);
        ShowEntry(index_);
    }
    IKInput* input = Input();
    IKCDBDataLong* stop = input_->GetLong("stop");
    if ((input != nullptr && (input->GetState(kActionClose) & 1) != 0) || stop->Get() == 1) {
        stop->Set(0);
        // Only raises the flag that IsEnded reports; the rest of this frame still runs and the job
        // does not remove itself.
        end_ = true;
    }
    IKCDBDataLong* play = input_->GetLong("play");
    if (play->Get() == 1) {
        play->Set(0);
        // Uses the index after this frame's moves. If ShowEntry has just queued the same voices,
        // they are replaced, not played twice.
        if (IKCDBNode* entry = GetCurrentPage()) QueueEntryVoices(entry);
    }
}
