// The scenario window base: a UI sprite that shows itself in named, timed states ("open",
// "close", "text_effect", ...). Subclasses animate their states in UpdateState, which OnFrame
// calls once per frame with the running state's elapsed milliseconds, and end a state with
// EndState; a driver sets a state and steps frames while IsBusy.
//
// KestScTextWindow and KestScMenuWindow are the abstract windows through which the scene
// director reaches the game's text window and choice menu. This header is an interface header:
// the director (a lower layer) includes it.
#pragma once
#include <cstdint>
#include <string>

#include "core/counter.h"
#include "core/object.h"
#include "data/cdb.h"
#include "platform/types.h"
#include "sprite/sprite_base.h"

class KestScDirector;

class KestScWindow : public KestUISprite {
public:
    KestScWindow();
    ~KestScWindow() override;

    void OnFrame() override;

    // Sets the state name; while another state runs it warns first and replaces it all the
    // same (the elapsed time continues). Clears the finish flag. 0.
    virtual HRESULT SetState(const char* state);
    virtual const char* GetState();
    virtual bool IsBusy();
    // Sets the finish flag; the argument is not used. 0.
    virtual HRESULT RequestFinish(int32_t how);
    // Animates the running state; the base ends any state at once.
    virtual void UpdateState(int32_t elapsedMs);

protected:
    // Clears the finish flag, empties the state name and resets the counter (user value 0).
    void EndState();
    bool IsFinishRequested() const { return finish_; }

    bool finish_ = false;
    std::string state_;
    KestTimeCounter counter_;
};

class KestScTextWindow : public KestScWindow {
public:
    explicit KestScTextWindow(KestScDirector* director = nullptr) : director_(director) {}
    ~KestScTextWindow() override = default;

    // Shows the speaker's name; the style follows the true name, or the name when it is empty.
    virtual HRESULT SetName(const char* name, const char* trueName) = 0;
    // Appends the page text.
    virtual HRESULT SetText(const char* text) = 0;
    // Empties the text and the name.
    virtual HRESULT ClearText() = 0;
    virtual HRESULT SetWaitCursor(bool show) = 0;
    virtual bool IsWaitCursor() = 0;
    // True when the text (the name) fits into its area.
    virtual bool IsTextDone() = 0;
    virtual bool IsNameDone() = 0;

protected:
    KestScDirector* director_;  // not owned
};

class KestScMenuWindow : public KestScWindow {
public:
    explicit KestScMenuWindow(KestScDirector* director = nullptr) : director_(director) {}
    ~KestScMenuWindow() override = default;

    // Keeps the menu node and builds the entries from it.
    virtual HRESULT SetMenu(IKCDBNode* menu) = 0;
    // True once an entry has been chosen.
    virtual bool IsDecided() = 0;

protected:
    KestScDirector* director_;  // not owned
    ref_ptr<IKCDBNode> menu_;
};
