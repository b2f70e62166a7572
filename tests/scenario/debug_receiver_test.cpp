// The live script receiver on a headless application with the real player and a recording
// director: received texts as the window gets them, the two commands and their errors, the
// stage of an "exec_from" start, the ending keys, and what the receiver leaves behind.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/root_job.h"
#include "platform/dev_channel.h"
#include "platform/window.h"
#include "scenario/sc_debug_payload.h"
#include "services_fixture.h"
#include "sprite/font_maker.h"
#include "sprite/kest_font.h"
#include "tools/common/recording_music.h"

using namespace kest_scenario_test;

namespace {

// An application whose frame runs the test's next step, pumps the window messages and runs
// the job tree, as the engine's frame does.
class ReceiverApp : public KestAppBase {
public:
    HRESULT Step() override {
        ++frames;
        if (!steps.empty() && steps.front()()) steps.pop_front();
        kp::MSG m;
        while (kp::PeekMessage(&m, nullptr, 0, 0, kp::PM_REMOVE)) kp::DispatchMessage(&m);
        if (root != nullptr) root->FramePass();
        if (input != nullptr) input->ReleaseAll();
        if (frames > 5000) ADD_FAILURE() << "the receiver does not end";
        if (frames > 5000) RequestQuit(0);
        return KestAppBase::Step();
    }
    int32_t frames = 0;
    std::deque<std::function<bool()>> steps;  // each runs every frame until it answers true
    KestRootJob* root = nullptr;
    fake::Input* input = nullptr;
};

// Ends the sequence at a page when "quit" was posted, as the game's director does; runs one
// frame per page so that a text can arrive during a run.
class QuitDirector : public HookDirector {
public:
    KEST_SC_SEQ_RESULT PlayPage() override {
        const KEST_SC_SEQ_RESULT result = HookDirector::PlayPage();
        if (IKApp* app = KestGetCurrentApp()) app->Step();
        const char* pending = player_ != nullptr ? player_->GetPendingRequest() : nullptr;
        if (pending != nullptr && std::string(pending) == "quit") return KEST_SC_SEQ_END;
        return result;
    }
    HRESULT Init(IKScPlayer* player) override {
        player_ = player;
        ++runs;
        return HookDirector::Init(player);
    }
    IKScPlayer* player_ = nullptr;
    int32_t runs = 0;
};

std::string Text(const std::string& utf8Body) {
    std::string crlf;
    for (char c : utf8Body) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return std::string(kKestScDebugBegin) + "\r\n" + Sjis(crlf) + kKestScDebugEnd;
}

class Receiver : public ServicesTest {
protected:
    Receiver() {
        setenv("XDG_RUNTIME_DIR", runtime.str().c_str(), 1);
        kp::headless::SetDevChannelPacing(false);
        receiverApp = new ReceiverApp();
        KestRegisterCurrentApp(receiverApp.get());
        root = new KestRootJob();
        KestRegisterInstance(IID_KestRootJobInstance, root.get());
        receiverApp->root = root.get();
        receiverApp->input = input.get();
        window = new KestWindow();
        window->Create(kp::Lit("ゲームの題"), kp::WS_VISIBLE | kp::WS_POPUP, 0, 0, 800, 600, nullptr, nullptr);
        KestRegisterInstance(IID_KestWindowInstance, window.get());
        music = new KestRecordingMusic();
        KestRegisterInstance(IID_KestMusicMngInstance, music.get());
        quitDirector = new QuitDirector();
        WriteGameFile("scenario/_project.csv", "%filename%,%macro%\nmain,mac\n");
        WriteGameFile("scenario/main.csv",
                      "%line%,%seq%,%bg%,%music%,%text%\n"
                      "1,@start,,,\n"
                      "2,,5,\"7,60\",two\n"
                      "3,*small,,,\n"
                      "4,,,,four\n"
                      "5,#note,9,\"9,9\",\n"
                      "6,,,,six\n"
                      "7,,,,seven\n"
                      "8,,,,eight\n"
                      "9,,,,nine\n"
                      "10,,,,ten\n");
        WriteGameFile("scenario/mac.csv", "%line%,%seq%,%text%\n1,@macro_label,\n");
    }
    ~Receiver() override {
        KestRegisterInstance(IID_KestMusicMngInstance, nullptr);
        KestRegisterInstance(IID_KestWindowInstance, nullptr);
        KestRegisterInstance(IID_KestRootJobInstance, nullptr);
        window->Destroy();
        KestRegisterCurrentApp(app.get());
    }

