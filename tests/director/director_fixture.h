// The scene director under test on the headless virtual clock: the sprite test frame (counter,
// window, mouse, input, a published root job) run by a current application whose every Step is
// one 16 ms frame with the root job's frame pass; a test player derived from KestScenario with
// its own page nodes, scripted skip modes and requests; a test director recording the
// arguments of its sprite creators; and a text window that records its calls.
#pragma once
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/app.h"
#include "data/cdb.h"
#include "director/kest_sc_director.h"
#include "scenario/sc_scenario.h"
#include "sprite/sprite_box.h"
#include "tests/sprite/sprite_fixture.h"

namespace director_test {

// Lets a director run its waiting loops at full speed: each application Step becomes one test
// frame, and a hook before the frame lets a test interfere at a chosen moment. The player, window
// and director doubles append to this one list, so a test can check the order of calls across all
// three. SetUp empties it, but what StartWithWindow causes stays in it until a test clears it. The
// fixture owns the objects, and its TearDown takes them apart with the director first and the
// application last.
inline std::vector<std::string> calls;

class TestPlayer : public KestScenario {
public:
    TestPlayer() {
        page = KestCreateCDBNode();
        prev = KestCreateCDBNode();
        table = KestCreateCDBNode();
        global = KestCreateCDBNode();
        local = KestCreateCDBNode();
        settings = KestCreateCDBNode();
    }
    IKCDBNode* GetSettingsNode() override { return settings.get(); }
    IKCDBNode* GetTableNode() override { return table.get(); }
    IKCDBNode* GetLocalNode() override { return local.get(); }
    IKCDBNode* GetGlobalNode() override { return global.get(); }
    IKCDBNode* GetPageNode() override { return page.get(); }
    IKCDBNode* GetPrevPageNode() override { return prev.get(); }
    // The front of the queue, one entry per call; the last entry stays.
    int32_t GetSkipMode() override {
        if (skipModes.empty()) return 0;
        const int32_t mode = skipModes.front();
        // With {2, 0} the calls return 2, 0, 0 and so on, so the last mode holds however often the
        // director asks. An empty queue means mode 0.
        if (skipModes.size() > 1) skipModes.pop_front();
        return mode;
    }
    HRESULT AddHistoryPage(IKCDBNode*, bool pageBreak) override {
        calls.push_back(std::string("history ") + (pageBreak ? "1" : "0"));
        return 0;
    }
    HRESULT RegisterRequest(const char* name, KestScRequestHandler* handler) override {
        calls.push_back(std::string("register ") + name);
        // Registering the same name again replaces the earlier handler.
        handlers[name] = ref_ptr<KestScRequestHandler>(handler);
        return 0;
    }
    // There is a single slot: a second post before ProcessRequest overwrites the first. The
    // argument is dropped, and handlers receive an empty one. Nothing is recorded until the
    // request is processed.
    HRESULT PostRequest(const char* name, const char*) override {
        pending = name;
        return 0;
    }
    // The pointer refers to pending itself, so it is good only until the next post or
    // ProcessRequest.
    const char* GetPendingRequest() override { return pending.empty() ? nullptr : pending.c_str(); }
    KEST_SC_SEQ_RESULT ProcessRequest() override {
        if (pending.empty()) return KEST_SC_SEQ_CONTINUE;
        // The name is copied and the slot cleared before the handler runs, so a handler can post a
        // follow-up request without having it wiped. A name with no handler is also used up, and
        // gives KEST_SC_SEQ_FAILED.
        const std::string name = pending;
        pending.clear();
        calls.push_back("request " + name);
        auto it = handlers.find(name);
        if (it == handlers.end()) return KEST_SC_SEQ_FAILED;
        return it->second->Invoke(name.c_str(), "", this);
    }
    void Log(const char* text) override { calls.push_back(std::string("log ") + text); }

