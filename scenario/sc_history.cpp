// KestScenario's backlog and save point. The backlog is the list of pages shown, newest first,
// that the history screen shows and saves carry. The save point is the state of the play at
// the start of the current numbered script line (page, local variables, call stack, newest
// backlog entries, a picture of the screen): a save writes it, never a state in the middle of
// a line. Also the continual effects that scripts start and stop by name.
#include <cstdio>
#include <string>

#include "core/guids.h"
#include "core/page_text.h"
#include "core/report.h"
#include "core/singleton.h"
#include "render/display.h"
#include "render/draw_target.h"
#include "scenario/sc_cdb_find.h"
#include "scenario/sc_scenario.h"

namespace {

std::string ContinualPath(const char* name) {
    return std::string("effect/continual/") + (name != nullptr ? name : "");
}

}  // namespace

HRESULT KestScenario::SetHistoryLimits(uint32_t backlogLimit, int32_t saveHistoryLimit) {
    backlogLimit_ = backlogLimit;
    savePoint_.historyLimit = saveHistoryLimit;
    return ClearHistory();
}

HRESULT KestScenario::ClearHistory() {
    backlog_.clear();
    savePoint_.history.clear();
    continuation_ = 0;
    return S_OK;
}

HRESULT KestScenario::AddHistoryPage(IKCDBNode* page, bool complete) {
    if (page == nullptr) return S_OK;
    if (!backlog_.empty() && continuation_) {
        IKCDBNode* newest = backlog_.front().get();
        std::string text = KestScStringAt(newest, "text/text");
        const bool wasFull = text.size() >= KEST_PAGE_TEXT_LIMIT;
        newest->CopyFrom(page);
        // Pages without a page break are one entry; together they keep the page bound, as one
        // page does, so that a run of them grows neither the entry nor the history screen's
        // picture of it. The rest is left out, with one system log line when the bound is met.
        if (!wasFull) {
            text += KestScStringAt(page, "text/text");
            if (KestCutPageText(text)) {
                KestSystemLog().Print(FramePosition() + ": the history entry of pages without a page break keeps " +
                                      std::to_string(KEST_PAGE_TEXT_LIMIT) + " bytes; the rest is left out");
            }
        }
        newest->GetString("text/text")->Set(text.c_str());
    } else {
        ref_ptr<IKCDBNode> entry = KestCreateCDBNode();
        if (entry.get() == nullptr) return S_OK;
        entry->CopyFrom(page);
        backlog_.push_front(entry);
    }
    continuation_ = complete ? 0 : 1;
    if (backlogLimit_ != 0) {
        while (backlog_.size() > backlogLimit_) backlog_.pop_back();
    }
    return S_OK;
}

int32_t KestScenario::GetHistoryCount() { return static_cast<int32_t>(backlog_.size()); }

IKCDBNode* KestScenario::GetHistoryPage(int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= backlog_.size()) return nullptr;
    return backlog_[static_cast<size_t>(index)].get();
}

HRESULT KestScenario::ShowHistory() {
    ref_ptr<IKCDBNode> node = KestCreateCDBNode();
    if (node.get() == nullptr) return S_OK;
    const int32_t count = GetHistoryCount();
    node->GetLong("info/max")->Set(count);
    node->GetLong("info/num")->Set(count);
    for (int32_t i = 0; i < count; ++i) {
        char path[32];
        std::snprintf(path, sizeof path, "history/%d", static_cast<int>(i));
        node->CreateNode(path)->CopyFrom(GetHistoryPage(i));
    }
    KestDebugOutputNode(node.get());
    if (IKScDirector* director = director_.get()) director->ShowHistory(node.get(), 0);
    return S_OK;
}

HRESULT KestScenario::UpdateSavePoint() {
    if (!savePointSwitch_) return S_OK;
    savePoint_.page = KestCreateCDBNode();
    if (IKCDBNode* page = pages_.current.get()) savePoint_.page->CopyFrom(page);

    savePoint_.localImage = new KestMemStream();
    if (IKCDBNode* local = local_.get()) local->Save(savePoint_.localImage.get());

    savePoint_.sequence = KestCreateCDBNode();
    int32_t index = 0;
    for (const KestScCallFrame& frame : callStack_) {
        char path[48];
        std::snprintf(path, sizeof path, "%d/lineno", static_cast<int>(index));
        savePoint_.sequence->GetLong(path)->Set(frame.line);
        std::snprintf(path, sizeof path, "%d/label", static_cast<int>(index));
        savePoint_.sequence->GetString(path)->Set(frame.label.key.c_str());
        ++index;
    }

    savePoint_.history.clear();
    for (const ref_ptr<IKCDBNode>& entry : backlog_) {
        if (savePoint_.historyLimit > 0 && savePoint_.history.size() >= static_cast<size_t>(savePoint_.historyLimit))
            break;
        savePoint_.history.push_back(entry);
    }
    // The screen still shows the previous line: the picture is taken at the next chance.
    savePoint_.capturePending = 1;
    return S_OK;
}

HRESULT KestScenario::TakeThumbnail() {
    IKDisplay* display = KestIfSingleton<IKDisplay>::Get(IID_KestDisplayInstance);
    IKDrawTarget* target = display != nullptr ? display->GetDrawTarget() : nullptr;
    IKBg* screen = target != nullptr ? target->GetPicture() : nullptr;
    if (screen == nullptr) return S_OK;
    IKCDBData* setting = settings_.get() != nullptr ? settings_->GetData("savedata/thumbnail") : nullptr;
    if (setting == nullptr || setting->GetType() != KEST_CDB_LONG || static_cast<IKCDBDataLong*>(setting)->Get() == 0)
        return S_OK;
    if (IKBg* picture = savePoint_.thumbnail.get()) {
        picture->Blt(screen, 0, 0, 255, nullptr, nullptr, nullptr, 0);
        return S_OK;
    }
    ref_ptr<IKBg> picture = KestCreateBg();
    if (picture.get() == nullptr) return S_OK;
    picture->CopyFrom(screen);
    savePoint_.thumbnail = picture;
    return S_OK;
}

HRESULT KestScenario::CaptureThumbnail(void*) {
    TakeThumbnail();
    savePoint_.capturePending = 0;
    return S_OK;
}

HRESULT KestScenario::SetContinualEffect(const char* name, IKCDBNode* effect) {
    IKCDBNode* page = pages_.current.get();
    if (page == nullptr) return S_OK;
    const std::string path = ContinualPath(name);
    if (page->FindNode(path.c_str()) != nullptr) RemoveContinualEffect(name);
    IKCDBNode* entry = page->CreateNode(path.c_str());
    if (entry != nullptr && effect != nullptr) entry->CopyFrom(effect);
    return S_OK;
}

HRESULT KestScenario::RemoveContinualEffect(const char* name) {
    IKCDBNode* page = pages_.current.get();
    const std::string path = ContinualPath(name);
    if (page != nullptr && page->FindNode(path.c_str()) != nullptr) page->DeleteNode(path.c_str());
    return S_OK;
}

HRESULT KestScenario::MarkContinualEffect(const char* name) {
    IKCDBNode* page = pages_.current.get();
    const std::string path = ContinualPath(name);
    IKCDBNode* entry = page != nullptr ? page->FindNode(path.c_str()) : nullptr;
    if (entry != nullptr) entry->GetLong("sys/continual")->Set(1);
    return S_OK;
}
