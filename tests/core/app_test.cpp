// The application frame: start-up order, the paced frame, activity, window messages and
// commands, the quit protocol and shutdown, and the fatal ends of start-up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app.h"
#include "core/guids.h"
#include "core/singleton.h"
#include "platform/keyboard.h"
#include "platform/message.h"
#include "platform/text.h"
#include "platform/timer.h"
#include "platform/window.h"
#include "modules/testmods/testmod.h"
#include "tests/core/app_fixture.h"

namespace app_test {
namespace {

using Strings = std::vector<std::string>;

bool IsPublished(const GUID& id) {
    ref_ptr<IUnknown> object;
    return SUCCEEDED(KestQueryInstance<IUnknown>(id, object)) && object.get() != nullptr;
}

TEST_F(AppTest, InitStartsTheServicesInOrder) {
    Boot();
    app->Init();
    const Strings expected = {
        "publish counter",
        "publish window",
        "publish bgmng",
        "display.Init(window,800x600x32,windowed,800x600x32,type 0)",
        "publish display",
        "publish rootjob",
        "publish input",
        "publish mouse",
        "rootjob.SetMouseAndInput(mouse,input)",
        "pcm.Init(window)",
        "music.Init(device)",
        "se.Init(device)",
        "publish pcm",
        "publish music",
        "publish se",
        "publish fontmaker-text",
        "publish fontmaker",
        "font.Create(16,4)",
        "font.Create(10,4)",
        "fontmaker.RegisterFontSet(text)",
        "fontmaker.RegisterFontSet(ruby)",
    };
    EXPECT_EQ(Calls(), expected);

    // The required modules were loaded from the module folder, which now ends in a separator.
    EXPECT_EQ(app->GetAppConfig().moduleFolder, "./module/");
    EXPECT_NE(KestGetInterfaceMng()->GetFactory(CLSID_TestModGood), nullptr) << "the module registers its class";
    EXPECT_EQ(app->GetTimerPeriod(), 1u);

    // The main window: title, class and a frame without sizing border.
    HWND hwnd = Hwnd();
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(static_cast<DWORD>(kp::GetWindowLong(hwnd, kp::GWL_STYLE)) & 0x12CB0000u, 0x12CB0000u);
    EXPECT_EQ(kp::GetWindowText(hwnd), title);

    // The counter is reachable through both of its identifiers' singleton.
    EXPECT_NE(KestIfSingleton<IKCounter>::Get(IID_KestCounterSingleton), nullptr);

    // The two default font sets: 16 and 10 pixels, one style (white, black half-transparent edge).
    ASSERT_EQ(FakeFontMaker::fontSets.size(), 2u);
    for (const char* name : {"text", "ruby"}) {
        const auto& set = FakeFontMaker::fontSets[name];
        auto* font = static_cast<FakeFont*>(set.font.get());
        EXPECT_EQ(font->height_, std::string(name) == "text" ? 16 : 10);
        EXPECT_EQ(font->face_, kp::Lit("ＭＳ Ｐゴシック"));
        const KestFontStyle& s = set.style;
        EXPECT_EQ(s.flags, 0x3003u);
        for (const KestFontColor& c : {s.fill, s.fill2}) {
            EXPECT_EQ((c.r << 24) | (c.g << 16) | (c.b << 8) | c.a, 0xFFFFFFFFu);
        }
        for (const KestFontColor& c : {s.edge, s.edge2}) {
            EXPECT_EQ((c.r << 24) | (c.g << 16) | (c.b << 8) | c.a, 0x7Fu);
        }
        EXPECT_EQ(s.edgeSize, 1);
        EXPECT_EQ(s.shadowX | s.shadowY | s.secondShadowX | s.secondShadowY | s.blurX | s.blurY, 0);
    }
    // The application is active from its first frame.
    EXPECT_TRUE(app->IsActive());
}

TEST_F(AppTest, StepRunsItsStepsInOrder) {
    StartApp();
    app->Step();
    const Strings expected = {
        "counter.Update", "mouse.Update(1)", "input.Update(1)", "se.Update",
        "music.Update",   "display.Render(1)", "rootjob.FramePass",
    };
    EXPECT_EQ(Calls(), expected);
}

// The clock at the end of each of `frames` Steps, as differences from the previous one.
std::vector<uint32_t> FrameTimes(KestApp& app, int frames) {
    std::vector<uint32_t> times;
    uint32_t last = kp::headless::Now();
    for (int i = 0; i < frames; ++i) {
        app.Step();
        times.push_back(kp::headless::Now() - last);
        last = kp::headless::Now();
    }
    return times;
}

TEST_F(AppTest, FramesArePacedByTheIntervalAndASlowFrameDoesNotWait) {
    StartApp();
    app->Step();  // the first frame finds the event signalled
    uint32_t work = 1;
    FakeDisplay::onRender = [&work] { kp::headless::Advance(work); };

    // Active: 10 frames of 1 ms work take 10 intervals of 5 ms.
    const uint32_t start = kp::headless::Now();
    FrameTimes(*app, 10);
    EXPECT_EQ(kp::headless::Now() - start, 50u);

    // A slow frame takes its own time (and the sleep), the next one is paced again.
    work = 30;
    EXPECT_EQ(FrameTimes(*app, 1), std::vector<uint32_t>{30});
    work = 1;
    EXPECT_EQ(FrameTimes(*app, 2), (std::vector<uint32_t>{5, 5}));

    // In the background: the inactive interval, and a slow frame sleeps 4 ms more.
    kp::headless::SetForeground(false);
    FrameTimes(*app, 1);  // the interval armed by the last active frame
    EXPECT_EQ(FrameTimes(*app, 3), (std::vector<uint32_t>{20, 20, 20}));
    work = 30;
    EXPECT_EQ(FrameTimes(*app, 1), std::vector<uint32_t>{34});
    EXPECT_FALSE(app->IsActive());
}

// When every frame takes longer than the interval, the frame's timer has always fired before
// the wait: the messages queued meanwhile (a window timer, the quit) are dispatched all the same.
TEST_F(AppTest, MessagesAreDispatchedWhenEveryFrameIsSlowerThanTheInterval) {
    StartApp();
    app->Step();
    FakeDisplay::onRender = [] { kp::headless::Advance(30); };
    int ticks = 0;
    struct Counter {
        int* ticks;
        LRESULT On(HWND, UINT message, WPARAM wParam, LPARAM, KestWindowCallbackInfo&) {
            if (message == kp::WM_TIMER && wParam == 9) ++*ticks;
            return 0;
        }
    } counter{&ticks};
    ref_ptr<KestWindowCallback> callback = KestCreateCallback_mr5(&counter, &Counter::On);
    app->GetWindow()->AddCallback(callback.get());
    ASSERT_NE(kp::SetTimer(Hwnd(), 9, 50), 0u);
    for (int i = 0; i < 10; ++i) app->Step();  // 300 ms of frames of 30 ms
    EXPECT_GE(ticks, 4);
    kp::KillTimer(Hwnd(), 9);
    app->GetWindow()->RemoveCallback(callback.get());
    kp::PostQuitMessage(0);
    EXPECT_TRUE(StepQuits());
}

// A handler slower than its window timer's period (each tick takes 60 ms of a 50 ms timer), or
// one that posts its message again at once, never holds the frame: each frame dispatches what
// was queued when its pass began, the rest waits for the next frame. The handler kills its timer
// after 20 calls in one frame, so that a frame that would never end fails instead of hanging.
TEST_F(AppTest, AHandlerSlowerThanItsTimerDoesNotHoldTheFrame) {
    struct Case {
        const char* what;
        uint32_t frameWork;  // ms each frame's render takes (30: slower than the interval)
        uint32_t handlerWork;
        bool reposts;
    };
    const Case cases[] = {
        {"slow frame, slow timer handler", 30, 60, false},
        {"paced frame, slow timer handler", 1, 60, false},
        {"slow frame, a handler posting its message again", 30, 0, true},
    };
    constexpr UINT kAgain = kp::WM_APP + 7;
    struct Slow {
        HWND hwnd;
        uint32_t work;
        bool reposts;
        int calls = 0;
        LRESULT On(HWND, UINT message, WPARAM wParam, LPARAM, KestWindowCallbackInfo&) {
            if (!((message == kp::WM_TIMER && wParam == 9) || message == kAgain)) return 0;
            if (++calls >= 20) kp::KillTimer(hwnd, 9);
            kp::headless::Advance(work);
            if (reposts && calls < 20) kp::PostMessage(hwnd, kAgain, 0, 0);
            return 0;
        }
    };
    StartApp();
    app->Step();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeDisplay::onRender = [&c] { kp::headless::Advance(c.frameWork); };
        Slow slow{Hwnd(), c.handlerWork, c.reposts};
        ref_ptr<KestWindowCallback> callback = KestCreateCallback_mr5(&slow, &Slow::On);
        app->GetWindow()->AddCallback(callback.get());
        if (c.reposts) {
            kp::PostMessage(Hwnd(), kAgain, 0, 0);
        } else {
            ASSERT_NE(kp::SetTimer(Hwnd(), 9, 50), 0u);
        }
        std::vector<int> perFrame;
        for (int i = 0; i < 20; ++i) {
            const int before = slow.calls;
            app->Step();
            perFrame.push_back(slow.calls - before);
        }
        for (int calls : perFrame) EXPECT_LE(calls, 2) << ::testing::PrintToString(perFrame);
        EXPECT_GE(slow.calls, 3) << "the handler ran in the frames";
        kp::KillTimer(Hwnd(), 9);
        app->GetWindow()->RemoveCallback(callback.get());
        // The messages still queued go with a frame of their own.
        app->Step();
    }
}

// The drain's pass numbers wrap after 2^32 passes; each frame across the wrap still dispatches
// what was queued before it (with a plain `<` of the numbers nothing was dispatched again).
TEST_F(AppTest, TheDrainDispatchesAcrossTheWrapOfItsPassNumbers) {
    struct Case {
        const char* what;
        uint32_t begun;
        uint32_t reached;
    };
    const Case cases[] = {
        {"from the start", 0, 0},
        {"up to the wrap", 0xFFFFFFFDu, 0xFFFFFFFDu},
        {"over the sign bit", 0x7FFFFFFDu, 0x7FFFFFFDu},
        {"a mark missed before the wrap", 0xFFFFFFFEu, 0xFFFFFFFCu},
    };
    constexpr UINT kPing = kp::WM_APP + 8;
    struct Count {
        int calls = 0;
        LRESULT On(HWND, UINT message, WPARAM, LPARAM, KestWindowCallbackInfo&) {
            if (message == kPing) ++calls;
            return 0;
        }
    };
    StartApp();
    app->Step();
    // Every frame slower than its interval: one pass of the drain per frame.
    FakeDisplay::onRender = [] { kp::headless::Advance(30); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KestSetDrainPasses(c.begun, c.reached);
        Count count;
        ref_ptr<KestWindowCallback> callback = KestCreateCallback_mr5(&count, &Count::On);
        app->GetWindow()->AddCallback(callback.get());
        std::vector<int> perFrame;
        for (int i = 0; i < 6; ++i) {
            const int before = count.calls;
            kp::PostMessage(Hwnd(), kPing, 0, 0);
            app->Step();
            perFrame.push_back(count.calls - before);
        }
        EXPECT_EQ(perFrame, std::vector<int>(6, 1));
        app->GetWindow()->RemoveCallback(callback.get());
    }
}

TEST_F(AppTest, CpuShareSetsBothIntervals) {
    struct Case {
        const char* value;
        int32_t active;
        int32_t inactive;
    } cases[] = {{"-2", 50, 100}, {"-1", 15, 50}, {"0", 5, 20}, {"1", 5, 10}, {"2", 0, 5}, {"max", 0, 0}};
    for (const Case& c : cases) {
        int32_t active = -7;
        int32_t inactive = -7;
        EXPECT_TRUE(KestCpuShareIntervals(c.value, active, inactive)) << c.value;
        EXPECT_EQ(active, c.active) << c.value;
        EXPECT_EQ(inactive, c.inactive) << c.value;
    }
    for (const char* other : {"3", "MAX", "", " 0"}) {
        int32_t active = -7;
        int32_t inactive = -7;
        EXPECT_FALSE(KestCpuShareIntervals(other, active, inactive)) << other;
        EXPECT_EQ(active, -7);
        EXPECT_EQ(inactive, -7);
    }

    // "max": frames are not delayed by the timer; "-2" paces active frames at 50 ms.
    StartApp();
    app->Step();
    FakeDisplay::onRender = [] { kp::headless::Advance(1); };
    ASSERT_TRUE(KestCpuShareIntervals("max", app->activeFrameInterval, app->inactiveFrameInterval));
    FrameTimes(*app, 1);
    EXPECT_EQ(FrameTimes(*app, 3), (std::vector<uint32_t>{1, 1, 1}));
    ASSERT_TRUE(KestCpuShareIntervals("-2", app->activeFrameInterval, app->inactiveFrameInterval));
    FrameTimes(*app, 1);
    EXPECT_EQ(FrameTimes(*app, 2), (std::vector<uint32_t>{50, 50}));
}

TEST_F(AppTest, ActiveOnly200MsAfterAltIsReleased) {
    StartApp();
    app->Step();
    ASSERT_TRUE(app->IsActive());

    kp::headless::InjectKey(kp::VK_MENU, true);
    app->Step();
    EXPECT_FALSE(app->IsActive());
    app->Step();
    EXPECT_FALSE(app->IsActive());
    kp::headless::InjectKey(kp::VK_MENU, false);

    // Inactive frames are 20 ms apart: the 11th frame after the release is past 200 ms.
    std::vector<bool> active;
    for (int i = 0; i < 11; ++i) {
        app->Step();
        active.push_back(app->IsActive());
    }
    for (int i = 0; i < 10; ++i) EXPECT_FALSE(active[i]) << "frame " << i + 1;
    EXPECT_TRUE(active[10]);
    EXPECT_EQ(CallsStartingWith("mouse.Update").back(), "mouse.Update(1)");
}

TEST_F(AppTest, BackgroundWindowIsNotActiveUntil200MsAfterComingForward) {
    StartApp();
    kp::headless::SetForeground(false);
    app->Step();
    EXPECT_FALSE(app->IsActive());
    EXPECT_EQ(CallsStartingWith("input.Update").back(), "input.Update(0)");
    kp::headless::SetForeground(true);
    int frames = 0;
    while (!app->IsActive() && frames < 100) {
        app->Step();
        ++frames;
    }
    EXPECT_EQ(frames, 11);
}

TEST_F(AppTest, CloseAsksWhenConfirmCloseIsSet) {
    struct Case {
        bool confirm;
        int32_t answer;  // 0: no box expected
        bool quits;
    } cases[] = {{true, kp::IDOK, true}, {true, kp::IDCANCEL, false}, {false, 0, true}};
    for (const Case& c : cases) {
        confirmClose = c.confirm;
        StartApp();
        app->Step();
        kp::headless::ClearMessageBoxes();
        if (c.answer != 0) kp::headless::QueueAnswer(c.answer);
        kp::headless::InjectClose();
        EXPECT_EQ(StepQuits(), c.quits) << "confirm " << c.confirm << " answer " << c.answer;
        const auto& boxes = kp::headless::MessageBoxes();
        if (c.answer != 0) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, kp::Lit("終了してもよろしいですか？"));
            EXPECT_EQ(boxes[0].caption, title);
            EXPECT_EQ(boxes[0].type & 0xF, kp::MB_OKCANCEL);
        } else {
            EXPECT_TRUE(boxes.empty());
        }
        // The window stays whatever the answer.
        EXPECT_TRUE(kp::IsWindow(Hwnd()));
        // A requested quit is one-way: every later Step throws again.
        if (c.quits) EXPECT_TRUE(StepQuits());
        else EXPECT_FALSE(StepQuits());
        Shutdown();
    }
}