    ref_ptr<IKCDBNode> page, prev, table, global, local, settings;
    std::deque<int32_t> skipModes;
    std::map<std::string, ref_ptr<KestScRequestHandler>> handlers;
    std::string pending;
};

// Text and name report done at all times, so the time a reveal takes comes from UpdateState alone.
class TestWindow : public KestScTextWindow {
public:
    HRESULT SetName(const char* name, const char* trueName) override {
        calls.push_back(std::string("name ") + name + "/" + trueName);
        return 0;
    }
    HRESULT SetText(const char* text) override {
        calls.push_back(std::string("text ") + text);
        return 0;
    }
    HRESULT ClearText() override {
        calls.push_back("clear");
        return 0;
    }
    HRESULT SetWaitCursor(bool show) override {
        // Only changes are recorded. The cursor starts hidden, so a first call with false leaves
        // no entry.
        if (show != cursor) calls.push_back(std::string("cursor ") + (show ? "1" : "0"));
        cursor = show;
        return 0;
    }
    bool IsWaitCursor() override { return cursor; }
    bool IsTextDone() override { return true; }
    bool IsNameDone() override { return true; }
    // Counts the requests, then passes them on to the base class, because UpdateState depends on
    // IsFinishRequested.
    HRESULT RequestFinish(int32_t how) override {
        ++finishes;
        return KestScWindow::RequestFinish(how);
    }
    // "text_effect" runs for revealMs, or ends at once on RequestFinish.
    void UpdateState(int32_t elapsed) override {
        // With revealMs at 100, an elapsed time of 96 keeps the state going and 112 ends it. Any
        // other state ends at its first update.
        if (state_ == "text_effect" && elapsed < revealMs && !IsFinishRequested()) return;
        EndState();
    }
    bool cursor = false;
    int32_t revealMs = 100;
    int32_t finishes = 0;
};

// Records the creators' arguments and makes plain sized sprites.
class TestDirector : public KestScDirector {
public:
    ref_ptr<KestSprite> CreateBgSprite(int32_t number, int32_t defocus) override {
        calls.push_back("bg " + std::to_string(number) + " " + std::to_string(defocus));
        return Made(800, 600);
    }
    ref_ptr<KestSprite> CreateCgSprite(int32_t number, bool seen, const char* postfix) override {
        // A null postfix is written out as "(null)", which keeps it distinct from an empty one and
        // avoids building a string from null.
        calls.push_back("cg " + std::to_string(number) + " " + (seen ? "1" : "0") + " " +
                        (postfix != nullptr ? postfix : "(null)"));
        return Made(800, 600);
    }
    // Returns no sprite, so the director has to cope with a figure that could not be made. Just
    // the first argument is recorded.
    ref_ptr<KestSprite> CreateStandSprite(const char* c, const char*, int32_t, int32_t, uint32_t) override {
        calls.push_back(std::string("stand ") + c);
        return ref_ptr<KestSprite>();
    }
    // Stands in for the real history handling; a test sets historyResult to choose what the
    // director gets back.
    KEST_SC_SEQ_RESULT HandleHistory(const char*, const char*, IKScPlayer*) override {
        calls.push_back("handled history");
        return historyResult;
    }
    static ref_ptr<KestSprite> Made(int32_t w, int32_t h) {
        ref_ptr<KestSprite> s(new KestSprite());
        s->SetSize(w, h);
        return s;
    }
    KEST_SC_SEQ_RESULT historyResult = KEST_SC_SEQ_CONTINUE;
    using KestScDirector::pageBreak_;
};

class DirectorTest : public sprite_test::SpriteFrameTest {
public:
    class FrameApp : public KestAppBase {
    public:
        explicit FrameApp(DirectorTest* test) : test_(test) {}
        // The hook runs after the count goes up and before the frame pass, so the first Step calls
        // onFrame(1) and a request posted there is already pending during that frame. If the hook
        // throws, the frame pass and the base Step are skipped.
        HRESULT Step() override {
            ++frames;
            if (onFrame) onFrame(frames);
            test_->Frame(16);
            return KestAppBase::Step();
        }
        int32_t frames = 0;
        std::function<void(int32_t)> onFrame;

    private:
        DirectorTest* test_;
    };

    void SetUp() override {
        SpriteFrameTest::SetUp();
        if (HasFatalFailure()) return;
        calls.clear();
        // This frame runs before the application exists, so it is not counted in frames.
        Frame(16);
        app = ref_ptr<FrameApp>(new FrameApp(this));
        KestRegisterCurrentApp(app.get());
        player = ref_ptr<TestPlayer>(new TestPlayer());
        director = ref_ptr<TestDirector>(new TestDirector());
    }

    void TearDown() override {
        // A test may never have started the director, so Stop is conditional while Term is not.
        // After a failed SetUp the director is null, hence the checks.
        if (director.get() != nullptr && director->IsStarted()) director->Stop();
        if (director.get() != nullptr) director->Term();
        // The director goes before the player it was given in Init, and the application is
        // unregistered before it is released.
        director.release();
        player.release();
        KestRegisterCurrentApp(nullptr);
        app.release();
        SpriteFrameTest::TearDown();
    }

    // Init, a text window and Start.
    void StartWithWindow() {
        director->Init(player.get());
        // The window is set between Init and Start, so the director already has it when it starts.
        window = ref_ptr<TestWindow>(new TestWindow());
        director->SetTextWindow(window.get());
        director->Start();
    }

    // The children of a job, in drawing order.
    static std::vector<KestJob*> Children(KestJob* job) {
        std::vector<KestJob*> out;
        // The handle from BeginEnum must be given back through EndEnum. The returned pointers are
        // borrowed and hold only while the jobs exist.
        KestJobEnumHandle h = job->BeginEnum();
        while (KestJob* child = job->NextEnum(h)) out.push_back(child);
        job->EndEnum(h);
        return out;
    }

    ref_ptr<FrameApp> app;
    ref_ptr<TestPlayer> player;
    ref_ptr<TestDirector> director;
    ref_ptr<TestWindow> window;
};

}  // namespace director_test
