// Input actions: key bindings and the per-frame state words.
#include "core/input.h"

#include "core/counter.h"
#include "core/guids.h"
#include "core/mouse.h"
#include "core/singleton.h"
#include "platform/keyboard.h"

namespace {

// Keys that are ever read; an action bound only to other keys never becomes active.
struct KeyRange {
    // Both ends belong to the range.
    int32_t first;
    int32_t last;
};
constexpr KeyRange kPollableKeys[] = {
    {0x01, 0x04}, {0x08, 0x09}, {0x0C, 0x0D}, {0x10, 0x14}, {0x1B, 0x1B}, {0x20, 0x29},
    {0x2B, 0x39}, {0x41, 0x5A}, {0x60, 0x87}, {0x88, 0x89}, {0x92, 0x92}, {0x95, 0x96},
    {0xBA, 0xC0}, {0xDB, 0xDF},
};

// The input holds no mouse of its own: it asks the published one.
IKMouse* PublishedMouse() { return KestIfSingleton<IKMouse>::Get(IID_KestMouseInstance); }

// Without a published counter the time stays 0, so the wait in Update never elapses and no key is
// seen.
int32_t CounterTime() {
    IKCounter* counter = KestIfSingleton<IKCounter>::Get(IID_KestCounterSingleton);
    return counter ? counter->GetTime() : 0;
}

}  // namespace

KestInput::KestInput() {
    for (const KeyRange& range : kPollableKeys) {
        for (int32_t key = range.first; key <= range.last; ++key) pollable_[key] = true;
    }
    // The low byte is the virtual key on the current keyboard layout; the mask drops the shift
    // state and keeps the index below 256.
    const int32_t minus = kp::VkKeyScanA('-') & 0xFF;
    pollable_[minus] = true;
    SetDefaultActions();
}

KestInput::~KestInput() = default;

// AddKey accepts any number, so the range test must come before the table is indexed.
bool KestInput::IsPollable(int32_t virtualKey) const {
    return virtualKey >= 0 && virtualKey < 256 && pollable_[virtualKey];
}

// Creates the action when absent; references into the map stay valid while other actions are
// added.
KestInput::Action& KestInput::Ensure(uint32_t id) { return actions_[id]; }

// Unlike Ensure it never inserts, so asking for an unknown action leaves the map unchanged.
const KestInput::Action* KestInput::Find(uint32_t id) const {
    auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : &it->second;
}

HRESULT KestInput::SetWindow(IKWindow*) { return S_OK; }

// The actions 0 to 255 go too; they return only through SetDefaultActions or new bindings.
HRESULT KestInput::RemoveAllActions() {
    actions_.clear();
    return S_OK;
}

HRESULT KestInput::RemoveAction(uint32_t id) {
    actions_.erase(id);
    return S_OK;
}

// Calling this twice lists the same keys twice, which changes no state because Update remembers
// each key's answer.
HRESULT KestInput::SetDefaultActions() {
    for (uint32_t key = 0; key < 256; ++key) {
        AddKey(key, static_cast<int32_t>(key));
        SetRepeatEnabled(key, true);
    }
    struct Binding {
        uint32_t id;
        int32_t keys[2];
    };
    static constexpr Binding kBindings[] = {
        {KEST_ACTION_UP, {0x26, 0x68}},   {KEST_ACTION_DOWN, {0x28, 0x62}},
        {KEST_ACTION_LEFT, {0x25, 0x64}}, {KEST_ACTION_RIGHT, {0x27, 0x66}},
        {KEST_ACTION_CONFIRM, {0x0D, 0}}, {KEST_ACTION_CANCEL, {0x1B, 0}},
    };
    for (const Binding& binding : kBindings) {
        // A 0 in the second place means there is no second key.
        for (int32_t key : binding.keys) {
            if (key) AddKey(binding.id, key);
        }
        SetRepeatEnabled(binding.id, true);
    }
    return S_OK;
}

HRESULT KestInput::SetRepeatEnabled(uint32_t id, bool enabled) {
    Ensure(id).repeat = enabled;
    return S_OK;
}

HRESULT KestInput::AddKey(uint32_t id, int32_t virtualKey) {
    Ensure(id).keys.push_back(virtualKey);
    return S_OK;
}

// Actions already held follow the new timing from the next Update, keeping their tick count.
HRESULT KestInput::SetRepeatTiming(int32_t delayMs, int32_t intervalMs) {
    repeatDelay_ = delayMs;
    repeatInterval_ = intervalMs;
    return S_OK;
}

uint32_t KestInput::GetState(uint32_t id) {
    if (consumed_) return 0;
    const Action* action = Find(id);
    return action ? action->state : 0;
}

bool KestInput::IsTriggered(uint32_t id) { return (GetState(id) & KEST_INPUT_TRIGGER) != 0; }

// Measured to the last Update, so the answer is constant within a frame. A release still reports
// the full time: pressed at 1000 and found released at 1300 gives 300.
int32_t KestInput::GetHoldTime(uint32_t id) {
    if (consumed_) return 0;
    const Action* action = Find(id);
    if (!action || action->state == 0) return 0;
    return updateTime_ - action->pressTime;
}

bool KestInput::AnyPressed() { return !consumed_ && anyPressed_; }
bool KestInput::AnyActivity() { return !consumed_ && anyActivity_; }