TEST_F(AppTest, DestroyAndQuitMessagesEndTheRun) {
    StartApp();
    app->Step();
    kp::DestroyWindow(Hwnd());
    EXPECT_TRUE(StepQuits());
    Shutdown();

    StartApp();
    app->Step();
    kp::PostQuitMessage(0);
    EXPECT_TRUE(StepQuits());
}

TEST_F(AppTest, WindowCommandsSetTheDisplayMode) {
    StartApp();
    app->Step();
    struct Case {
        UINT message;
        WPARAM wParam;
        const char* mode;  // expected SetMode call, or "" for none
    } cases[] = {
        {kp::WM_COMMAND, 10000, "display.SetMode(800,600,16,full)"},
        {kp::WM_COMMAND, 10001, ""},
        {kp::WM_COMMAND, 10004, "display.SetMode(800,600,32,window)"},  // from full screen 16
        {kp::WM_COMMAND, 10004, "display.SetMode(800,600,32,full)"},
        {kp::WM_COMMAND, 10003, "display.SetMode(800,600,32,window)"},
        {kp::WM_COMMAND, 10002, "display.SetMode(800,600,32,full)"},
        {kp::WM_COMMAND, 12345, ""},
        {kp::WM_COMMAND, 10003, "display.SetMode(800,600,32,window)"},
        // The maximise command itself goes to full screen without maximising the window.
        {kp::WM_SYSCOMMAND, 0xF030, "display.SetMode(800,600,32,full)"},
    };
    for (const Case& c : cases) {
        Calls().clear();
        kp::PostMessage(Hwnd(), c.message, c.wParam, 0);
        app->Step();
        // Every command first consumes the frame's input (the maximise command becomes one).
        EXPECT_EQ(CallsStartingWith("input.Consume").size(), 1u) << c.wParam;
        Strings got = CallsStartingWith("display.SetMode");
        EXPECT_EQ(got, *c.mode ? Strings{c.mode} : Strings{}) << c.wParam;
    }
    EXPECT_FALSE(kp::IsZoomed(Hwnd()));
}

