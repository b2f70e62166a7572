// The developer mode through the game: KEST_DEVMODE in place of the first title choice, the
// script check's report beside kesttool's, and the real program as a live script receiver fed
// by `kesttool send`.
#include <atomic>
#include <chrono>
#include <sstream>
#include <thread>

#include "app_fakes.h"
#include "game_fixture.h"
#include "platform/dev_channel.h"
#include "platform/headless.h"

using namespace game_test;
namespace fs = std::filesystem;

namespace {

class DevMode : public ::testing::Test {
protected:
    void SetUp() override {
        MakeGameFolder(dir);
        AvgStandInCalls().clear();
        kp::headless::SetDevChannelPacing(false);
    }
    void TearDown() override { unsetenv("KEST_DEVMODE"); }

    ScriptedApp* Run(const std::string& script) {
        game = std::make_unique<KestGameSetup>(GameDir(dir).string(), [] { return new ScriptedApp(); });
        std::string error;
        EXPECT_TRUE(game->Prepare(error)) << error;
        auto* app = static_cast<ScriptedApp*>(game->App());
        app->script = script;
        app->Run();
        return app;
    }

    kest_test::TempDir dir;
    std::unique_ptr<KestGameSetup> game;
};

TEST_F(DevMode, CheckTakesThePlaceOfTheFirstTitleAndWritesTheToolsReport) {
    setenv("KEST_DEVMODE", "check", 1);
    // Clicks until the check's summary takes one.
    std::string clicks = "3000 move 400 300\n";  // over the window
    for (int32_t t = 3500; t < 30000; t += 2500) {
        clicks += std::to_string(t) + " button left down\n" + std::to_string(t + 50) + " button left up\n";
    }
    Run(clicks);
    EXPECT_EQ(AvgStandInCalls(), (std::vector<std::string>{"RunScriptCheck", "RunTitle 12"}));
    const std::string report = kest_test::ReadFile(GameDir(dir) / "debug.txt");
    ASSERT_FALSE(report.empty());
    EXPECT_NE(kest_test::ReadFile(GameDir(dir) / "log_system.txt").find("developer mode check: code 12"),
              std::string::npos);
    game.reset();
    fs::remove(GameDir(dir) / "debug.txt");
    kest_test::Kesttool(dir, "scenario check '" + GameDir(dir).string() + "'");
    EXPECT_EQ(kest_test::ReadFile(GameDir(dir) / "debug.txt"), report);
}

TEST_F(DevMode, AnUnknownValueIsIgnoredWithALine) {
    setenv("KEST_DEVMODE", "recieve", 1);
    testing::internal::CaptureStderr();
    Run("");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("KEST_DEVMODE: \"recieve\" is not check, receive or receive-name; ignored"), std::string::npos);
    EXPECT_EQ(AvgStandInCalls(), (std::vector<std::string>{"RunTitle 0"}));
}

// The line of the global save data's dump that holds `text`, or "" while there is none (no
// file yet, or no such line); read while the program writes it, so a failed read is no failure.
std::string SavedVariable(const kest_test::TempDir& dir, const std::string& text) {
    if (!fs::exists(GameDir(dir) / "save/data0000.sav")) return "";
    const kest_test::ToolRun unseal =
        kest_test::Kesttool(dir, "unseal '" + (GameDir(dir) / "save/data0000.sav").string() + "' '" + (dir / "poll.cdbd").string() + "'");
    if (unseal.status != 0) return "";
    const kest_test::ToolRun dump = kest_test::Kesttool(dir, "cdb dump '" + (dir / "poll.cdbd").string() + "'");
    std::istringstream in(dump.out);
    for (std::string line; std::getline(in, line);) {
        if (line.find(text) != std::string::npos) return line;
    }
    return "";
}

// The real program receives for a while (its clock keeps pace with the wall clock while the
// channel is open), gets a script that sets a global variable and a start inside the demo's
// script, and is closed by its input script (late enough for both sends on a loaded machine:
// the logo runs on the virtual clock, the receiving on the wall clock).
//   A text that arrives ends the run of the one before it, and replaces one not taken yet, so
// the start is sent only once the script has run: the run saves the global data when it ends,
// and the variable shows there.
TEST_F(DevMode, TheProgramReceivesWhatKesttoolSends) {
    kest_test::WriteFile(dir / "set.csv", Sjis("%line%,%seq%\r\n1,\"$fset %%battle1_clear,7\"\r\n"));
    const std::string runtime = OwnRuntimeDir(dir).string();
    GameRun run{};
    std::atomic<bool> ended{false};
    std::thread program([&] {
        run = RunGame(dir, "KEST_DEVMODE=receive " + ClosingAt(dir, 15000));
        ended = true;
    });
    const std::string folder = "'" + GameDir(dir).string() + "'";
    const auto sendThis = kest_test::Kesttool(dir, "send " + folder + " exec_this '" + (dir / "set.csv").string() + "' --wait 20");
    // Until the run has saved the variable, or has ended (it closes by its script): no fixed
    // time of the real clock, which a loaded machine could pass before the first send arrived.
    while (SavedVariable(dir, "%%battle1_clear=7").empty() && !ended) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const auto sendFrom = kest_test::Kesttool(dir, "send " + folder + " exec_from q47 5 --wait 20");
    program.join();
    EXPECT_EQ(sendThis.status, 0) << sendThis.err;
    EXPECT_EQ(sendThis.out.rfind("delivered ", 0), 0u) << sendThis.out;
    EXPECT_EQ(sendFrom.status, 0) << sendFrom.err;
    EXPECT_EQ(sendFrom.out.rfind("delivered ", 0), 0u) << sendFrom.out;
    EXPECT_EQ(run.status, 0) << run.err;
    // The receiver's folder went with it; the only box was the close confirmation.
    for (const auto& entry : fs::directory_iterator(runtime)) {
        EXPECT_EQ(entry.path().filename().string().rfind("kest-receiver-", 0), std::string::npos) << entry.path();
    }
    size_t boxes = 0;
    for (size_t at = run.err.find("messagebox:"); at != std::string::npos; at = run.err.find("messagebox:", at + 1)) ++boxes;
    EXPECT_EQ(boxes, 1u) << run.err;
    // The start ran (its label's read mark), and the variable the received script set is in
    // the global save.
    EXPECT_NE(GlobalSaveLine(dir, "q47_start="), "");
    KestGameSetup after(GameDir(dir).string());
    std::string error;
    ASSERT_TRUE(after.Start(error)) << error;
    EXPECT_EQ(AvgGetScPlayer()->GetVariable("%%battle1_clear"), 7);
}

}  // namespace
