// The player's observe job: the skip mode from the input actions, the pending request and the
// skip-to-menu state; the volumes given to the sound services; the cursor glide to a newly
// focused control; the cursor's hide delay; and a job whose player is gone.
#include <gtest/gtest.h>

#include <string>

#include "scenario/sc_actions.h"
#include "services_fixture.h"

using namespace kest_scenario_test;

namespace {

// An application whose activity the test chooses.
class ToggleApp : public KestAppBase {
public:
    // Read through the registered current application, so a test can change it between two frames.
    bool IsActive() override { return active; }
    bool active = true;
};

// A root job whose focused sprite the test chooses.
class FocusRoot : public KestRootJob {
public:
    KestJob* GetFocusSprite() override { return focus; }
    // Not owned: the test keeps the sprite alive while it is set here. Null means that nothing has
    // the focus.
    KestJob* focus = nullptr;
};

// Puts fakes in place of the application, the root job and the sound services, then drives the
// observe job by hand. A test writes settings or input, calls Frame once and reads the result from
// the player or the fakes, so no frame loop or clock is involved.
class Observe : public ServicesTest {
protected:
    Observe() {
        toggle = new ToggleApp();
        KestRegisterCurrentApp(toggle.get());
        root = new FocusRoot();
        device = new app_test::FakePcmDevice();
        music = new app_test::FakeMusicMng();
        se = new app_test::FakeSeMng();
        // The registrations are made with raw pointers, while the ref_ptr members hold references
        // to the fakes for the life of the fixture.
        KestRegisterInstance(IID_KestRootJobInstance, root.get());
        KestRegisterInstance(IID_KestPcmDeviceInstance, device.get());
        KestRegisterInstance(IID_KestMusicMngInstance, music.get());
        KestRegisterInstance(IID_KestSeMngInstance, se.get());
    }

    // The screen and volume options under "config/" are set in this tree; the "avg/" play states
    // are in the separate settings tree that Setting reads.
    IKCDBNode* Global() { return player->GetGlobalNode(); }
    int32_t Setting(const char* path) { return LongAt(settings.get(), path); }
    // One direct pass of the job. Nothing is updated between two calls except what the test itself
    // changes.
    void Frame() { player->GetObserveJob()->OnFrame(); }