TEST_F(AppTest, MaximisingTheWindowAnotherWayGoesFullScreenThroughTheSizeMessage) {
    StartApp();
    app->Step();
    // A system command with other low bits (a caption double click) maximises the window
    // first; the resulting WM_SIZE with SIZE_MAXIMIZED asks for full screen.
    kp::PostMessage(Hwnd(), kp::WM_SYSCOMMAND, 0xF032, 0);
    app->Step();
    app->Step();
    EXPECT_TRUE(kp::IsZoomed(Hwnd()));
    EXPECT_EQ(CallsStartingWith("display.SetMode"), Strings{"display.SetMode(800,600,32,full)"});
}

TEST_F(AppTest, F10NeverReachesTheDefaultProcedure) {
    StartApp();
    for (UINT message : {kp::WM_KEYDOWN, kp::WM_KEYUP, kp::WM_SYSKEYDOWN, kp::WM_SYSKEYUP}) {
        KestWindowCallbackInfo f10;
        app->WindowProc(Hwnd(), message, kp::VK_F10, 0, f10);
        EXPECT_TRUE(f10.handled) << message;
        KestWindowCallbackInfo f9;
        app->WindowProc(Hwnd(), message, 0x78 /* F9 */, 0, f9);
        EXPECT_FALSE(f9.handled) << message;
    }
}

