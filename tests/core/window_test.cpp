// The main window: the callback list, the cursor callback, attaching, and accelerator tables.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/window.h"
#include "platform/headless.h"

namespace {

// A callback owner that records the messages it sees.
struct Recorder {
    // The log is kept by pointer so that several recorders can write to one list, which then shows
    // the order of their calls.
    Recorder(std::vector<std::string>* log, std::string name, bool handles)
        : log(log), name(std::move(name)), handles(handles) {}
    LRESULT On(HWND, UINT message, WPARAM, LPARAM, KestWindowCallbackInfo& info) {
        // Other messages return 0 with info untouched, so the walk goes on and the log holds only
        // the test's own message.
        if (message != kTestMessage) return 0;
        log->push_back(name);
        if (action) action(info);
        // Written after the action has run, so an action cannot decide whether the message counts
        // as handled; the handles flag does.
        info.handled = handles;
        return handles ? result : 0;
    }
    // The callback is bound to this recorder, which must live as long as messages can reach it.
    // Each call makes a new callback, so a test keeps the result if it wants to remove it or add
    // it again.
    ref_ptr<KestWindowCallback> Make() { return KestCreateCallback_mr5(this, &Recorder::On); }

    // Taken from the range above WM_USER, so the messages the platform sends of its own accord do
    // not reach the log.
    static constexpr UINT kTestMessage = kp::WM_USER + 5;
    std::vector<std::string>* log;
    std::string name;
    bool handles;
    // Differs from the 0 of an unhandled message, so the result of Send shows who answered.
    LRESULT result = 77;
    std::function<void(KestWindowCallbackInfo&)> action;
};

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The tests create and destroy windows freely, so they stop here unless the headless
        // platform is in use.
        ASSERT_TRUE(kp::headless::IsActive());
        window = ref_ptr<KestWindow>(new KestWindow());
        // No class name is given, so the window makes one up; GeneratedClassNamesDiffer looks at
        // the result.
        window->CreateEx(0, "test", kp::WS_OVERLAPPEDWINDOW, 10, 20, 400, 300, nullptr, nullptr);
        ASSERT_NE(window->GetHandle(), nullptr);
    }
    // Asks the window for its handle, so it needs a live window object; a test that gives the
    // object up in a callback must keep the handle itself.
    LRESULT Send(UINT message, WPARAM w = 0, LPARAM l = 0) {
        return kp::SendMessage(window->GetHandle(), message, w, l);
    }
    ref_ptr<KestWindow> window;
    std::vector<std::string> log;
};

TEST_F(WindowTest, GeneratedClassNamesDiffer) {
    ref_ptr<KestWindow> other(new KestWindow());
    other->Create("other", kp::WS_POPUP, 0, 0, 100, 100, nullptr, "");
    const std::string& a = window->GetClassName();
    const std::string& b = other->GetClassName();
    EXPECT_NE(a, b);
    for (const std::string* name : {&a, &b}) {
        // "KW" and 16 upper-case hexadecimal digits make 18 characters; the search below starts at
        // offset 2 to skip the letters in front.
        ASSERT_EQ(name->size(), 18u);
        EXPECT_EQ(name->substr(0, 2), "KW");
        EXPECT_EQ(name->find_first_not_of("0123456789ABCDEF", 2), std::string::npos) << *name;
    }
    // A given class name is registered and kept.
    ref_ptr<KestWindow> named(new KestWindow());
    named->Create("named", kp::WS_POPUP, 0, 0, 50, 50, nullptr, "DRAVIN_APP_CLASS");
    EXPECT_EQ(named->GetClassName(), "DRAVIN_APP_CLASS");
    EXPECT_TRUE(kp::IsClassRegistered("DRAVIN_APP_CLASS"));
}

TEST_F(WindowTest, CallbacksRunFrontFirstAndHandledStopsTheWalk) {
    Recorder a(&log, "a", false), b(&log, "b", false), c(&log, "c", true), d(&log, "d", false);
    auto ca = a.Make(), cb = b.Make(), cc = c.Make(), cd = d.Make();
    window->AddCallback(ca);
    window->AddCallback(cb);
    // Nobody handles the message, so it passes through both entries and the result is 0. b was
    // added last and is called first.
    EXPECT_EQ(Send(Recorder::kTestMessage), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"b", "a"}));

    log.clear();
    window->AddCallback(cc);  // handles: a and b (added before it) no longer see the message
    window->AddCallback(cd);
    // The list now runs d, c, b, a. d lets the message pass and c handles it, so the result is c's
    // 77 and the walk ends there.
    EXPECT_EQ(Send(Recorder::kTestMessage), 77);
    EXPECT_EQ(log, (std::vector<std::string>{"d", "c"}));

    // Handling WM_CLOSE keeps the default procedure (which destroys the window) away.
    struct CloseEater {
        LRESULT On(HWND, UINT message, WPARAM, LPARAM, KestWindowCallbackInfo& info) {
            if (message == kp::WM_CLOSE) info.handled = true;
            return 0;
        }
    } eater;
    window->AddCallback(KestCreateCallback_mr5(&eater, &CloseEater::On));
    Send(kp::WM_CLOSE);
    EXPECT_TRUE(kp::IsWindow(window->GetHandle()));
}

