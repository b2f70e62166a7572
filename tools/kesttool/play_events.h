// The director side of `kesttool scenario play --events`: a director (any class derived from
// KestScDirector) that hands its system requests' answers and its continual effects to a sink
// as event lines of the tools' event grammar (without the leading "<ms> ", which the sink adds):
//
//   request <name> <result>                          a system request's handler answered
//   effect <entry> <command> start|update|restart|end
//                                                    a continual entry against the running ones
//
// The run itself watches posts and the ducking phase (DuckPhase) between frames.
//
//   class Watched : public kesttool::EventDirector<PlayDirector> { ... };
//   director->SetEventSink([&](const std::string& line) { out << now << ' ' << line << '\n'; });
//
// LogChoiceMenu gives a choice menu's line to the run's events.txt, stamped when the menu
// opened and written before what happened while it was open:
//
//   <ms> menu [<id>:<show>:<text>] ... -> <id>|none
//                                       the menu's items (show: 1 offered, 2 shown disabled)
//                                       and the entry decided (none: the run left the menu)
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "core/face_marks.h"
#include "data/cdb.h"
#include "director/kest_sc_director.h"
#include "platform/headless.h"
#include "platform/text.h"
#include "tools/common/recording_director.h"
#include "tools/kesttool/event_log.h"

namespace kesttool {

template <class Base>
class EventDirector : public Base {
public:
    void SetEventSink(std::function<void(const std::string&)> sink) { sink_ = std::move(sink); }
    // The ducking phase of the hot-key job; 0 while the director is stopped.
    int32_t DuckPhase() const { return this->hotKeyJob_.get() != nullptr ? this->hotKeyJob_->GetDuckPhase() : 0; }

    // The entries of the page against the running-effect records before and after: a record
    // that is new starts, one that keeps its effect updates, one whose effect was replaced
    // restarts, and one that is gone ends.
    HRESULT RunContinualEffects(IKCDBNode* page) override {
        std::map<std::string, ref_ptr<KestScEffect>> before;  // held: an ended effect names its command
        for (const auto& [name, record] : this->effects_) before[name] = record.effect;
        const HRESULT result = Base::RunContinualEffects(page);
        for (const auto& [name, record] : this->effects_) {
            auto old = before.find(name);
            const char* kind = old == before.end() ? "start" : old->second.get() == record.effect.get() ? "update" : "restart";
            Effect(name, record.effect.get(), kind);
        }
        for (const auto& [name, effect] : before) {
            if (this->effects_.count(name) == 0) Effect(name, effect.get(), "end");
        }
        return result;
    }

    // Each handler answers through Answered, which writes the outermost one's event ("autoplay"
    // runs "autoplay_begin"'s handler inside its own).
#define KEST_EVENT_REQUEST(Handler)                                                                 \
    KEST_SC_SEQ_RESULT Handler(const char* name, const char* param, IKScPlayer* player) override { \
        ++depth_;                                                                                   \
        KEST_SC_SEQ_RESULT result = KEST_SC_SEQ_FAILED;                                             \
        try {                                                                                       \
            result = Base::Handler(name, param, player);                                            \
        } catch (...) {                                                                             \
            --depth_;                                                                               \
            throw;                                                                                  \
        }                                                                                           \
        return Answered(name, result);                                                              \
    }
    KEST_EVENT_REQUEST(HandleWinHide)
    KEST_EVENT_REQUEST(HandleQuit)
    KEST_EVENT_REQUEST(HandleSkipToMenu)
    KEST_EVENT_REQUEST(HandleAutoPlayBegin)
    KEST_EVENT_REQUEST(HandleAutoPlayEnd)
    KEST_EVENT_REQUEST(HandleAutoPlay)
    KEST_EVENT_REQUEST(HandleHistory)
    KEST_EVENT_REQUEST(HandleMute)
    KEST_EVENT_REQUEST(HandleSaveTest)
    KEST_EVENT_REQUEST(HandleLoadTest)
#undef KEST_EVENT_REQUEST

private:
    KEST_SC_SEQ_RESULT Answered(const char* name, KEST_SC_SEQ_RESULT result) {
        if (--depth_ == 0 && sink_) {
            sink_("request " + kp::SjisToUtf8Lossy(name != nullptr ? name : "") + " " +
                  std::to_string(static_cast<int32_t>(result)));
        }
        return result;
    }
    void Effect(const std::string& name, KestScEffect* effect, const char* kind) {
        if (!sink_) return;
        sink_("effect " + kp::SjisToUtf8Lossy(name) + " " + kp::SjisToUtf8Lossy(effect != nullptr ? effect->GetName() : "") +
              " " + kind);
    }

    std::function<void(const std::string&)> sink_;
    int32_t depth_ = 0;
};

// Plays the menu through run (the director's own RunChoiceMenu) with its line in the log.
template <class Run>
KEST_SC_SEQ_RESULT LogChoiceMenu(EventLog& log, IKCDBNode* menu, Run run) {
    if (!log.IsOpen()) return run();
    const size_t slot = log.Reserve(kp::headless::Now());
    const std::string line = "menu" + KestTextForPerson(KestMenuItemsText(menu)) + " -> ";
    KEST_SC_SEQ_RESULT result = KEST_SC_SEQ_END;
    try {
        result = run();
    } catch (...) {
        log.Fill(slot, {line + "none"});
        throw;
    }
    const std::string id = result == KEST_SC_SEQ_CONTINUE ? KestNodeValueText(menu, "result/id") : std::string();
    log.Fill(slot, {line + (id.empty() ? "none" : id)});
    return result;
}

}  // namespace kesttool