// Which messages stop at the frame ("handled") and which post the full-screen command, in a
// window and in full screen.
TEST_F(AppTest, WindowMessagesAreHandledOrPassedOnAsTheTableSays) {
    StartApp();
    app->Step();
    struct Case {
        bool fullScreen;
        UINT message;
        WPARAM wParam;
        bool handled;
        bool postsFullScreen;
    } cases[] = {
        {false, kp::WM_SYSCOMMAND, kp::SC_MAXIMIZE, true, true},
        {true, kp::WM_SYSCOMMAND, kp::SC_MAXIMIZE, false, false},
        {false, kp::WM_SYSCOMMAND, kp::SC_MAXIMIZE | 2, false, false},  // the low bits count
        {false, kp::WM_SIZE, kp::SIZE_MAXIMIZED, false, true},
        {true, kp::WM_SIZE, kp::SIZE_MAXIMIZED, false, false},
        {false, kp::WM_SIZE, kp::SIZE_MINIMIZED, false, false},
        {false, kp::WM_MOVE, 0, false, false},
        {false, kp::WM_COMMAND, KEST_CMD_NOTHING, false, false},
        {false, kp::WM_KEYDOWN, 'A', false, false},
        {false, kp::WM_CLOSE, 0, true, false},
        {false, kp::WM_DESTROY, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "message " << c.message << " wParam " << c.wParam << " full "
                                        << c.fullScreen);
        app->GetDisplay()->SetMode(800, 600, 32, c.fullScreen);
        kp::MSG msg{};
        while (kp::PeekMessage(&msg, nullptr, 0, 0, kp::PM_REMOVE)) {
        }
        KestWindowCallbackInfo info;
        EXPECT_EQ(app->WindowProc(Hwnd(), c.message, c.wParam, 0, info), 0);
        EXPECT_EQ(info.handled, c.handled);
        bool posted = false;
        while (kp::PeekMessage(&msg, nullptr, 0, 0, kp::PM_REMOVE)) {
            if (msg.message == kp::WM_COMMAND && msg.wParam == KEST_CMD_FULLSCREEN32) posted = true;
        }
        EXPECT_EQ(posted, c.postsFullScreen);
    }
}

