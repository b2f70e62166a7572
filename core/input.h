// Input actions: named actions (32-bit identifiers) bound to keys, turned once per frame
// into a state word per action. Keyboard keys are read from the platform's key state; the
// three mouse buttons (virtual keys 1, 2, 4) and the wheel pseudo-keys (0x88 away from the
// user, 0x89 towards) are answered from the published mouse, so one action can be bound to
// a key and a mouse button at the same time.
#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "core/object.h"
#include "core/window.h"
#include "platform/types.h"

// State words of an action.
constexpr uint32_t KEST_INPUT_PRESSED = 0x1;     // pressed this frame
constexpr uint32_t KEST_INPUT_RELEASED = 0x2;    // released this frame
constexpr uint32_t KEST_INPUT_TRIGGER = 0x10;    // pressed this frame or a repeat tick
constexpr uint32_t KEST_INPUT_HELD = 0x100;

// The engine's navigation actions (0 to 255 are the virtual keys themselves).
constexpr uint32_t KEST_ACTION_UP = 4096;
constexpr uint32_t KEST_ACTION_DOWN = 4097;
constexpr uint32_t KEST_ACTION_LEFT = 4098;
constexpr uint32_t KEST_ACTION_RIGHT = 4099;
constexpr uint32_t KEST_ACTION_CONFIRM = 4101;
constexpr uint32_t KEST_ACTION_CANCEL = 4102;

// Wheel pseudo-keys.
constexpr int32_t KEST_VK_WHEEL_UP = 0x88;
constexpr int32_t KEST_VK_WHEEL_DOWN = 0x89;

class IKInput : public IUnknown {
public:
    virtual HRESULT SetWindow(IKWindow* window) = 0;
    virtual HRESULT RemoveAllActions() = 0;
    virtual HRESULT RemoveAction(uint32_t id) = 0;
    // Adds the default bindings to whatever the actions hold already.
    virtual HRESULT SetDefaultActions() = 0;
    virtual HRESULT SetRepeatEnabled(uint32_t id, bool enabled) = 0;
    virtual HRESULT AddKey(uint32_t id, int32_t virtualKey) = 0;
    virtual HRESULT SetRepeatTiming(int32_t delayMs, int32_t intervalMs) = 0;
    virtual uint32_t GetState(uint32_t id) = 0;
    virtual bool IsTriggered(uint32_t id) = 0;
    virtual int32_t GetHoldTime(uint32_t id) = 0;
    virtual bool AnyPressed() = 0;
    virtual bool AnyActivity() = 0;
    // Overwrites the state of an existing action for the rest of the frame.
    virtual HRESULT SetState(uint32_t id, uint32_t state) = 0;
    virtual const POINT* GetMousePosition() = 0;
    virtual bool HasMouseMoved() = 0;
    // Every query answers 0 until the next Update.
    virtual void Consume() = 0;
    virtual bool IsConsumed() = 0;
    // Once per frame; `active` is 1 while the application is active.
    virtual HRESULT Update(int32_t active) = 0;
    virtual ~IKInput() {}
};

class KestInput : public KestUnknown<IKInput> {
public:
    KestInput();

    HRESULT SetWindow(IKWindow* window) override;
    HRESULT RemoveAllActions() override;
    HRESULT RemoveAction(uint32_t id) override;
    HRESULT SetDefaultActions() override;
    HRESULT SetRepeatEnabled(uint32_t id, bool enabled) override;
    HRESULT AddKey(uint32_t id, int32_t virtualKey) override;
    HRESULT SetRepeatTiming(int32_t delayMs, int32_t intervalMs) override;
    uint32_t GetState(uint32_t id) override;
    bool IsTriggered(uint32_t id) override;
    int32_t GetHoldTime(uint32_t id) override;
    bool AnyPressed() override;
    bool AnyActivity() override;
    HRESULT SetState(uint32_t id, uint32_t state) override;
    const POINT* GetMousePosition() override;
    bool HasMouseMoved() override;
    void Consume() override;
    bool IsConsumed() override;
    HRESULT Update(int32_t active) override;
    ~KestInput() override;

    // Whether a virtual key is ever read.
    bool IsPollable(int32_t virtualKey) const;

private:
    struct Action {
        std::vector<int32_t> keys;  // in the order added
        int32_t pressTime = 0;
        bool down = false;  // down at the last update
        uint32_t state = 0;
        bool repeat = false;
        int32_t repeatCount = 0;
    };

    Action& Ensure(uint32_t id);
    const Action* Find(uint32_t id) const;

    std::map<uint32_t, Action> actions_;
    int32_t repeatDelay_ = 400;
    int32_t repeatInterval_ = 150;
    bool pollable_[256] = {};
    int32_t updateTime_ = 0;
    bool consumed_ = false;
    bool mouseMoved_ = false;
    POINT mousePosition_{};
    bool anyPressed_ = false;
    bool anyActivity_ = false;
    int32_t restartTime_ = 0;
};