// Only the state word changes. The next Update still compares real key positions, so clearing a
// held action does not make it count as newly pressed.
HRESULT KestInput::SetState(uint32_t id, uint32_t state) {
    auto it = actions_.find(id);
    if (it != actions_.end()) it->second.state = state;
    return S_OK;
}

// Points at the member itself, so the values behind it change with the next Update.
const POINT* KestInput::GetMousePosition() { return &mousePosition_; }
bool KestInput::HasMouseMoved() { return mouseMoved_; }
// Mouse position and movement do not look at this flag and stay readable.
void KestInput::Consume() { consumed_ = true; }
bool KestInput::IsConsumed() { return consumed_; }

HRESULT KestInput::Update(int32_t active) {
    const int32_t now = CounterTime();
    anyPressed_ = false;
    anyActivity_ = false;
    consumed_ = false;

    // Keys pressed in another application, or in the first 200 ms after coming back, are
    // not seen.
    if (active != 1) restartTime_ = now;
    // With a restart at 1000, keys are ignored at 1199 and read at 1200. Mouse buttons and wheel
    // wait as well, and an action held before then turns into a release.
    const bool readKeys = static_cast<uint32_t>(now - restartTime_) >= 200u;

    updateTime_ = now;
    IKMouse* mouse = PublishedMouse();
    // Without a mouse or a position the old point stays, which counts as no movement.
    const POINT previous = mousePosition_;
    if (mouse) {
        if (const POINT* p = mouse->GetPosition()) mousePosition_ = *p;
    }
    mouseMoved_ = mousePosition_.x != previous.x || mousePosition_.y != previous.y;

    // Each key is read at most once per update (a read clears its pressed-since latch).
    int8_t keyDown[256];
    // -1 marks a key not yet read in this update.
    for (int8_t& k : keyDown) k = -1;
    auto isDown = [&](int32_t key) -> bool {
        if (!IsPollable(key)) return false;
        if (keyDown[key] >= 0) return keyDown[key] != 0;
        bool down = false;
        if (!readKeys) {
            // The result is dropped on purpose: the read clears the latch, so a press made during
            // the wait does not show up afterwards.
            kp::GetAsyncKeyState(key);
        } else if (key == 0x01 || key == 0x02 || key == 0x04) {
            if (mouse) {
                const uint32_t flags = mouse->GetButton(key == 0x01 ? 0 : key == 0x02 ? 1 : 2);
                // A click that began and ended between two updates still counts as down.
                down = (flags & (KEST_MOUSE_PRESSED | KEST_MOUSE_HELD | KEST_MOUSE_RELEASED)) != 0;
            }
        } else if (key == KEST_VK_WHEEL_UP) {
            down = mouse && mouse->GetWheel() > 0;
        } else if (key == KEST_VK_WHEEL_DOWN) {
            down = mouse && mouse->GetWheel() < 0;
        } else {
            // The top bit means down now, the lowest bit pressed since the previous read, so a tap
            // between two updates is still caught.
            const uint16_t state = static_cast<uint16_t>(kp::GetAsyncKeyState(key));
            down = (state & 0x8001u) != 0;
        }
        keyDown[key] = down ? 1 : 0;
        return down;
    };

    for (auto& entry : actions_) {
        Action& action = entry.second;
        bool down = false;
        // The loop does not stop at the first key found down, so the latches of the remaining keys
        // are cleared in this frame too.
        for (int32_t key : action.keys) {
            if (isDown(key)) down = true;
        }
        if (down) anyActivity_ = true;

        // The keys of an action count as one: pressing a second while the first is held gives no
        // new press, and only letting go of all gives a release.
        if (action.down && down) {
            action.state = KEST_INPUT_HELD;
            if (action.repeat) {
                const int64_t elapsed = int64_t(now) - action.pressTime;
                // The first tick needs strictly more than the delay: at 400, a press at 1000 ticks
                // on the first update after 1400.
                if (action.repeatCount <= 0 && elapsed > repeatDelay_) {
                    action.state = KEST_INPUT_HELD | KEST_INPUT_TRIGGER;
                    action.repeatCount = 1;
                } else if (action.repeatCount > 0 &&
                           elapsed > int64_t(action.repeatCount) * repeatInterval_ + repeatDelay_) {
                    // A late update gives one tick and skips the missed ones. With 400 and 150, an
                    // elapsed time of 900 sets the count to 500 / 150 + 1 = 4, so the next tick
                    // comes after 4 * 150 + 400 = 1000.
                    action.state = KEST_INPUT_HELD | KEST_INPUT_TRIGGER;
                    // An interval of 0 or less ticks every frame instead of dividing by zero.
                    action.repeatCount = repeatInterval_ > 0
                        ? static_cast<int32_t>(static_cast<uint32_t>(elapsed - repeatDelay_) /
                                               static_cast<uint32_t>(repeatInterval_)) + 1
                        : action.repeatCount + 1;
                }
            }
        } else if (action.down && !down) {
            // Lasts one update; pressTime is kept so that GetHoldTime can still answer.
            action.state = KEST_INPUT_RELEASED;
            action.repeatCount = 0;
            anyActivity_ = true;
        } else if (down) {
            action.state = KEST_INPUT_HELD | KEST_INPUT_TRIGGER | KEST_INPUT_PRESSED;
            action.pressTime = now;
            action.repeatCount = 0;
            anyPressed_ = true;
        } else {
            action.state = 0;
        }
        // Stored last, because the branches above need the value of the previous update.
        action.down = down;
    }
    return S_OK;
}
