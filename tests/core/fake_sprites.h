// Stand-ins for the root job's tests: sprites, an effector, a draw target, a mouse and an
// input mapper, all recording what the frame pass asks of them into one call log.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "core/float_int.h"
#include "core/input.h"
#include "core/interface_mng.h"
#include "core/mouse.h"
#include "core/root_job.h"
#include "sprite/sprite_base.h"
#include "render/draw_target.h"
#include "render/multi_rects.h"
#include "render/sprite_effector.h"

// Lives in the global namespace beside RECT, so argument-dependent lookup finds it when googletest
// compares single rectangles or whole vectors of them.
inline bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
// Lets googletest print a failed comparison as (left,top,right,bottom) instead of raw bytes.
inline std::ostream& operator<<(std::ostream& os, const RECT& r) {
    return os << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}

namespace fake {

// Every recorded call, in order.
inline std::vector<std::string> calls;

// The rectangle's form inside log entries, without parentheses: {0, 0, 800, 600} becomes
// "0,0,800,600".
inline std::string RectText(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// The entries of the log that start with prefix.
inline std::vector<std::string> Calls(const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& c : calls) {
        // An entry shorter than the prefix does not match, and an empty prefix matches all
        // entries. "draw:a" also picks up "draw:ab:...", so end the prefix with a colon to get a
        // single name.
        if (c.compare(0, prefix.size(), prefix) == 0) out.push_back(c);
    }
    return out;
}

// Copies the rectangles out, so the result stays valid for comparison after the set is cleared or
// changed.
inline std::vector<RECT> Read(IKMultiRects* set) {
    const int32_t n = set->GetCount();
    return std::vector<RECT>(set->GetRects(), set->GetRects() + n);
}

// A draw target without a picture whose type and clears can be watched.
class Target : public KestUnknown<IKDrawTarget> {
public:
    // The dirty set must exist before Init gives it its area, which is the whole target, and its
    // 16 by 32 cell.
    Target(std::string name, int32_t width, int32_t height) : name_(std::move(name)) {
        ref_ptr<KestMultiRects>::create_new(dirty_);
        size_[0] = width;
        size_[1] = height;
        const RECT area{0, 0, width, height};
        const int32_t cell[2] = {16, 32};
        dirty_->Init(&area, cell);
    }
    int32_t GetTargetType() override { return type; }
    // Changes only the reported size; the dirty set keeps the area it was given at construction.
    HRESULT SetSize(const int32_t size[2]) override {
        size_[0] = size[0];
        size_[1] = size[1];
        return S_OK;
    }
    const int32_t* GetSize() override { return size_; }
    HRESULT SetClearColor(uint32_t) override { return S_OK; }
    // Paints nothing and only logs, for example "clear:main:0,0,800,600". The rectangle is read
    // unconditionally, so it must not be null.
    HRESULT ClearRect(const RECT* rect) override {
        calls.push_back("clear:" + name_ + ":" + RectText(*rect));
        return S_OK;
    }
    // The target keeps ownership through dirty_; no reference is added for the caller.
    IKMultiRects* GetDirtyRects() override { return dirty_.get(); }
    IKBg* GetPicture() override { return nullptr; }
    const std::string& Name() const { return name_; }

    // Public so that a test can change what GetTargetType reports.
    int32_t type = 1;

private:
    std::string name_;
    int32_t size_[2];
    ref_ptr<KestMultiRects> dirty_;
};

inline std::string TargetName(IKDrawTarget* target) {
    if (target == nullptr) return "-";
    // Only the fake targets have names; a real one is "main".
    auto* fake = dynamic_cast<Target*>(target);
    return fake ? fake->Name() : "main";
}

// A sprite of any flag word. The world state is the local state moved by the parent's world
// position; its rectangle is position .. position + size.
class Sprite : public KestUISprite {
public:
    // flags_ is a base class member, so it is assigned in the body rather than in the initializer
    // list.
    Sprite(std::string name, uint32_t flags) : name_(std::move(name)) { flags_ = flags; }
    ~Sprite() override {}
    const std::string& Name() const { return name_; }

    // World coordinates come from UpdateWorldState, which copies local_ into world_; HitTest needs
    // that step before it sees a new place.
    void Place(int32_t x, int32_t y, int32_t w, int32_t h) {
        SetPosition(x, y, 0);
        SetSize(w, h);
    }
    // Navigation by searches in every direction (-1), or the record given.
    void Navigable(KeyNavigation nav = {-1, -1, -1, -1, 0}) { SetKeyNavigation(&nav); }
    // Hands out the state itself, not a copy, so a child's parentWorld can be set to its address.
    DrawState& World() { return world_; }
    DrawState& Local() { return local_; }

