// The application frame under test on the headless virtual clock: a game folder with the two
// required modules, the interface manager with the recording stand-ins registered first, and
// a KestApp whose Main runs what the test gives it. A fatal report ends the test's Init with
// a FatalExit exception instead of ending the process.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/interface_mng_impl.h"
#include "platform/dialog.h"
#include "platform/headless.h"
#include "platform/path.h"
#include "support/support.h"
#include "tests/core/app_fakes.h"

void KestSetInterfaceMng(IKInterfaceMng* mng);  // core/interface_mng.cpp

namespace app_test {

// Thrown by the fatal-exit hook.
struct FatalExit {
    int32_t code;
};

class TestApp : public KestApp {
public:
    void Main() override {
        if (main) main(*this);
    }
    std::function<void(TestApp&)> main;
};

class AppTest : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(kp::headless::IsActive());
        kp::headless::SetForeground(true);  // a test before may have left the window behind
        Calls().clear();
        FakeDisplay::initResult[0] = FakeDisplay::initResult[1] = FakeDisplay::initResult[2] = S_OK;
        FakeDisplay::onRender = nullptr;
        FakeFontMaker::fontSets.clear();
        kp::SetGameDir(dir.str());
        std::filesystem::create_directories(dir / "module");
        const std::filesystem::path good = std::filesystem::path(KEST_BUILD_DIR) / "testmods/module/tm_good.dll";
        std::filesystem::copy_file(good, dir / "module/loader.dll");
        std::filesystem::copy_file(good, dir / "module/secure.dll");
        previousHook = kp::SetFatalExitHook([](int32_t code) { throw FatalExit{code}; });
    }

    void TearDown() override {
        FakeDisplay::onRender = nullptr;
        Shutdown();
        FakeFontMaker::fontSets.clear();
        kp::SetFatalExitHook(previousHook);
        kp::SetGameDir("");
    }

    // Creates the global manager with the stand-ins (and the test's overrides) registered
    // before the engine's classes.
    void Boot() {
        auto* inner = new KestInterfaceMngClass();
        ref_ptr<IKInterfaceMng> keepInner(inner);
        auto* recorder = new RecordingMng(inner);
        recorder->AddRef();  // the global pointer's reference, dropped by KestReleaseInterfaceMng
        KestSetInterfaceMng(recorder);
        for (auto& [cls, factory] : overrides) inner->RegisterFactory(cls, factory.get());
        Register<LoggingCounter>(inner, CLSID_KestCounter);
        Register<LoggingMouse>(inner, CLSID_KestMouse);
        Register<LoggingInput>(inner, CLSID_KestInput);
        Register<FakePictureMng>(inner, CLSID_KestBgMng);
        Register<FakeDisplay>(inner, CLSID_KestDisplayDx9);
        if (withSound) Register<FakePcmDevice>(inner, CLSID_KestPcmDevice);
        Register<FakeMusicMng>(inner, CLSID_KestMusicMng);
        Register<FakeSeMng>(inner, CLSID_KestSeMng);
        Register<FakeFontMaker>(inner, CLSID_KestFontMaker);
        Register<FakeFont>(inner, CLSID_KestFont);
        ASSERT_EQ(inner->Initialize(), S_OK);
        app = ref_ptr<TestApp>(new TestApp());
        KestAppConfig config;
        config.title = title;
        config.confirmClose = confirmClose;
        app->SetAppConfig(&config, nullptr);
    }

    // Ends what Boot and Init started: Term (as Run would; the jobs must leave the tree while
    // the counter lives), then the application and the manager.
    void Shutdown() {
        if (app.get() != nullptr && app->GetWindow() != nullptr) app->Term();
        app.release();
        KestReleaseInterfaceMng();
    }

    // Boot, the settings file when one was written, and Init.
    void StartApp() {
        Boot();
        if (std::filesystem::exists(dir / "config.cfg")) app->LoadSettings("config.cfg");
        app->Init();
        Calls().clear();
    }

    // A class that cannot be created.
    void MakeUncreatable(const GUID& cls) { overrides.emplace_back(cls, ref_ptr<IKFactory>(new NullFactory())); }

    // Runs Init and returns the texts of the message boxes of a fatal end (empty when Init
    // returned normally).
    std::vector<std::string> InitUntilFatal() {
        kp::headless::ClearMessageBoxes();
        try {
            app->Init();
        } catch (const FatalExit& e) {
            EXPECT_EQ(e.code, -1);
            std::vector<std::string> texts;
            for (const auto& box : kp::headless::MessageBoxes()) {
                EXPECT_EQ(box.caption, kp::Lit("システムエラー"));
                texts.push_back(box.text);
            }
            return texts;
        }
        return {};
    }

    // One Step, reporting whether it threw the quit exception.
    bool StepQuits() {
        try {
            app->Step();
        } catch (const KestAppQuitException&) {
            return true;
        }
        return false;
    }

    // Calls recorded that start with the prefix.
    static std::vector<std::string> CallsStartingWith(const std::string& prefix) {
        std::vector<std::string> out;
        for (const std::string& c : Calls()) {
            if (c.rfind(prefix, 0) == 0) out.push_back(c);
        }
        return out;
    }

    HWND Hwnd() const { return app->GetWindow()->GetHandle(); }

    kest_test::TempDir dir;
    ref_ptr<TestApp> app;
    std::vector<std::pair<GUID, ref_ptr<IKFactory>>> overrides;
    bool withSound = true;
    bool confirmClose = false;
    std::string title = kp::Lit("テストの題");

private:
    template <class T>
    static void Register(KestInterfaceMngClass* inner, const GUID& cls) {
        ref_ptr<IKFactory> factory(new KestFactory<T>());
        inner->RegisterFactory(cls, factory.get());
    }

    kp::FatalExitHook previousHook;
};

}  // namespace app_test