// Adding an entry that is already in the list moves it to the front and does not make a second
// one: a, b, a leaves two entries with a first.
TEST_F(WindowTest, CallbackAddedTwiceSitsOnceAtTheFront) {
    Recorder a(&log, "a", false), b(&log, "b", false);
    auto ca = a.Make(), cb = b.Make();
    size_t base = window->GetCallbackCount();  // the cursor callback
    window->AddCallback(ca);
    window->AddCallback(cb);
    window->AddCallback(ca);
    EXPECT_EQ(window->GetCallbackCount(), base + 2);
    Send(Recorder::kTestMessage);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
    window->RemoveCallback(ca.get());
    // Removing a callback that is no longer in the list does nothing, so the count drops by one
    // and not by two.
    window->RemoveCallback(ca.get());
    EXPECT_EQ(window->GetCallbackCount(), base + 1);
}

TEST_F(WindowTest, CallbackMayRemoveItselfOrAnotherDuringDispatch) {
    Recorder a(&log, "a", false), b(&log, "b", false), c(&log, "c", false);
    auto ca = a.Make(), cb = b.Make(), cc = c.Make();
    window->AddCallback(ca);
    window->AddCallback(cb);
    window->AddCallback(cc);  // order: c, b, a
    // c removes a (not yet called); b removes itself.
    c.action = [&](KestWindowCallbackInfo& info) { info.window->RemoveCallback(ca.get()); };
    // Removes the entry that is being called, after which the walk must still find its way on.
    b.action = [&](KestWindowCallbackInfo& info) { info.window->RemoveCallback(cb.get()); };
    Send(Recorder::kTestMessage);
    EXPECT_EQ(log, (std::vector<std::string>{"c", "b"}));
    log.clear();
    // Cleared because its work is done. The list now holds only c, besides the window's own cursor
    // callback.
    c.action = nullptr;
    // The only references to b's callback were the list's and ours; dropping ours now frees it.
    cb.release();
    Send(Recorder::kTestMessage);
    EXPECT_EQ(log, (std::vector<std::string>{"c"}));
}

TEST_F(WindowTest, CallbackAddedDuringDispatchSeesTheNextMessage) {
    Recorder a(&log, "a", false), late(&log, "late", false);
    auto ca = a.Make(), cl = late.Make();
    window->AddCallback(ca);
    // The new entry goes to the front, which the walk has already passed, so it first runs for the
    // next message.
    a.action = [&](KestWindowCallbackInfo& info) { info.window->AddCallback(cl); };
    Send(Recorder::kTestMessage);
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
    // Otherwise a would add the callback again on each message.
    a.action = nullptr;
    log.clear();
    Send(Recorder::kTestMessage);
    EXPECT_EQ(log, (std::vector<std::string>{"late", "a"}));
}

TEST_F(WindowTest, CallbackMayDestroyAndReleaseTheWindow) {
    Recorder a(&log, "a", false), b(&log, "b", false);
    auto ca = a.Make(), cb = b.Make();
    window->AddCallback(ca);
    window->AddCallback(cb);
    // Kept apart because the callback empties window: Send could not ask it for the handle, and
    // IsWindow needs the handle at the end.
    HWND hwnd = window->GetHandle();
    b.action = [&](KestWindowCallbackInfo& info) {
        // The message is still being dispatched when the window is destroyed. The walk must stop
        // there: a, next in the list, is not called.
        info.window->Destroy();
        window.release();  // the last reference: the window goes once the message is done
    };
    kp::SendMessage(hwnd, Recorder::kTestMessage, 0, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"b"}));
    EXPECT_FALSE(kp::IsWindow(hwnd));
}

TEST_F(WindowTest, EntryWhoseHolderLetGoIsDropped) {
    Recorder a(&log, "a", false);
    auto ca = a.Make();
    window->AddCallback(ca);
    // Taken while the entry is still whole; it counts a's callback and the window's cursor
    // callback.
    size_t count = window->GetCallbackCount();
    // The owner goes away: its holder, shared with the window's entry, lets go of the callback.
    ca.holder()->release();
    ca.holder()->strong = 0;
    Send(Recorder::kTestMessage);
    EXPECT_TRUE(log.empty());
    // Nobody called RemoveCallback: sending the message is enough to drop an entry whose callback
    // is gone.
    EXPECT_EQ(window->GetCallbackCount(), count - 1);
}