    bool HitTest(const POINT* p) override {
        // Tests the world rectangle, with the left and top edges inside and the right and bottom
        // edges outside: at x 10 with width 20, the hits are 10 to 29.
        const int32_t x = KestTruncToInt32(world_.position[0]);
        const int32_t y = KestTruncToInt32(world_.position[1]);
        return p->x >= x && p->x < x + world_.width && p->y >= y && p->y < y + world_.height;
    }
    float* ScreenToLocal(float* out, const float*) override { return out; }
    float* ResolveOrigin() override { return resolvedOrigin_; }
    // World state is rebuilt from local_ at each call and then shifted by the parent: local (10,
    // 20) under a parent at (100, 50) gives (110, 70). The parent must be updated first, because
    // its world position is read here. The result tells whether the world state differs from the
    // previous one.
    bool UpdateWorldState(DrawState* parent, IKDrawTarget* target) override {
        std::string parentName = "-";
        // "-" stands for no parent and "parent" for the state the test expects; any other pointer
        // gives "?", as does any parent while parentWorld is still null.
        if (parent != nullptr) parentName = parent == parentWorld ? "parent" : "?";
        calls.push_back("update:" + name_ + ":" + parentName + ":" + TargetName(target));
        // Saved before world_ is overwritten, since the comparison below needs the old state.
        prevWorld_ = world_;
        world_ = local_;
        world_.target = target;
        if (parent != nullptr) {
            // Only x and y are shifted; the third component stays as it is in local_.
            world_.position[0] += parent->position[0];
            world_.position[1] += parent->position[1];
            // A hidden parent hides the sprite, whatever its own setting.
            world_.visible = world_.visible && parent->visible;
        }
        const bool changed = !world_.Equals(prevWorld_);
        // world_ took its dirty value from local_, so both are cleared, and only after the
        // comparison.
        local_.dirty = 0;
        world_.dirty = 0;
        return changed;
    }
    void ReleaseDrawState(bool reset) override {
        calls.push_back("release:" + name_ + (reset ? ":reset" : ":keep"));
        // A visible sprite that still has a parent leaves its last world state in the target's
        // dirty set, so that the area it covered counts as changed. This has to come before the
        // reset, which would wipe the state being added.
        if (world_.visible && world_.target != nullptr && HasParent()) {
            world_.target->GetDirtyRects()->AddDrawState(&world_);
        }
        if (reset) {
            world_.Reset();
            prevWorld_.Reset();
        }
    }
    void BeginDraw() override { calls.push_back("begin:" + name_); }
    void Draw(IKBg*, DrawState*, const RECT* rect) override {
        calls.push_back("draw:" + name_ + ":" + RectText(*rect));
    }
    void EndDraw() override { calls.push_back("end:" + name_); }
    void OnFrame() override {
        calls.push_back("step:" + name_);
        // The hook runs after the entry is logged, so whatever it triggers appears after this
        // sprite's step.
        if (onFrame) onFrame(this);
    }
    // Focus is kept by the root alone. Outside a tree SetFocus fails, while KillFocus on a sprite
    // without focus succeeds and changes nothing.
    HRESULT SetFocus() override { return GetRoot() ? GetRoot()->SetFocusSprite(this) : E_FAIL; }
    HRESULT KillFocus() override { return HasFocus() ? GetRoot()->SetFocusSprite(nullptr) : S_OK; }
    bool HasFocus() override { return GetRoot() && GetRoot()->GetFocusSprite() == this; }
    bool OnInput(int32_t lock, IKMouse*, IKInput* input) override {
        // The last field tells whether the pass handed over an input mapper: "input:a:0:keys" with
        // one, "input:a:0:-" without.
        calls.push_back("input:" + name_ + ":" + std::to_string(lock) + (input ? ":keys" : ":-"));
        if (onInput) onInput(this);
        return true;
    }
    void OnGotFocus() override { calls.push_back("got:" + name_); }
    void OnLostFocus() override { calls.push_back("lost:" + name_); }

