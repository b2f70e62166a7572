// kesttool send against a channel opened in this process: the texts it builds, its answers and
// failures, --wait, and the scripts it refuses to send.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/dev_channel.h"
#include "platform/headless.h"
#include "platform/message.h"
#include "platform/path.h"
#include "platform/text.h"
#include "platform/window.h"
#include "scenario/sc_debug_payload.h"
#include "support/support.h"

namespace {

// Shared by Record, a plain function without access to the fixture, and the tests. SetUp clears
// it, so the counts in a test start from zero.
std::vector<std::string> received;

// Copies the bytes by their given length, because the data belongs to the message and need not end
// with a zero. Returning 1 answers the message as handled; other messages take the default path.
LRESULT Record(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kp::WM_COPYDATA) {
        const auto* data = static_cast<const kp::COPYDATASTRUCT*>(kp::MessagePointer(lParam));
        if (data != nullptr) received.emplace_back(static_cast<const char*>(data->lpData), data->cbData);
        return 1;
    }
    return kp::DefWindowProc(hwnd, message, wParam, lParam);
}

class KesttoolSend : public ::testing::Test {
protected:
    void SetUp() override {
        received.clear();
        std::filesystem::create_directories(dir / "game");
        std::filesystem::create_directories(dir / "run");
        setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);  // kesttool inherits it
        // Send passes this same folder to kesttool, so the tool and the channel opened here refer
        // to one game.
        kp::SetGameDir((dir / "game").string());
        kp::headless::SetDevChannelPacing(false);
        kp::WNDCLASS wc;
        wc.className = "KesttoolSendTest";
        wc.proc = Record;
        // The class registration outlives a single test in this process, so only the first SetUp
        // registers it.
        if (!kp::IsClassRegistered(wc.className.c_str())) kp::RegisterClass(wc);
        window = kp::CreateWindowEx(0, wc.className.c_str(), "t", kp::WS_VISIBLE, 0, 0, 100, 100, nullptr);
    }
    void TearDown() override {
        kp::CloseDevChannel();
        kp::SetGameDir("");
    }

    // Runs kesttool send on another thread while this one pumps; `before` runs once it started.
    kest_test::ToolRun Send(const std::string& args, const std::function<void()>& before = nullptr) {
        // Written by the tool thread and read only after the join. The flag is set after the
        // result is stored, so the loop stops pumping once the tool is done.
        kest_test::ToolRun run{};
        std::atomic<bool> finished{false};
        std::thread tool([&] {
            run = kest_test::Kesttool(dir, "send '" + (dir / "game").string() + "' " + args);
            finished = true;
        });
        // Runs on the thread that pumps, at the same time as the tool, and delays the pumping
        // until it returns.
        if (before) before();
        // The limit of 20 seconds ends the pumping only; the join below still waits for the tool
        // to exit.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        kp::MSG m;
        while (!finished && std::chrono::steady_clock::now() < end) {
            while (kp::PeekMessage(&m, nullptr, 0, 0, kp::PM_REMOVE)) kp::DispatchMessage(&m);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        tool.join();
        return run;
    }

    kest_test::TempDir dir;
    HWND window = nullptr;
};

TEST_F(KesttoolSend, BuildsTheTextsTheReceiverRuns) {
    ASSERT_TRUE(kp::OpenDevChannel(window, nullptr));
    std::string csv;
    // The input mixes bare newlines with CR LF and has an empty line; the text received must have
    // CR LF throughout and no empty line. "end of day" must pass, as only a line that is just
    // "end" is refused.
    ASSERT_TRUE(kp::Utf8ToSjis("%line%,%text%\n1,こんにちは\r\n\r\n2,end of day\n", csv));
    kest_test::WriteFile(dir / "s.csv", csv);
    kest_test::ToolRun run = Send("exec_this '" + (dir / "s.csv").string() + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(received.size(), 1u);
    // The tool reports the size of the whole text delivered, not that of the script inside it.
    EXPECT_EQ(run.out, "delivered " + std::to_string(received[0].size()) + " bytes\n");
    ASSERT_TRUE(KestScIsDebugText(received[0]));
    KestScDebugPayload p = KestScParseDebugPayload(received[0]);
    EXPECT_EQ(p.kind, KestScDebugPayload::kExecThis);
    std::string lines;
    ASSERT_TRUE(kp::Utf8ToSjis("%line%,%text%\r\n1,こんにちは\r\n2,end of day\r\n", lines));
    EXPECT_EQ(p.script, lines);

    run = Send("exec_from 'ソウマ' 12");
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(received.size(), 2u);
    p = KestScParseDebugPayload(received[1]);
    EXPECT_EQ(p.kind, KestScDebugPayload::kExecFrom);
    EXPECT_EQ(kp::SjisToUtf8Lossy(p.file), "ソウマ");
    EXPECT_EQ(p.row, 12);
}

TEST_F(KesttoolSend, FailuresAndRefusals) {
    // Written "End" although the message says "end": the refusal does not depend on the case of
    // the letters.
    kest_test::WriteFile(dir / "end.csv", "%line%,%text%\r\n1,a\r\nEnd\r\n2,b\r\n");
    const std::string folder = (dir / "game").string();
    struct Case {
        std::string args;
        std::string err;
        int status = 1;  // a failed run; 2 for a usage mistake
    } cases[] = {
        {"exec_from main 3", "kesttool: no receiver for " + folder + "\n"},
        {"exec_this '" + (dir / "end.csv").string() + "'",
         "kesttool: " + (dir / "end.csv").string() + " has a line \"end\", which would end the script there\n"},
        {"exec_from a,b 3", "kesttool: not a script file name: a,b\n", 2},
        {"exec_from main x", "kesttool: not a row number: x\n", 2},
    };
    // This loop has to run before the channel is opened, since the first case expects that there
    // is no receiver.
    for (const Case& c : cases) {
        const kest_test::ToolRun run = Send(c.args);
        EXPECT_EQ(run.status, c.status) << c.args;
        EXPECT_EQ(run.err, c.err) << c.args;
        EXPECT_EQ(run.out, "") << c.args;
    }
    // A receiver whose window has gone answers with a refusal.
    ASSERT_TRUE(kp::OpenDevChannel(window, nullptr));
    // The channel stays open while its window is gone, so the tool gets an answer, and "refused"
    // differs from the "no receiver" of the first case.
    kp::DestroyWindow(window);
    const kest_test::ToolRun run = Send("exec_from main 3");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "kesttool: refused: no receiver window\n");
    EXPECT_TRUE(received.empty());
}

TEST_F(KesttoolSend, WaitRetriesUntilTheReceiverOpens) {
    // The tool is started first and finds no channel for about 400 milliseconds, well within the
    // 10 given to --wait. The channel is opened on the pumping thread.
    const auto run = Send("exec_from main 3 --wait 10", [this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        ASSERT_TRUE(kp::OpenDevChannel(window, nullptr));
    });
    EXPECT_EQ(run.status, 0) << run.err;
    // Exactly one text: the attempts made before the channel opened must not lead to a second
    // delivery.
    EXPECT_EQ(received.size(), 1u);
}

}  // namespace