TEST_F(WindowTest, CursorHidesAndShowsOverTheClientArea) {
    HCURSOR arrow = kp::LoadCursor(kp::IDC_ARROW);
    // Sets a known cursor, so that the checks can tell a hidden cursor, which reads as null, from
    // one that is shown again.
    kp::SetCursor(arrow);
    window->SetCursorShown(false);
    // The low word of the parameter says which part of the window the mouse is over, the high word
    // which message caused the call. The result 1 means the cursor has been dealt with.
    EXPECT_EQ(Send(kp::WM_SETCURSOR, 0, kp::MAKELPARAM(kp::HTCLIENT, kp::WM_MOUSEMOVE)), 1);
    EXPECT_EQ(kp::GetCursor(), nullptr);
    window->SetCursorShown(true);
    EXPECT_EQ(Send(kp::WM_SETCURSOR, 0, kp::MAKELPARAM(kp::HTCLIENT, kp::WM_MOUSEMOVE)), 1);
    EXPECT_EQ(kp::GetCursor(), arrow);
    // Over the frame the cursor callback stays out; the default procedure decides.
    window->SetCursorShown(false);
    Send(kp::WM_SETCURSOR, 0, kp::MAKELPARAM(kp::HTCAPTION, kp::WM_MOUSEMOVE));
    EXPECT_EQ(kp::GetCursor(), arrow);
    // Callbacks added later see WM_SETCURSOR before the cursor callback.
    struct Eater {
        LRESULT On(HWND, UINT message, WPARAM, LPARAM, KestWindowCallbackInfo& info) {
            // Handled here, so the message does not reach the cursor callback. The cursor is still
            // switched to hidden, yet the arrow stays and the result is 5.
            info.handled = message == kp::WM_SETCURSOR;
            return 5;
        }
    } eater;
    window->AddCallback(KestCreateCallback_mr5(&eater, &Eater::On));
    EXPECT_EQ(Send(kp::WM_SETCURSOR, 0, kp::MAKELPARAM(kp::HTCLIENT, kp::WM_MOUSEMOVE)), 5);
    EXPECT_EQ(kp::GetCursor(), arrow);
}

TEST_F(WindowTest, GeometryHelpers) {
    // This size is that of the client area, without the frame; SetSize and GetSize further down
    // deal with the whole window. Each setter is checked with its own getter.
    ASSERT_TRUE(window->SetClientSize(800, 600));
    int32_t w = 0, h = 0;
    window->GetClientSize(&w, &h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    window->SetPosition(33, 44);
    int32_t x = 0, y = 0;
    window->GetPosition(&x, &y);
    EXPECT_EQ(x, 33);
    EXPECT_EQ(y, 44);
    window->SetSize(300, 200);
    window->GetSize(&w, &h);
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 200);

    window->SetTitle("title");
    EXPECT_EQ(kp::GetWindowText(window->GetHandle()), "title");
    EXPECT_FALSE(window->IsVisible());
    window->Show(true);
    EXPECT_TRUE(window->IsVisible());
    window->SetTopMost(true);
    EXPECT_TRUE(kp::IsTopMost(window->GetHandle()));

    // The first argument names the style bits to clear, the second those to set. Both are checked,
    // since a call that only added WS_POPUP would leave the caption in place.
    window->ModifyStyle(kp::WS_CAPTION | kp::WS_THICKFRAME, kp::WS_POPUP, kp::SWP_FRAMECHANGED);
    DWORD style = static_cast<DWORD>(kp::GetWindowLong(window->GetHandle(), kp::GWL_STYLE));
    EXPECT_EQ(style & (kp::WS_CAPTION | kp::WS_THICKFRAME), 0u);
    EXPECT_NE(style & kp::WS_POPUP, 0u);
}

TEST_F(WindowTest, SetIconSendsTheIconBigThenSmall) {
    struct IconWatcher {
        LRESULT On(HWND, UINT message, WPARAM w, LPARAM l, KestWindowCallbackInfo&) {
            // The first parameter tells which icon is meant and the second carries the handle. The
            // message is noted but not marked as handled, so it goes on through the list.
            if (message == kp::WM_SETICON) seen.emplace_back(w, kp::MessagePointer(l));
            return 0;
        }
        std::vector<std::pair<WPARAM, void*>> seen;
    } watcher;
    window->AddCallback(KestCreateCallback_mr5(&watcher, &IconWatcher::On));
    int marker = 0;
    // The address of a local variable serves as a handle that can be recognised; the test only
    // compares it and draws nothing.
    auto icon = reinterpret_cast<HICON>(&marker);
    EXPECT_EQ(window->SetIcon(icon), S_OK);
    const std::vector<std::pair<WPARAM, void*>> expected{{1, &marker}, {0, &marker}};  // ICON_BIG, ICON_SMALL
    EXPECT_EQ(watcher.seen, expected);
}