// Init appends the separator to a module folder named without one (the modules load from
// there), and keeps a saved window size between 1/100 of the design size and the design size.
TEST_F(AppTest, InitNormalisesTheModuleFolderAndTheSavedSize) {
    std::filesystem::rename(dir / "module", dir / "plugins");
    kest_test::WriteFile(dir / "config.cfg", "[system]\r\nmodule=plugins\r\n");
    Boot();
    app->LoadSettings("config.cfg");
    const int32_t placement[6] = {0, 0, 3, 90000, 0, 32};
    app->SetAppConfig(nullptr, placement);
    EXPECT_EQ(InitUntilFatal(), Strings{});
    EXPECT_EQ(app->GetAppConfig().moduleFolder, "plugins\\");
    EXPECT_NE(KestGetInterfaceMng()->GetFactory(CLSID_TestModGood), nullptr);
    EXPECT_EQ(app->GetPlacement().width, 8);
    EXPECT_EQ(app->GetPlacement().height, 600);
}

// Without a "[system] module" key the module folder is empty: the modules are found by their
// bare names in the game folder.
TEST_F(AppTest, WithoutTheModuleKeyTheModulesAreLookedUpInTheGameFolder) {
    for (const char* name : {"loader.dll", "secure.dll"}) std::filesystem::rename(dir / "module" / name, dir / name);
    kest_test::WriteFile(dir / "config.cfg", "[setting]\r\nscreen=window\r\n");
    Boot();
    app->LoadSettings("config.cfg");
    EXPECT_EQ(InitUntilFatal(), Strings{});
    EXPECT_EQ(app->GetAppConfig().moduleFolder, "");
    EXPECT_NE(KestGetInterfaceMng()->GetFactory(CLSID_TestModGood), nullptr);
}

