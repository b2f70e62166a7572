// Waiting and time: events, the wait that also returns for messages, the timer period,
// one-shot timers that set an event, window timers that post WM_TIMER, the millisecond
// clock and sleep.
//
// All timers are deadlines on the millisecond clock. They fire on the main thread, inside
// MsgWaitForMultipleObjects, WaitForSingleObject, PeekMessage and GetMessage (a timer that
// fell due during other work fires at the next of these calls). The headless backend's clock
// is virtual: it starts at 0 and moves only by Sleep and by waits, and a wait with a deadline
// pending jumps straight to it.
#pragma once
#include <cstdint>
#include "platform/types.h"

namespace kp {

// The 32-bit millisecond clock (wraps after about 49.7 days; compare by difference).
uint32_t GetTime();
inline uint32_t timeGetTime() { return GetTime(); }
inline uint32_t GetTickCount() { return GetTime(); }
// Sleeps (headless: advances the virtual clock). Sleep(0) only yields.
void Sleep(uint32_t ms);

// Events. Auto-reset events (manualReset false) clear when a wait returns for them.
HANDLE CreateEvent(bool manualReset, bool initiallySignalled);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
// Closes an event; one-shot timers still aimed at it are cancelled.
BOOL CloseHandle(HANDLE event);

// Wait results.
constexpr uint32_t WAIT_OBJECT_0 = 0;
constexpr uint32_t WAIT_TIMEOUT = 258;
constexpr uint32_t WAIT_FAILED = 0xFFFFFFFFu;
constexpr uint32_t INFINITE = 0xFFFFFFFFu;
// Wake masks (the platform treats any non-zero mask as "any message").
constexpr uint32_t QS_ALLEVENTS = 0xBF;
constexpr uint32_t QS_ALLINPUT = 0xFF;

// Waits until one of the events is signalled (returns WAIT_OBJECT_0 + its index; an
// auto-reset event is cleared), or, with a non-zero wake mask, until a message is in the
// queue (returns WAIT_OBJECT_0 + count), or until `timeoutMs` passed (WAIT_TIMEOUT).
// A signalled event wins over a waiting message. waitAll is not supported (WAIT_FAILED).
// Due timers fire and backend input is taken in while waiting.
uint32_t MsgWaitForMultipleObjects(uint32_t count, const HANDLE* events, BOOL waitAll,
                                   uint32_t timeoutMs, uint32_t wakeMask);
uint32_t WaitForSingleObject(HANDLE event, uint32_t timeoutMs);

// Timer period: any period from 1 ms up is accepted (returns TIMERR_NOERROR).
constexpr uint32_t TIMERR_NOERROR = 0;
constexpr uint32_t TIMERR_NOCANDO = 97;
uint32_t timeBeginPeriod(uint32_t periodMs);
uint32_t timeEndPeriod(uint32_t periodMs);

// One-shot timers. Only TIME_ONESHOT | TIME_CALLBACK_EVENT_SET is supported: after delayMs
// the event is set. Returns a non-zero timer id, or 0 on failure (null event, other flags).
constexpr uint32_t TIME_ONESHOT = 0x0000;
constexpr uint32_t TIME_PERIODIC = 0x0001;
constexpr uint32_t TIME_CALLBACK_EVENT_SET = 0x0010;
uint32_t timeSetEvent(uint32_t delayMs, uint32_t resolutionMs, HANDLE event, uint32_t user, uint32_t flags);
uint32_t timeKillEvent(uint32_t timerId);

// Window timers: every periodMs (0 counts as 1) WM_TIMER (wParam = id) is posted to hwnd,
// at most one pending in the queue per timer. Setting an existing (hwnd, id) restarts it.
// Identifier 0 is valid. Returns id (1 for id 0) or 0 on failure (dead window).
uint32_t SetTimer(HWND hwnd, uint32_t id, uint32_t periodMs);
BOOL KillTimer(HWND hwnd, uint32_t id);

}  // namespace kp

namespace kp {

// The high-resolution performance counter: the monotonic clock in both backends (the headless
// backend's virtual millisecond clock does not move it), counting nanoseconds. Always 1 (success).
BOOL QueryPerformanceCounter(int64_t* count);
BOOL QueryPerformanceFrequency(int64_t* frequency);

}  // namespace kp