    DrawState* parentWorld = nullptr;          // the parent's world state, when expected
    void (*onFrame)(Sprite*) = nullptr;
    void (*onInput)(Sprite*) = nullptr;

private:
    std::string name_;
};

// An effector-like layer opener with its own render target.
class Effector : public KestSpriteEffector {
public:
    // The render target must not be null: its size is read here, once, to make ownState_ a visible
    // state covering the whole target.
    Effector(std::string name, IKDrawTarget* render, uint32_t flags) : name_(std::move(name)) {
        flags_ = flags;
        renderTarget_ = render;
        ownState_.target = render;
        ownState_.visible = 1;
        ownState_.width = render->GetSize()[0];
        ownState_.height = render->GetSize()[1];
    }
    // A real effector's flag read consumes its pending refresh: the reads are counted.
    uint32_t GetFlags() override {
        ++flagReads;
        // Calls the KestJob version directly, bypassing any override in the classes between.
        return KestJob::GetFlags();
    }
    bool HitTest(const POINT*) override { return false; }
    float* ScreenToLocal(float* out, const float*) override { return out; }
    float* ResolveOrigin() override { return resolvedOrigin_; }
    // The parent is logged as "-" whatever is passed, and no change is ever reported.
    bool UpdateWorldState(DrawState*, IKDrawTarget* target) override {
        calls.push_back("update:" + name_ + ":-:" + TargetName(target));
        return false;
    }
    DrawState* GetWorldState() override { return &ownState_; }
    // The same object as the current world state, so comparing the two finds no difference.
    DrawState* GetPrevWorldState() override { return &ownState_; }
    void ReleaseDrawState(bool) override {}
    void BeginDraw() override { calls.push_back("begin:" + name_); }
    void Draw(IKBg*, DrawState*, const RECT* rect) override {
        calls.push_back("draw:" + name_ + ":" + RectText(*rect));
    }
    void EndDraw() override { calls.push_back("end:" + name_); }
    void OnFrame() override { calls.push_back("step:" + name_); }

    HRESULT SetRenderTarget(IKDrawTarget* target) override {
        renderTarget_ = target;
        return S_OK;
    }
    IKDrawTarget* GetRenderTarget() override { return renderTarget_.get(); }
    HRESULT SetActive(bool active) override {
        active_ = active;
        return S_OK;
    }
    bool IsActive() override { return active_; }
    HRESULT SetFrozen(bool frozen) override {
        frozen_ = frozen;
        return S_OK;
    }
    HRESULT RequestRefresh() override { return S_OK; }
    bool IsFrozen() override { return frozen_; }
    HRESULT SetSourceTarget(IKDrawTarget* target) override {
        calls.push_back("source:" + name_ + ":" + TargetName(target));
        sourceTarget_ = target;
        return S_OK;
    }
    IKDrawTarget* GetSourceTarget() override { return sourceTarget_.get(); }
    HRESULT SetPlugin(IKEffectorPlugin*) override { return S_OK; }
    IKEffectorPlugin* GetPlugin() override { return nullptr; }
    bool IsAttached() override { return HasParent(); }
    // Behaves like a plug-in with the merge-outer bit: the layer below's set is added.
    HRESULT MergeDirtyRects(IKMultiRects* outer) override {
        calls.push_back("merge:" + name_ + ":" + (outer ? "set" : "null"));
        // A null set is logged but adds nothing. The rectangles go into the render target's set,
        // the one ResetDirtyRects empties.
        if (outer != nullptr) renderTarget_->GetDirtyRects()->AddRects(outer);
        return S_OK;
    }
    HRESULT ResetDirtyRects() override {
        calls.push_back("reset:" + name_);
        renderTarget_->GetDirtyRects()->Clear();
        return S_OK;
    }

    int32_t flagReads = 0;

private:
    std::string name_;
};

// A mouse driven by the test through its public fields; buttons and wheel read as zero.
class Mouse : public KestUnknown<IKMouse> {
public:
    HRESULT SetWindow(IKWindow*) override { return S_OK; }
    bool SetOwnedGdiObject(HBITMAP) override { return true; }
    void SetEnabled(bool) override {}
    bool GetSpareFlag() override { return false; }
    bool IsEnabled() override { return true; }
    void SetPosition(int32_t x, int32_t y, bool) override { position = POINT{x, y}; }
    void ConsumeButtons() override {}
    uint32_t GetButton(int32_t) override { return 0; }
    int32_t GetWheel() override { return 0; }
    const POINT* GetPosition() override { return &position; }
    bool HasMoved() override { return moved; }
    // Stays set until the test clears it, since Update does nothing here.
    void ForceMoved() override { moved = true; }
    void SetCursorHideDelay(int32_t ms) override { hideDelay = ms; }
    void ResetIdleTimer() override { ++idleResets; }
    HRESULT Update(int32_t) override { return S_OK; }
    void ClearMapping() override {}
    // Copies both rectangles, so neither pointer may be null, and counts the calls so that a test
    // can tell a repeated mapping from none.
    void SetMapping(const RECT* v, const RECT* s) override {
        view = *v;
        screen = *s;
        ++mappings;
    }