TEST_F(AppTest, AltEnterTogglesWindowAndFullScreen) {
    StartApp();
    app->Step();
    for (const char* expected : {"display.SetMode(800,600,32,full)", "display.SetMode(800,600,32,window)"}) {
        Calls().clear();
        kp::headless::InjectKey(kp::VK_MENU, true);
        kp::headless::InjectKey(kp::VK_RETURN, true);
        kp::headless::InjectKey(kp::VK_RETURN, false);
        kp::headless::InjectKey(kp::VK_MENU, false);
        app->Step();
        EXPECT_EQ(CallsStartingWith("display.SetMode"), Strings{expected});
    }
}

TEST_F(AppTest, WindowMovesAndSizesAreKeptOnlyWhileWindowed) {
    StartApp();
    app->Step();
    kp::SetWindowPos(Hwnd(), nullptr, 40, 50, 0, 0, kp::SWP_NOSIZE | kp::SWP_NOZORDER);
    app->Step();
    EXPECT_EQ(app->GetPlacement().x, 40);
    EXPECT_EQ(app->GetPlacement().y, 50);
    KestWindowCallbackInfo info;
    app->WindowProc(Hwnd(), kp::WM_SIZE, kp::SIZE_RESTORED, kp::MAKELPARAM(640, 480), info);
    EXPECT_EQ(app->GetPlacement().width, 640);
    EXPECT_EQ(app->GetPlacement().height, 480);

    // In full screen neither a move nor a size is recorded.
    app->GetDisplay()->SetMode(800, 600, 32, true);
    kp::SetWindowPos(Hwnd(), nullptr, 70, 80, 0, 0, kp::SWP_NOSIZE | kp::SWP_NOZORDER);
    app->Step();
    app->WindowProc(Hwnd(), kp::WM_SIZE, kp::SIZE_RESTORED, kp::MAKELPARAM(320, 240), info);
    EXPECT_EQ(app->GetPlacement().x, 40);
    EXPECT_EQ(app->GetPlacement().width, 640);
}

