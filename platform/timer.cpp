// Events, waits, timer deadlines and the millisecond clock.
#include <algorithm>
#include <vector>
#include "platform/internal.h"
#include "platform/timer.h"

namespace kp {
using namespace detail;

namespace {
// Keeps events and timers as deadlines on the backend's millisecond clock. FireDueTimers turns due
// deadlines into signalled events or posted WM_TIMER messages, and NextDeadline tells a wait how
// long it may rest. MsgWaitForMultipleObjects takes in input, checks its events, then the message
// queue, then the timeout, and pumps the backend no further than the nearest deadline before it
// looks again. The shared state is one static Timers object without a lock, so these calls belong
// on one thread.
struct OneShot {
    uint32_t id;
    uint32_t deadline;
    HANDLE event;
};
struct WindowTimer {
    HWND hwnd;
    uint32_t id;
    uint32_t period;
    // Absolute clock value of the next firing, not a remaining time; it wraps with the clock.
    uint32_t next;
};
struct Timers {
    std::vector<OneShot> oneShots;
    std::vector<WindowTimer> windowTimers;
    uint32_t nextId = 1;
    std::vector<std::unique_ptr<KpEventObject>> events;  // kept: stale handles stay safe
};
Timers& T() {
    static Timers timers;
    return timers;
}
// True when `deadline` is at or before `now` (32-bit wrapping clock).
bool Due(uint32_t deadline, uint32_t now) { return static_cast<int32_t>(deadline - now) <= 0; }
// The handle must be null or come from CreateEvent, because alive is read through it. A closed one
// can still be read, since its object stays in Timers::events.
KpEventObject* LiveEvent(HANDLE h) { return h && h->alive ? h : nullptr; }
}  // namespace

namespace detail {

void FireDueTimers() {
    Timers& t = T();
    const uint32_t now = GetBackend().Now();
    for (size_t i = 0; i < t.oneShots.size();) {
        if (Due(t.oneShots[i].deadline, now)) {
            if (KpEventObject* e = LiveEvent(t.oneShots[i].event)) e->signalled = true;
            // The index stays put after an erase, because the next timer has moved into this slot.
            t.oneShots.erase(t.oneShots.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    for (WindowTimer& w : t.windowTimers) {
        if (!Due(w.next, now)) continue;
        // One WM_TIMER waits at a time; missed periods are not made up.
        if (!TimerMessagePending(w.hwnd, w.id)) Post(w.hwnd, WM_TIMER, w.id, 0);
        // Counting from the old deadline rather than from now keeps the rhythm: with period 50 and
        // next 100, firing at 110 sets 150. If that is also past, say at 260, the rhythm restarts
        // from now, at 310.
        w.next += w.period;
        if (Due(w.next, now)) w.next = now + w.period;
    }
}

bool NextDeadline(uint32_t& msFromNow) {
    Timers& t = T();
    const uint32_t now = GetBackend().Now();
    bool any = false;
    uint32_t best = 0;
    auto consider = [&](uint32_t deadline) {
        // An overdue deadline counts as 0; the plain unsigned difference would wrap to a huge
        // wait.
        uint32_t d = Due(deadline, now) ? 0 : deadline - now;
        if (!any || d < best) best = d;
        any = true;
    };
    for (const OneShot& o : t.oneShots) consider(o.deadline);
    for (const WindowTimer& w : t.windowTimers) consider(w.next);
    uint32_t script = 0;
    // The script's answer is relative to now, so it is made absolute to pass through the same
    // comparison.
    if (ScriptNextDeadline(now, script)) consider(now + script);
    msFromNow = best;
    return any;
}

void DropWindowTimers(HWND hwnd) {
    auto& v = T().windowTimers;
    v.erase(std::remove_if(v.begin(), v.end(), [hwnd](const WindowTimer& w) { return w.hwnd == hwnd; }), v.end());
}

}  // namespace detail

uint32_t GetTime() { return GetBackend().Now(); }

void Sleep(uint32_t ms) { GetBackend().Sleep(ms); }

HANDLE CreateEvent(bool manualReset, bool initiallySignalled) {
    auto e = std::make_unique<KpEventObject>();
    e->manualReset = manualReset;
    e->signalled = initiallySignalled;
    HANDLE h = e.get();
    // The list owns the object and the handle only borrows it; growth of the vector moves the
    // owning pointers, not the events.
    T().events.push_back(std::move(e));
    return h;
}

BOOL SetEvent(HANDLE event) {
    KpEventObject* e = LiveEvent(event);
    if (!e) return 0;
    e->signalled = true;
    return 1;
}

BOOL ResetEvent(HANDLE event) {
    KpEventObject* e = LiveEvent(event);
    if (!e) return 0;
    e->signalled = false;
    return 1;
}

BOOL CloseHandle(HANDLE event) {
    KpEventObject* e = LiveEvent(event);
    if (!e) return 0;
    e->alive = false;
    // One-shots aimed at the event go too, so their ids are unknown to timeKillEvent afterwards.
    auto& v = T().oneShots;
    v.erase(std::remove_if(v.begin(), v.end(), [event](const OneShot& o) { return o.event == event; }), v.end());
    return 1;
}

uint32_t MsgWaitForMultipleObjects(uint32_t count, const HANDLE* events, BOOL waitAll, uint32_t timeoutMs,
                                   uint32_t wakeMask) {
    // A count of 0 with null events is allowed: it waits for messages or the timeout alone.
    if (waitAll || (count && !events)) return WAIT_FAILED;
    for (uint32_t i = 0; i < count; ++i) {
        if (!LiveEvent(events[i])) return WAIT_FAILED;
    }
    Backend& backend = GetBackend();
    const uint32_t start = backend.Now();
    for (;;) {
        // Input and events are looked at before the timeout, so a timeout of 0 works as a poll
        // that can still succeed.
        TakeInput();
        for (uint32_t i = 0; i < count; ++i) {
            if (events[i]->signalled) {
                // Only the event being returned is cleared; later signalled ones keep their state
                // for the next wait.
                if (!events[i]->manualReset) events[i]->signalled = false;
                return WAIT_OBJECT_0 + i;
            }
        }
        if (wakeMask && (!St().queue.empty() || DevPayloadWaiting())) return WAIT_OBJECT_0 + count;
        // Unsigned subtraction keeps the elapsed time right when the clock wraps during the wait.
        const uint32_t elapsed = backend.Now() - start;
        uint32_t step = 0;
        bool bounded = false;
        if (timeoutMs != INFINITE) {
            if (elapsed >= timeoutMs) return WAIT_TIMEOUT;
            step = timeoutMs - elapsed;
            bounded = true;
        }
        uint32_t toDeadline = 0;
        if (NextDeadline(toDeadline)) {
            // The shorter limit wins: with 30 ms of timeout left and a deadline in 12 ms, the step
            // is 12.
            if (!bounded || toDeadline < step) step = toDeadline;
            bounded = true;
        }
        if (!bounded) {
            // Waiting forever: the headless clock cannot know what to wait for.
            if (backend.Headless()) return WAIT_TIMEOUT;
            // With nothing to bound the wait, it goes round in slices of at most 100 ms asked of
            // the backend.
            step = 100;
        }
        // A step of 0 means a deadline is due now: it fires in the next turn.
        backend.Pump(step);
    }
}

uint32_t WaitForSingleObject(HANDLE event, uint32_t timeoutMs) {
    // With a wake mask of 0, waiting messages do not end this wait, though input is still taken
    // in.
    return MsgWaitForMultipleObjects(1, &event, 0, timeoutMs, 0);
}

uint32_t timeBeginPeriod(uint32_t periodMs) { return periodMs >= 1 ? TIMERR_NOERROR : TIMERR_NOCANDO; }
uint32_t timeEndPeriod(uint32_t periodMs) { return periodMs >= 1 ? TIMERR_NOERROR : TIMERR_NOCANDO; }

uint32_t timeSetEvent(uint32_t delayMs, uint32_t resolutionMs, HANDLE event, uint32_t user, uint32_t flags) {
    if (!LiveEvent(event) || flags != (TIME_ONESHOT | TIME_CALLBACK_EVENT_SET)) return 0;
    Timers& t = T();
    uint32_t id = t.nextId++;
    // Id 0 means failure to the caller, so the counter skips it when it wraps.
    if (t.nextId == 0) t.nextId = 1;
    // Due compares by signed difference, so a delay has to stay below 2^31 ms, about 24.8 days, or
    // it counts as already due.
    t.oneShots.push_back(OneShot{id, GetBackend().Now() + delayMs, event});
    return id;
}

uint32_t timeKillEvent(uint32_t timerId) {
    auto& v = T().oneShots;
    auto it = std::find_if(v.begin(), v.end(), [timerId](const OneShot& o) { return o.id == timerId; });
    // A one-shot that has fired is already off the list, so killing it late also ends here.
    if (it == v.end()) return TIMERR_NOCANDO;
    v.erase(it);
    return TIMERR_NOERROR;
}

uint32_t SetTimer(HWND hwnd, uint32_t id, uint32_t periodMs) {
    if (!Live(hwnd)) return 0;
    // Identifier 0 is a valid timer (the sound device's refill timer uses it); success is
    // still a non-zero result.
    const uint32_t result = id ? id : 1;
    // A period of 0 would leave the deadline standing still, due again at every look.
    if (periodMs == 0) periodMs = 1;
    const uint32_t next = GetBackend().Now() + periodMs;
    for (WindowTimer& w : T().windowTimers) {
        // Matches on the caller's own id, so timers 0 and 1 of one window stay separate although
        // both return 1.
        if (w.hwnd == hwnd && w.id == id) {
            w.period = periodMs;
            w.next = next;
            return result;
        }
    }
    T().windowTimers.push_back(WindowTimer{hwnd, id, periodMs, next});
    return result;
}

BOOL KillTimer(HWND hwnd, uint32_t id) {
    auto& v = T().windowTimers;
    auto it = std::find_if(v.begin(), v.end(), [&](const WindowTimer& w) { return w.hwnd == hwnd && w.id == id; });
    if (it == v.end()) return 0;
    v.erase(it);
    // A WM_TIMER already queued for it is dropped, as the original API does.
    auto& q = St().queue;
    q.erase(std::remove_if(q.begin(), q.end(),
                           [&](const MSG& m) { return m.hwnd == hwnd && m.message == WM_TIMER && m.wParam == id; }),
            q.end());
    return 1;
}

}  // namespace kp