    void SetUp() override {
        ASSERT_EQ(player->Initialize(settings.get(), true), S_OK);
        log = new KestMemStream();
        player->SetLogStream(log.get(), false);
        kp::SetWindowText(Hwnd(), kp::Lit("ゲームの題"));
        callbacks = window->GetCallbackCount();
    }

    HWND Hwnd() { return window->GetHandle(); }
    // Steps: a text arrives; the receiver goes on until the test's own steps are done.
    void Inject(const std::string& text) {
        receiverApp->steps.push_back([text] {
            kp::headless::InjectCopyData(text);
            return true;
        });
    }
    void WaitFrames(int32_t n) {
        auto left = std::make_shared<int32_t>(n);
        receiverApp->steps.push_back([left] { return --*left <= 0; });
    }
    void WaitRuns(int32_t n) {
        receiverApp->steps.push_back([this, n] { return quitDirector->runs >= n; });
    }
    // Until the n-th run has ended.
    void WaitRunEnded(int32_t n) {
        receiverApp->steps.push_back([this, n] {
            return quitDirector->runs >= n && !quitDirector->Lines().empty() && quitDirector->Lines().back() == "term";
        });
    }
    void Release(uint32_t action) {
        receiverApp->steps.push_back([this, action] {
            input->states[action] = KEST_INPUT_RELEASED;
            return true;
        });
    }
    HRESULT RunReceiver() {
        quitDirector->ClearLines();
        return player->RunDebugReceiver(quitDirector.get());
    }
    // What the receiver leaves: the title, the callbacks, no topmost window, no channel.
    void ExpectNothingLeft() {
        EXPECT_EQ(kp::GetWindowText(Hwnd()), kp::Lit("ゲームの題"));
        EXPECT_FALSE(kp::IsTopMost(Hwnd()));
        EXPECT_EQ(window->GetCallbackCount(), callbacks);
        EXPECT_FALSE(kp::IsDevChannelOpen());
        for (const auto& [index, file] : player->GetFiles()) EXPECT_NE(file->name, "tmp");
        int32_t jobs = 0;
        KestJobEnumHandle position = root->BeginEnum();
        while (KestJob* job = root->NextEnum(position)) jobs += dynamic_cast<KestScenario::DebugJob*>(job) != nullptr;
        root->EndEnum(position);
        EXPECT_EQ(jobs, 0);
    }
    std::vector<std::string> Stops() {
        std::vector<std::string> out;
        for (const std::string& call : music->calls) {
            if (call.rfind("Stop", 0) == 0) out.push_back(call);
        }
        return out;
    }

