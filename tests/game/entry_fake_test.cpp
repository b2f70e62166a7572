// The program's entry in process with a fake application whose run returns at once: what the
// application has been given when it runs, and what is let go of afterwards.
#include <cstdlib>
#include <filesystem>

#include "core/guids.h"
#include "core/interface_mng.h"
#include "core/report.h"
#include "game/entry.h"
#include "game_fixture.h"
#include "platform/path.h"
#include "platform/process.h"

using namespace game_test;
namespace fs = std::filesystem;

namespace {

struct Seen {
    bool ran = false;
    bool lockHeld = false;
    bool managerThere = false;
    bool scenarioFactory = false;
    std::string title, windowClass, commandLine;
    bool confirmClose = false;
    bool destroyed = false;
};
Seen seen;

class QuickApp : public KestApp {
public:
    HRESULT SetCommandLine(const char* commandLine) override {
        seen.commandLine = commandLine != nullptr ? commandLine : "";
        return S_OK;
    }
    HRESULT Run() override {
        seen.ran = true;
        seen.lockHeld = kp::IsNamedLockHeld(AVG_INSTANCE_LOCK);
        seen.managerThere = KestGetInterfaceMng() != nullptr;
        seen.scenarioFactory = seen.managerThere && KestGetInterfaceMng()->GetFactory(CLSID_KestScenario) != nullptr;
        seen.title = GetAppConfig().title;
        seen.windowClass = GetAppConfig().windowClass;
        seen.confirmClose = GetAppConfig().confirmClose;
        return S_OK;
    }
    ~QuickApp() override { seen.destroyed = true; }
};

TEST(EntryInProcess, TheApplicationRunsWithTheGamesRecordAndEverythingGoesAfter) {
    kest_test::TempDir dir;
    MakeGameFolder(dir);
    OwnRuntimeDir(dir);
    kp::SetGameDir(GameDir(dir).string());
    EXPECT_EQ(KestGameEntry([] { return static_cast<KestApp*>(new QuickApp()); }, "-x ignored"), 0);
    EXPECT_TRUE(seen.ran);
    EXPECT_TRUE(seen.lockHeld) << "the lock is held while the game runs";
    EXPECT_FALSE(kp::IsNamedLockHeld(AVG_INSTANCE_LOCK)) << "and released after";
    EXPECT_TRUE(seen.managerThere);
    EXPECT_TRUE(seen.scenarioFactory);
    EXPECT_EQ(seen.title, "Halvenne(Ver.1.01)");
    EXPECT_EQ(seen.windowClass, "DRAVIN_APP_CLASS");
    EXPECT_TRUE(seen.confirmClose);
    EXPECT_EQ(seen.commandLine, "-x ignored");
    EXPECT_TRUE(seen.destroyed);
    EXPECT_EQ(KestGetInterfaceMng(), nullptr);
    // The settings were loaded and saved around the run.
    EXPECT_NE(kest_test::ReadFile(GameDir(dir) / "config.cfg").find("\npos="), std::string::npos);
}

// A missing, folder or damaged "config.cfg" is named once in the system log before the run; a
// missing one is not made at exit (a file of the window's place alone would fail the next
// start the same way, unreported), a damaged one gets its two keys with every line kept.
TEST(EntryInProcess, AMissingOrDamagedSettingsFileIsNamedOnce) {
    const std::string missing =
        "settings: \"config.cfg\" is missing: no module folder and no archive folder is set, so the game looks "
        "for them in the game folder itself; the file is not created at exit\n";
    const std::string damaged =
        "settings: \"config.cfg\" is damaged or incomplete: it names no module folder ([system] module) and no "
        "archive folder ([archive] pic, scenario, se, voice, music, score)\n";
    const struct {
        const char* name;
        const char* content;  // null: no file
        std::string logged;
        bool fileAfter;
    } cases[] = {
        {"missing", nullptr, missing, false},
        {"damaged", "\x89PNG garbage\n\x01\x02", damaged, true},
        {"window keys only", "[setting]\npos=0,0\nscreen=window\n", damaged, true},
        {"good", "[system]\nmodule=./module/\n[archive]\npic=p\nscenario=s\nse=e\nvoice=v\nmusic=m\nscore=c\n", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kest_test::TempDir dir;
        MakeGameFolder(dir);
        OwnRuntimeDir(dir);
        const fs::path game = GameDir(dir);
        fs::remove(game / "config.cfg");
        if (c.content != nullptr) kest_test::WriteFile(game / "config.cfg", c.content);
        kp::SetGameDir(game.string());
        KestSystemLog().Close();
        EXPECT_EQ(KestGameEntry([] { return static_cast<KestApp*>(new QuickApp()); }, ""), 0);
        KestSystemLog().Close();
        const bool logged = fs::exists(game / "log_system.txt");
        EXPECT_EQ(logged ? kest_test::ReadFile(game / "log_system.txt") : std::string(), c.logged);
        EXPECT_EQ(fs::exists(game / "config.cfg"), c.fileAfter);
        if (c.content != nullptr) {
            const std::string after = kest_test::ReadFile(game / "config.cfg");
            EXPECT_NE(after.find("\npos="), std::string::npos);
            EXPECT_NE(after.find(std::string(c.content).substr(0, 8)), std::string::npos) << "its lines are kept";
        }
    }
}

TEST(EntryInProcess, AHeldLockCreatesNoApplication) {
    kest_test::TempDir dir;
    OwnRuntimeDir(dir);
    kp::NamedLock* lock = kp::AcquireNamedLock(AVG_INSTANCE_LOCK);
    ASSERT_NE(lock, nullptr);
    bool made = false;
    // Headless (as the tests run), the copy that leaves fails.
    EXPECT_EQ(KestGameEntry([&] { made = true; return static_cast<KestApp*>(nullptr); }, ""), 1);
    EXPECT_FALSE(made);
    kp::ReleaseNamedLock(lock);
}

}  // namespace