    ref_ptr<ToggleApp> toggle;
    ref_ptr<FocusRoot> root;
    ref_ptr<app_test::FakePcmDevice> device;
    ref_ptr<app_test::FakeMusicMng> music;
    ref_ptr<app_test::FakeSeMng> se;
};

TEST_F(Observe, VolumesReachTheSoundServices) {
    // The levels follow -50 times the square of the step, with the step limited to -10 through 0.
    // So -3 gives -450, -12 counts as -10 and gives -5000, and 5 counts as 0. Mute replaces the
    // master level alone with -10000; in the last row music and effects keep their own -800 and
    // -1250.
    struct Case {
        int32_t master, mute, bgm, se;
        int32_t masterLevel, bgmLevel, seLevel;
    } cases[] = {
        {-3, 0, 0, -1, -450, 0, -50},
        {5, 0, -10, -12, 0, -5000, -5000},
        {-20, 0, -2, 3, -5000, -200, 0},
        {-3, 1, -4, -5, -10000, -800, -1250},
    };
    for (const Case& c : cases) {
        Global()->GetLong("config/volume/master")->Set(c.master);
        Global()->GetLong("config/volume/mute")->Set(c.mute);
        Global()->GetLong("config/volume/bgm")->Set(c.bgm);
        Global()->GetLong("config/volume/se")->Set(c.se);
        Frame();
        EXPECT_EQ(device->masterLevel, c.masterLevel) << c.master << " mute " << c.mute;
        EXPECT_EQ(music->volume, c.bgmLevel) << c.bgm;
        EXPECT_EQ(se->volume, c.seLevel) << c.se;
    }
}

TEST_F(Observe, SkipModeAndPlayStates) {
    ref_ptr<fake::Sprite> control(new fake::Sprite("menu", 0x1001));
    // Modes in the table: 1 for advance pressed, 2 for skip held, 3 for message skip held or a
    // pending request, 5 for skip to menu, 0 for none. Actions are weighed in that order and a
    // later one replaces an earlier one. A focused sprite makes the job ignore the actions, so
    // skip to menu survives with mode 5, but a pending request still counts and clears it.
    struct Case {
        const char* what;
        uint32_t next, skip, messageSkip;
        bool focused, pending, menuEnabled;
        int32_t menuState;
        int32_t mode;
        int32_t menuStateAfter;
    } cases[] = {
        {"nothing", 0, 0, 0, false, false, true, 0, 0, 0},
        {"advance pressed", KEST_INPUT_PRESSED, 0, 0, false, false, true, 0, 1, 0},
        {"advance held only", KEST_INPUT_HELD, 0, 0, false, false, true, 0, 0, 0},
        {"skip held", 0, KEST_INPUT_HELD, 0, false, false, true, 0, 2, 0},
        {"message skip held", 0, 0, KEST_INPUT_HELD, false, false, true, 0, 3, 0},
        {"the later action wins", KEST_INPUT_PRESSED, KEST_INPUT_HELD, KEST_INPUT_HELD, false, false, true, 0, 3, 0},
        {"an action clears skip to menu", KEST_INPUT_PRESSED, 0, 0, false, false, true, 1, 1, 0},
        {"a focused sprite blocks the actions", KEST_INPUT_PRESSED, KEST_INPUT_HELD, 0, true, false, true, 1, 5, 1},
        {"a pending request still gives 3", 0, 0, 0, true, true, true, 1, 3, 0},
        {"skip to menu", 0, 0, 0, false, false, true, 1, 5, 1},
        {"skip to menu disabled", 0, 0, 0, false, false, false, 1, 0, 0},
    };
    for (const Case& c : cases) {
        input->SetState(KEST_SC_ACTION_NEXT, c.next);
        input->SetState(KEST_SC_ACTION_SKIP, c.skip);
        input->SetState(KEST_SC_ACTION_MESSAGE_SKIP, c.messageSkip);
        root->focus = c.focused ? control.get() : nullptr;
        // Removes the request posted by the row before; otherwise the "skip to menu" row, which
        // follows a pending one, would give 3 instead of 5.
        player->ClearPendingRequest();
        if (c.pending) player->PostRequest("probe", "");
        // With the feature disabled the job also resets a state that was on, as the last row
        // shows: 1 becomes 0 and the mode is 0.
        settings->GetLong("avg/skip_to_menu/enable")->Set(c.menuEnabled ? 1 : 0);
        settings->GetLong("avg/skip_to_menu/state")->Set(c.menuState);
        Frame();
        EXPECT_EQ(player->GetSkipMode(), c.mode) << c.what;
        EXPECT_EQ(Setting("avg/skip_to_menu/state"), c.menuStateAfter) << c.what;
    }
    root->focus = nullptr;
    // The rows below need a clear start, since a pending request would switch off the skip to menu
    // that the third one relies on.
    player->ClearPendingRequest();

    // Auto-play: off while disabled or while skip to menu is on.
    struct Auto {
        int32_t enabled, menuState, after;
    } autos[] = {{1, 0, 1}, {0, 0, 0}, {1, 1, 0}};
    input->SetState(KEST_SC_ACTION_NEXT, 0);
    input->SetState(KEST_SC_ACTION_SKIP, 0);
    input->SetState(KEST_SC_ACTION_MESSAGE_SKIP, 0);
    for (const Auto& a : autos) {
        settings->GetLong("avg/auto_play/enable")->Set(a.enabled);
        // Set to on for each row, so a 0 afterwards is the job's doing.
        settings->GetLong("avg/auto_play/state")->Set(1);
        // The last row of the table above left this disabled, and then the job would clear the
        // state set on the next line.
        settings->GetLong("avg/skip_to_menu/enable")->Set(1);
        settings->GetLong("avg/skip_to_menu/state")->Set(a.menuState);
        Frame();
        EXPECT_EQ(Setting("avg/auto_play/state"), a.after) << a.enabled << " " << a.menuState;
    }
}

TEST_F(Observe, ARunningHandlerGivesModeZeroAndClearsThePlayStates) {
    ASSERT_EQ(Append("%line%,%seq%\n1,@start\n2,$probe\n", "main"), S_OK);
    std::vector<int32_t> seen;
    ref_ptr<KestScRequestHandler> handler = KestCreateCallback_gr3<KEST_SC_SEQ_RESULT, const char*, const char*,
                                                                   IKScPlayer*>(
        [](const char*, const char*, IKScPlayer* p) {
            // Runs the job from inside the handler, the one moment when a request is being
            // handled. The cast is there to reach GetObserveJob.
            static_cast<KestScenario*>(p)->GetObserveJob()->OnFrame();
            return KEST_SC_SEQ_CONTINUE;
        });
    player->RegisterRequest("probe", handler.get());
    director->onCommand = [&](const std::string&) {
        // Pressed advance would give mode 1 and a posted request mode 3, so a result of 0 can be
        // put down to the running handler.
        input->SetState(KEST_SC_ACTION_NEXT, KEST_INPUT_PRESSED);
        settings->GetLong("avg/auto_play/state")->Set(1);
        settings->GetLong("avg/skip_to_menu/state")->Set(1);
        player->PostRequest("probe", "");
        // Calls the handler before returning, so the values read on the next line are those left
        // by the job's pass inside it.
        player->ProcessRequest();
        seen = {player->GetSkipMode(), Setting("avg/auto_play/state"), Setting("avg/skip_to_menu/state")};
        return 0;
    };
    RunFrom("start");
    EXPECT_EQ(seen, (std::vector<int32_t>{0, 0, 0}));
}

TEST_F(Observe, TheCursorGlidesToANewlyFocusedControl) {
    // The glide depends on this option and is switched off again at the end of the test.
    Global()->GetString("config/screen/mouse_move")->Set("enable");
    ref_ptr<fake::Sprite> plain(new fake::Sprite("plain", 0x1001));
    plain->Navigable();
    plain->Place(100, 40, 51, 21);
    // No layout pass runs here, so the world placement is copied from the local one by hand.
    plain->World() = plain->Local();
    ref_ptr<fake::Sprite> turned(new fake::Sprite("turned", 0x1001));
    turned->Navigable();
    // With the flag set the job goes by the four corners. Their mean is 81.5 / 4 = 20.375 and 124
    // / 4 = 31, cut to the point (20, 31).
    turned->World().matrixFlag = 1;
    const float corners[4][2] = {{10.5f, 20}, {30, 20}, {10, 41}, {31, 43}};
    for (int i = 0; i < 4; ++i) {
        turned->World().corners[i][0] = corners[i][0];
        turned->World().corners[i][1] = corners[i][1];
    }
    ref_ptr<fake::Sprite> inert(new fake::Sprite("inert", 0x1001));  // no navigation record
    // It has a valid rectangle, so the missing navigation record is what keeps the cursor still.
    inert->Place(0, 0, 10, 10);
    inert->World() = inert->Local();

    // The resets are a running total that grows by one with each glide. The plain centre is 100 +
    // 51 / 2 = 125 and 40 + 21 / 2 = 50 in whole numbers. The last step glides again to a control
    // used earlier, because the focus has changed in between.
    struct Step {
        const char* what;
        KestJob* focus;
        POINT position;
        int32_t resets;
    } steps[] = {
        {"plain: the rectangle's centre", plain.get(), {125, 50}, 1},
        {"the same focus again: no glide", plain.get(), {-1, -1}, 1},
        {"transformed: the mean of the corners", turned.get(), {20, 31}, 2},
        {"no navigation record", inert.get(), {-1, -1}, 2},
        {"no focus", nullptr, {-1, -1}, 2},
        {"back to the plain one", plain.get(), {125, 50}, 3},
    };
    for (const Step& s : steps) {
        // Puts the cursor at a point that is no glide target, so (-1, -1) after the frame means it
        // was not moved.
        mouse->position = POINT{-1, -1};
        root->focus = s.focus;
        Frame();
        EXPECT_EQ(mouse->position.x, s.position.x) << s.what;
        EXPECT_EQ(mouse->position.y, s.position.y) << s.what;
        EXPECT_EQ(mouse->idleResets, s.resets) << s.what;
    }

    // Not while the application is inactive, nor without "enable".
    toggle->active = false;
    // A different control from the last one focused, which would draw the cursor to x 20 if the
    // application were active.
    root->focus = turned.get();
    mouse->position = POINT{-1, -1};
    Frame();
    EXPECT_EQ(mouse->position.x, -1);
    toggle->active = true;
    Global()->GetString("config/screen/mouse_move")->Set("disable");
    root->focus = plain.get();
    Frame();
    EXPECT_EQ(mouse->position.x, -1);
}

TEST_F(Observe, HideDelayAndAJobWithoutItsPlayer) {
    // Seconds in the text become milliseconds and "disable" becomes 0. A text outside the known
    // choices, such as "3sec", leaves the delay as it was.
    struct Case {
        const char* text;
        int32_t delay;
    } cases[] = {{"2sec", 2000}, {"5sec", 5000}, {"10sec", 10000}, {"disable", 0}, {"3sec", -7}, {"", -7}};
    for (const Case& c : cases) {
        Global()->GetString("config/screen/mouse_hide")->Set(c.text);
        // A marker that none of the choices produces, so an untouched delay can be told from a
        // written one.
        mouse->hideDelay = -7;
        Frame();
        EXPECT_EQ(mouse->hideDelay, c.delay) << c.text;
    }
    // Every frame, not only on a change.
    Global()->GetString("config/screen/mouse_hide")->Set("5sec");
    Frame();
    // The option stays the same between the two frames, so getting 5000 back proves that the job
    // writes it again.
    mouse->hideDelay = -7;
    Frame();
    EXPECT_EQ(mouse->hideDelay, 5000);

    // This reference keeps the job alive past Terminate, so that it can still be run.
    ref_ptr<KestScenario::ObserveJob> job(player->GetObserveJob());
    player->Terminate();
    EXPECT_EQ(job->player, nullptr);
    mouse->hideDelay = -7;
    // The option still says "5sec", but a job whose player is null must return without touching
    // the mouse.
    job->OnFrame();
    EXPECT_EQ(mouse->hideDelay, -7);
}

}  // namespace