    kest_test::TempDir runtime;
    ref_ptr<ReceiverApp> receiverApp;
    ref_ptr<KestRootJob> root;
    ref_ptr<KestWindow> window;
    ref_ptr<KestRecordingMusic> music;
    ref_ptr<QuitDirector> quitDirector;
    size_t callbacks = 0;
};

TEST_F(Receiver, ExecThisRunsTheRowsAsTmpUntilEscape) {
    settings->GetString("namemod/default/first")->Set("name");
    std::string title;
    bool topmost = false;
    std::string localName;
    quitDirector->onInit = [&] {
        title = kp::GetWindowText(Hwnd());
        topmost = kp::IsTopMost(Hwnd());
        localName = TextAt(player->GetLocalNode(), "namemod/default/first");
    };
    WaitFrames(3);
    Inject(Text("exec_this\nbegin\n%line%,%seq%,%text%\n1,,hello\n\n2,,world\nEND\n"));
    WaitRuns(1);
    WaitFrames(3);
    Release(27);
    ASSERT_EQ(RunReceiver(), S_OK);
    EXPECT_EQ(quitDirector->Lines(),
              (std::vector<std::string>{"init", "page __label_1__:1 [] [hello]", "page __label_1__:2 [] [world]", "term"}));
    EXPECT_EQ(title, "KestScenarioTest");
    EXPECT_TRUE(topmost);
    EXPECT_EQ(localName, "name");
    EXPECT_EQ(Stops(), std::vector<std::string>{"Stop 0"});
    EXPECT_TRUE(TakeBoxes().empty());
    ExpectNothingLeft();
    // The project's scripts are back.
    EXPECT_EQ(player->GetFiles().size(), 1u);
    EXPECT_EQ(player->GetFiles().begin()->second->name, "main");
}

TEST_F(Receiver, ExecFromStartsAboveTheRowWithTheStageOfTheLabel) {
    int32_t bg = -1, musicNo = -1, volume = -1;
    quitDirector->onInit = [&] {
        bg = LongAt(player->GetPageNode(), "plane/bg/no");
        musicNo = LongAt(player->GetPageNode(), "music/no");
        volume = LongAt(player->GetPageNode(), "music/volume");
    };
    Inject(Text("exec_from,main,10\n"));
    WaitRuns(1);
    WaitFrames(3);
    Release(27);
    ASSERT_EQ(RunReceiver(), S_OK);
    // The "#" row between is passed over; the "*" row does not stop the walk.
    EXPECT_EQ(bg, 5);
    EXPECT_EQ(musicNo, 7);
    EXPECT_EQ(volume, 60);
    const std::vector<std::string> lines = quitDirector->Lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "init");
    EXPECT_EQ(lines[2], "page start.small:9 [] [nine]");
    EXPECT_EQ(lines.back(), "term");
    ExpectNothingLeft();
}

TEST_F(Receiver, ExecFromARowAboveEveryNumberedRowRunsFromTheLabelStart) {
    // Row 0 (and the smallest number, which has no row above it) finds the file's first label
    // in key order, the implicit one, at line 0: the run starts at its first row.
    for (const char* row : {"0", "-2147483648"}) {
        receiverApp->steps.clear();
        Inject(Text(std::string("exec_from,main,") + row + "\n"));
        WaitRunEnded(1);
        Release(27);
        quitDirector->runs = 0;
        ASSERT_EQ(RunReceiver(), S_OK) << row;
        const std::vector<std::string> lines = quitDirector->Lines();
        ASSERT_GE(lines.size(), 4u) << row;
        EXPECT_EQ(lines[0], "init") << row;
        EXPECT_EQ(lines[2], "label start") << row;
        EXPECT_EQ(lines[3], "page start:2 [] [two]") << row;
        EXPECT_TRUE(TakeLog().empty()) << row;
        ExpectNothingLeft();
    }
}

TEST_F(Receiver, TextsThatRunNothing) {
    struct Case {
        std::string text;
        std::vector<std::string> boxes;
        bool ends;  // the receiver ends by itself
        std::vector<std::string> log;
    } cases[] = {
        {std::string(kKestScDebugBegin) + "exec_this" + kKestScDebugEnd, {"異常データ"}, true, {}},
        {Text("exec_this\nnobegin\n"), {"コマンドエラー(0)"}, false, {}},
        {Text("exec_this\nbegin\n%line%,%text%\n1,x\n"), {"コマンドエラー(1)"}, false, {}},
        {Text("exec_what\n"), {"異常コマンド"}, false, {}},
        {Text("exec_from,nofile,3\n"), {}, false, {"開始位置が見つかりません(nofile,3)"}},
        // Without its end marker a text is not taken at all.
        {std::string(kKestScDebugBegin) + "\r\nexec_from,main,3\r\n", {}, false, {}},
    };
    for (const Case& c : cases) {
        receiverApp->steps.clear();
        music->calls.clear();
        Inject(c.text);
        WaitFrames(5);
        Release(27);
        ASSERT_EQ(RunReceiver(), S_OK);
        EXPECT_EQ(TakeBoxes(), c.boxes) << c.text;
        EXPECT_EQ(TakeLog(), c.log) << c.text;
        EXPECT_TRUE(quitDirector->Lines().empty()) << c.text;
        // A handled text stops the music after it; the one that ends the receiver does not.
        const bool handled = !c.boxes.empty() || !c.log.empty();
        EXPECT_EQ(Stops().size(), handled && !c.ends ? 1u : 0u) << c.text;
        EXPECT_EQ(receiverApp->steps.empty(), !c.ends) << c.text;  // the Escape was not needed
        ExpectNothingLeft();
    }
}