    // Starts well outside the 800 x 600 root, so the pointer rests on no sprite placed inside it.
    POINT position{-1000, -1000};
    int32_t hideDelay = -1;  // the last SetCursorHideDelay
    bool moved = false;
    int32_t idleResets = 0;
    int32_t mappings = 0;
    RECT view{};
    RECT screen{};
};

// An input mapper whose states come from the test. Update changes nothing, so they hold until they
// are set again or released.
class Input : public KestUnknown<IKInput> {
public:
    HRESULT SetWindow(IKWindow*) override { return S_OK; }
    HRESULT RemoveAllActions() override { return S_OK; }
    HRESULT RemoveAction(uint32_t id) override {
        removed.push_back(id);
        // Drops the bound keys too, so keys shows what is bound after a removal and a rebinding.
        keys.erase(id);
        return S_OK;
    }
    HRESULT SetDefaultActions() override { return S_OK; }
    HRESULT SetRepeatEnabled(uint32_t id, bool enabled) override {
        repeat[id] = enabled;
        return S_OK;
    }
    HRESULT AddKey(uint32_t id, int32_t virtualKey) override {
        keys[id].push_back(virtualKey);
        return S_OK;
    }
    HRESULT SetRepeatTiming(int32_t, int32_t) override { return S_OK; }
    uint32_t GetState(uint32_t id) override {
        // Uses find rather than the index operator, so that asking for an unknown action adds no
        // entry.
        auto it = states.find(id);
        return it == states.end() ? 0 : it->second;
    }
    bool IsTriggered(uint32_t id) override { return (GetState(id) & KEST_INPUT_TRIGGER) != 0; }
    int32_t GetHoldTime(uint32_t) override { return 0; }
    bool AnyPressed() override { return false; }
    bool AnyActivity() override { return false; }
    HRESULT SetState(uint32_t id, uint32_t state) override {
        states[id] = state;
        return S_OK;
    }
    const POINT* GetMousePosition() override { return &mouse; }
    bool HasMouseMoved() override { return false; }
    void Consume() override {}
    bool IsConsumed() override { return false; }
    HRESULT Update(int32_t) override { return S_OK; }

    // Presses one action for the next pass (state 0x111: pressed, triggered, held).
    void Press(uint32_t id) {
        // Only one action is down at a time. It stays triggered in later passes as well until
        // ReleaseAll or another Press.
        states.clear();
        states[id] = KEST_INPUT_PRESSED | KEST_INPUT_TRIGGER | KEST_INPUT_HELD;
    }
    void ReleaseAll() { states.clear(); }

    std::map<uint32_t, uint32_t> states;
    POINT mouse{};
    // What was bound: every removed action in order, the repeat flags, the keys per action.
    std::vector<uint32_t> removed;
    std::map<uint32_t, bool> repeat;
    std::map<uint32_t, std::vector<int32_t>> keys;
};

// A fresh manager and an 800 x 600 root job, with the call log cleared. Given a name, a watched
// target of that name replaces the real main target, so that its clears are recorded.
class RootTest : public ::testing::Test {
protected:
    // Only the pointer is stored, so the name must outlive the fixture, as a string literal does.
    explicit RootTest(const char* mainName = nullptr) : mainName_(mainName) {}

    void SetUp() override {
        // The log is one variable shared by the whole test program, so entries of an earlier test
        // would otherwise remain.
        calls.clear();
        root.reset(new KestRootJob());
        const int32_t size[2] = {800, 600};
        ASSERT_EQ(root->Init(size), S_OK);
        if (mainName_ == nullptr) return;
        // The swap follows Init, so the log holds no clears made on the root's first target.
        main = new Target(mainName_, 800, 600);
        root->SetDrawTarget(main.get(), true);
    }

    // Declared first so that it is built before root and main and destroyed after them, as members
    // go in reverse order.
    KestInterfaceMng mng;
    ref_ptr<KestRootJob> root;
    ref_ptr<Target> main;

private:
    const char* mainName_;
};

}  // namespace fake