TEST_F(AppTest, QuitInANestedModalLoopUnwindsToRunAndTermStillRuns) {
    Boot();
    bool afterInnerLoop = false;
    int frames = 0;
    app->main = [&](TestApp& self) {
        for (;;) {
            KestGetCurrentApp()->Step();
            for (;;) {  // a screen's own modal loop
                KestGetCurrentApp()->Step();
                if (++frames == 3) self.RequestQuit(0);
            }
            afterInnerLoop = true;
        }
    };
    EXPECT_EQ(app->Run(), S_OK);
    EXPECT_FALSE(afterInnerLoop);
    EXPECT_EQ(frames, 3);
    EXPECT_FALSE(app->IsRunning());
    EXPECT_EQ(KestGetCurrentApp(), nullptr);

    // Term: the mode in use goes to the placement, full screen is left, the tree emptied,
    // and the services unpublished in this order.
    Strings term;
    bool seen = false;
    for (const std::string& c : Calls()) {
        if (c == "display.ApplyMode") seen = true;
        if (seen && c != "rootjob.FramePass") term.push_back(c);
    }
    const Strings expected = {
        "display.ApplyMode", "rootjob.RemoveAllChildren",
        "unpublish display", "unpublish rootjob",        "unpublish counter-get",
        "unpublish window",  "unpublish bgmng",          "unpublish unused",
        "unpublish mouse",   "unpublish input",          "unpublish pcm",
        "unpublish music",   "unpublish se",             "unpublish fontmaker",
        "unpublish fontmaker-text",
    };
    EXPECT_EQ(term, expected);
    EXPECT_TRUE(IsPublished(IID_KestCounterInstance));
    EXPECT_TRUE(IsPublished(IID_KestAppManagerInstance));
    EXPECT_FALSE(IsPublished(IID_KestDisplayInstance));
}

TEST_F(AppTest, TermRecordsTheModeInUse) {
    StartApp();
    app->GetDisplay()->SetMode(800, 600, 16, true);
    app->Term();
    EXPECT_TRUE(app->GetPlacement().fullScreen);
    EXPECT_EQ(app->GetPlacement().bitsPerPixel, 16);
}

TEST_F(AppTest, RegisteringAnotherApplicationAsksTheRunningOneToQuit) {
    Boot();
    app->main = [](TestApp& self) {
        ref_ptr<TestApp> other(new TestApp());
        KestRegisterCurrentApp(other.get());
        EXPECT_EQ(KestGetCurrentApp(), other.get());
        EXPECT_TRUE(self.IsQuitRequested());
    };
    app->Run();
}