TEST_F(Receiver, ANewTextEndsTheRunningTestAndStartsItself) {
    WriteGameFile("scenario/main.csv", "%line%,%seq%,%text%\n1,@start,\n2,,a\n3,,b\n4,,c\n5,,d\n6,,e\n");
    Inject(Text("exec_from,main,3\n"));
    WaitRuns(1);
    Inject(Text("exec_from,main,5\n"));
    WaitRunEnded(2);
    Release(27);
    ASSERT_EQ(RunReceiver(), S_OK);
    std::vector<std::string> pages;
    for (const std::string& line : quitDirector->Lines()) {
        if (line.rfind("page start", 0) == 0) pages.push_back(line);
    }
    ASSERT_GE(pages.size(), 2u);
    EXPECT_EQ(pages.front(), "page start:2 [] [a]");
    EXPECT_EQ(pages.back(), "page start:6 [] [e]");  // the second ran to the end of the file
    EXPECT_LT(pages.size(), 5u);  // the first run did not reach its end
    EXPECT_EQ(Stops().size(), 2u);
}

TEST_F(Receiver, TheMiddleButtonEndsOnlyTheTestAndAQuitLeavesNothing) {
    WriteGameFile("scenario/main.csv", "%line%,%seq%,%text%\n1,@start,\n2,,a\n3,,b\n4,,c\n5,,d\n6,,e\n");
    Inject(Text("exec_from,main,3\n"));
    WaitRuns(1);
    Release(4);
    WaitFrames(5);
    receiverApp->steps.push_back([this] {
        receiverApp->RequestQuit(0);
        return true;
    });
    EXPECT_THROW(RunReceiver(), KestAppQuitException);
    root->FramePass();  // the job tree lets go of a removed job at its next pass
    EXPECT_EQ(quitDirector->runs, 1);
    std::vector<std::string> lines = quitDirector->Lines();
    EXPECT_EQ(lines.back(), "term");
    EXPECT_EQ(player->GetDirector(), nullptr);
    ExpectNothingLeft();
}

TEST_F(Receiver, ThePromptShowsOnlyWhileWaiting) {
    // The prompt is a text sprite: it needs a published font maker (no glyph is drawn here).
    ref_ptr<KestFontMaker> maker(new KestFontMaker());
    ref_ptr<KestFont> bare(new KestFont());
    KestFontStyle plain;
    maker->RegisterFontSet(FONTSET_DefaultText, bare.get(), &plain);
    maker->RegisterFontSet(FONTSET_DefaultRuby, bare.get(), &plain);
    KestRegisterInstance(IID_KestFontMakerTextInstance, maker.get());
    KestRegisterInstance(IID_KestFontMakerInstance, maker.get());
    auto prompts = [this] {
        int32_t count = 0;
        KestJobEnumHandle position = root->BeginEnum();
        while (KestJob* job = root->NextEnum(position)) count += job->GetOrder() == 10000;
        root->EndEnum(position);
        return count;
    };
    std::vector<int32_t> seen;
    WaitFrames(2);  // the receiver's first frame comes before its first wait
    receiverApp->steps.push_back([&] {
        seen.push_back(prompts());  // waiting
        return true;
    });
    quitDirector->onInit = [&] { seen.push_back(prompts()); };  // running
    Inject(Text("exec_from,main,3\n"));
    WaitRunEnded(1);
    WaitFrames(2);
    receiverApp->steps.push_back([&] {
        seen.push_back(prompts());  // waiting again
        return true;
    });
    Release(27);
    ASSERT_EQ(RunReceiver(), S_OK);
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 0, 1}));
    EXPECT_EQ(prompts(), 0);
    KestRegisterInstance(IID_KestFontMakerTextInstance, nullptr);
    KestRegisterInstance(IID_KestFontMakerInstance, nullptr);
}

}  // namespace