// A window the object created itself keeps its callbacks when someone else destroys it. Destroy
// then empties the list, the cursor callback included, although the handle is already null.
TEST_F(WindowTest, OutsideDestroyClearsTheHandleButKeepsCallbacks) {
    Recorder a(&log, "a", false);
    auto ca = a.Make();
    window->AddCallback(ca);
    size_t count = window->GetCallbackCount();
    kp::DestroyWindow(window->GetHandle());
    EXPECT_EQ(window->GetHandle(), nullptr);
    EXPECT_EQ(window->GetCallbackCount(), count);
    window->Destroy();
    EXPECT_EQ(window->GetCallbackCount(), 0u);
}

// A plain platform window with a procedure of its own, attached by subclassing.
std::vector<UINT> g_previousSaw;
// A window procedure is a plain function without an object, so it notes the messages in a global
// list. It passes them on to the default procedure, so the window behaves as usual.
LRESULT PreviousProc(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
    g_previousSaw.push_back(message);
    return kp::DefWindowProc(hwnd, message, w, l);
}

TEST(WindowAttach, SubclassRoutesToCallbacksThenThePreviousProcedure) {
    kp::WNDCLASS wc;
    wc.className = "PlainClass";
    wc.proc = &PreviousProc;
    ASSERT_NE(kp::RegisterClass(wc), 0);
    HWND hwnd = kp::CreateWindowEx(0, "PlainClass", "plain", kp::WS_POPUP, 0, 0, 64, 64, nullptr);
    ASSERT_NE(hwnd, nullptr);

    ref_ptr<KestWindow> window(new KestWindow());
    window->Attach(hwnd);
    std::vector<std::string> log;
    Recorder a(&log, "a", false), b(&log, "b", true);
    auto ca = a.Make();
    window->AddCallback(ca);
    // Drops the messages from creating and attaching the window, so that the comparison below sees
    // one message only.
    g_previousSaw.clear();
    kp::SendMessage(hwnd, Recorder::kTestMessage, 0, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
    // A message no callback handles goes on to the procedure the window had before, exactly once.
    EXPECT_EQ(g_previousSaw, (std::vector<UINT>{Recorder::kTestMessage}));

    auto cb = b.Make();
    window->AddCallback(cb);
    g_previousSaw.clear();
    kp::SendMessage(hwnd, Recorder::kTestMessage, 0, 0);
    // b handles the message, so it ends in the callback list and the earlier procedure sees
    // nothing of it.
    EXPECT_TRUE(g_previousSaw.empty());

    // Destroying the window detaches the object: no handle, no callbacks, old procedure back.
    kp::DestroyWindow(hwnd);
    EXPECT_EQ(window->GetHandle(), nullptr);
    // An attached window loses its callbacks along with its handle, unlike the window of
    // OutsideDestroyClearsTheHandleButKeepsCallbacks.
    EXPECT_EQ(window->GetCallbackCount(), 0u);
}

TEST(WindowAccel, AddingKeepsEarlierEntries) {
    WINHAccel accel;
    // There is no table until the first entry is added.
    EXPECT_EQ(accel.GetHandle(), nullptr);
    ASSERT_TRUE(accel.AddAccel(kp::ACCEL{kp::FVIRTKEY | kp::FALT, 0x0D, 10004}));
    ASSERT_TRUE(accel.AddAccel(kp::ACCEL{kp::FVIRTKEY | kp::FCONTROL, 'Q', 10005}));
    // Without a buffer the call returns the number of entries. It is checked first because the
    // array below has room for exactly two.
    ASSERT_EQ(kp::CopyAcceleratorTable(accel.GetHandle(), nullptr, 0), 2);
    kp::ACCEL entries[2];
    ASSERT_EQ(kp::CopyAcceleratorTable(accel.GetHandle(), entries, 2), 2);
    // The entries keep the order in which they were added: 10004 stays in front of 10005.
    EXPECT_EQ(entries[0].cmd, 10004);
    EXPECT_EQ(entries[0].key, 0x0D);
    EXPECT_EQ(entries[1].cmd, 10005);
}

}  // namespace