TEST_F(AppTest, FatalEndsOfStartUp) {
    struct Case {
        const char* name;
        std::function<void(AppTest&)> arrange;
        const char* text;
    } cases[] = {
        {"no loader", [](AppTest& t) { std::filesystem::remove(t.dir / "module/loader.dll"); },
         "必要モジュールの呼び出しに失敗しました(3)"},
        {"no cipher", [](AppTest& t) { std::filesystem::remove(t.dir / "module/secure.dll"); },
         "必要モジュールの呼び出しに失敗しました(7)"},
        {"folder outside the game folder",
         [](AppTest& t) {
             kest_test::WriteFile(t.dir / "config.cfg", "[system]\nmodule=../module/\n");
         },
         "必要モジュールの呼び出しに失敗しました(3)"},
        {"display", [](AppTest& t) { t.MakeUncreatable(CLSID_KestDisplayDx9); }, "必要インターフェイスの取得に失敗しました(2)"},
        {"counter", [](AppTest& t) { t.MakeUncreatable(CLSID_KestCounter); }, "カウンタを作成できませんでした"},
        {"window", [](AppTest& t) { t.MakeUncreatable(CLSID_KestWindow); }, "メインウィンドウを作成できませんでした"},
        {"pictures", [](AppTest& t) { t.MakeUncreatable(CLSID_KestBgMng); }, "画像マネージャを作成できませんでした"},
        {"input", [](AppTest& t) { t.MakeUncreatable(CLSID_KestInput); }, "入力を作成できませんでした"},
        {"mouse", [](AppTest& t) { t.MakeUncreatable(CLSID_KestMouse); }, "マウスを作成できませんでした"},
        {"font maker", [](AppTest& t) { t.MakeUncreatable(CLSID_KestFontMaker); }, "フォントメーカーを作成できませんでした"},
        {"fonts", [](AppTest& t) { t.MakeUncreatable(CLSID_KestFont); }, "フォントを作成できませんでした"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange(*this);
        Boot();
        if (std::filesystem::exists(dir / "config.cfg")) app->LoadSettings("config.cfg");
        EXPECT_EQ(InitUntilFatal(), (Strings{kp::Lit(c.text), kp::Lit("システムを終了します")}));
        // Back to a working folder for the next case.
        Shutdown();
        overrides.clear();
        std::filesystem::remove(dir / "config.cfg");
        const std::filesystem::path good = std::filesystem::path(KEST_BUILD_DIR) / "testmods/module/tm_good.dll";
        for (const char* name : {"module/loader.dll", "module/secure.dll"}) {
            if (!std::filesystem::exists(dir / name)) std::filesystem::copy_file(good, dir / name);
        }
    }
}

TEST_F(AppTest, FailingAcceleratedDisplayFallsBackToSoftwareWithoutSavingTheFlags) {
    kest_test::WriteFile(dir / "config.cfg",
                         "[system]\r\nmodule=./module/\r\n[config]\r\nuse_d3d=true\r\nno_resolution_change_fullscreen=true\r\n");
    FakeDisplay::initResult[2] = E_FAIL;
    Boot();
    app->LoadSettings("config.cfg");
    app->Init();
    EXPECT_EQ(CallsStartingWith("display.Init"),
              (Strings{"display.Init(window,800x600x32,windowed,800x600x32,type 2)",
                       "display.Init(window,800x600x32,windowed,800x600x32,type 0)"}));
    EXPECT_FALSE(app->GetAppConfig().useD3d);
    EXPECT_FALSE(app->GetAppConfig().noResolutionChangeFullscreen);
    app->Term();
    app->SaveSettings("config.cfg");
    const std::string saved = kest_test::ReadFile(dir / "config.cfg");
    EXPECT_NE(saved.find("use_d3d=true"), std::string::npos) << saved;
    EXPECT_NE(saved.find("no_resolution_change_fullscreen=true"), std::string::npos) << saved;
}

TEST_F(AppTest, WorkingAcceleratedDisplayIsInitialisedOnce) {
    kest_test::WriteFile(dir / "config.cfg", "[system]\nmodule=./module/\n[config]\nuse_d3d=TRUE\n");
    Boot();
    app->LoadSettings("config.cfg");
    app->Init();
    EXPECT_EQ(CallsStartingWith("display.Init"),
              Strings{"display.Init(window,800x600x32,windowed,800x600x32,type 1)"});
    EXPECT_TRUE(app->GetAppConfig().useD3d);
}

TEST_F(AppTest, WithoutASoundDeviceMusicAndSoundEffectsStayUnpublished) {
    withSound = false;
    MakeUncreatable(CLSID_KestPcmDevice);  // the engine's own device class is registered too
    Boot();
    app->Init();
    EXPECT_TRUE(CallsStartingWith("music.Init").empty());
    EXPECT_TRUE(CallsStartingWith("se.Init").empty());
    for (const GUID* id : {&IID_KestPcmDeviceInstance, &IID_KestMusicMngInstance, &IID_KestSeMngInstance}) {
        EXPECT_FALSE(IsPublished(*id));
    }
    EXPECT_TRUE(IsPublished(IID_KestFontMakerInstance));
    app->Step();  // everything else runs
}

TEST_F(AppTest, SavedPositionIsPulledOntoTheScreen) {
    struct Case {
        const char* pos;
        int32_t screenW, screenH;
        int32_t x, y;
    } cases[] = {
        {"-20,30", 1280, 1024, 0, 30},
        {"2000,2000", 1280, 1024, 480, 424},
        {"100,100", 640, 480, 0, 0},  // a screen smaller than the design size: never negative
        {"5", 1280, 1024, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pos);
        kp::headless::SetScreenSize(c.screenW, c.screenH);
        kest_test::WriteFile(dir / "config.cfg", std::string("[system]\nmodule=./module/\n[setting]\npos=") + c.pos + "\n");
        StartApp();
        EXPECT_EQ(app->GetPlacement().x, c.x);
        EXPECT_EQ(app->GetPlacement().y, c.y);
        RECT rect{};
        kp::GetWindowRect(Hwnd(), &rect);
        EXPECT_EQ(rect.left, c.x);
        EXPECT_EQ(rect.top, c.y);
        Shutdown();
    }
}

}  // namespace
}  // namespace app_test
