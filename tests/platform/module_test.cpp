#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/files.h"
#include "platform/module.h"
#include "platform/path.h"
#include "support/support.h"

namespace {

using InitProc = int32_t (*)(void*);
const std::string kTestGame = KEST_BUILD_DIR "/test-modules";

class ModuleTest : public ::testing::Test {
protected:
    void SetUp() override { kp::SetGameDir(kTestGame); }
    void TearDown() override { kp::SetGameDir(""); }
};

TEST_F(ModuleTest, LoadsTheTestModuleAndCallsItsEntryPoint) {
    HMODULE m = kp::LoadModule("module/testmod.dll");
    ASSERT_NE(m, nullptr) << kp::LastModuleError();
    auto init = reinterpret_cast<InitProc>(kp::GetModuleSymbol(m, "KestInterfaceInitProc"));
    ASSERT_NE(init, nullptr);
    int marker = 0;
    EXPECT_EQ(init(&marker), 0x1231);  // first call
    // Everything else in the module is hidden.
    EXPECT_EQ(kp::GetModuleSymbol(m, "_Z20KestTestModuleHelperi"), nullptr);
    EXPECT_EQ(kp::GetModuleSymbol(m, "KestTestModuleHelper"), nullptr);
    kp::FreeModule(m);
}

TEST_F(ModuleTest, SecondLoadReturnsTheSameHandleAndUnloadsAfterTheLastFree) {
    // Case and separators of the name do not matter; "./" names the game folder.
    HMODULE a = kp::LoadModule("module/testmod.dll");
    HMODULE b = kp::LoadModule(".\\MODULE\\TestMod.dll");
    HMODULE c = kp::LoadModule((kTestGame + "/module/testmod.dll").c_str());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, c);
    const std::string host = kTestGame + "/module/testmod.dll";
    kp::FreeModule(a);
    kp::FreeModule(b);
    void* still = dlopen(host.c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(still, nullptr) << "one load is still held";
    if (still) dlclose(still);
    kp::FreeModule(c);
    EXPECT_EQ(dlopen(host.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "unloaded after the last free";
}

TEST_F(ModuleTest, ModuleWithoutEntryPointLoadsButHasNoInitProcedure) {
    // The interface manager's test module without an init procedure.
    kp::SetGameDir(KEST_BUILD_DIR "/testmods");
    HMODULE m = kp::LoadModule("module/tm_noinit.dll");
    ASSERT_NE(m, nullptr) << kp::LastModuleError();
    EXPECT_EQ(kp::GetModuleSymbol(m, "KestInterfaceInitProc"), nullptr);
    kp::FreeModule(m);
}

TEST_F(ModuleTest, RefusesModulesOutsideTheGameFolderAndBadNames) {
    kest_test::TempDir outside;
    std::filesystem::copy_file(kTestGame + "/module/testmod.dll", outside / "testmod.dll");
    kest_test::TempDir game;
    kp::SetGameDir(game.str());
    std::filesystem::create_directories(game / "module");
    std::filesystem::create_symlink(outside / "testmod.dll", game / "module" / "linked.dll");
    std::filesystem::create_symlink(outside.path(), game / "elsewhere");
    const std::string refused[] = {
        (outside / "testmod.dll").string(),  // absolute path outside
        "../testmod.dll",
        "module/linked.dll",      // a link that leads out of the game folder
        "elsewhere/testmod.dll",  // a linked folder that leads out
        "module/missing.dll",
        "module",  // a folder
        "",
        "testmod.dll",  // a bare name never searches the system's library path
    };
    for (const auto& name : refused) {
        EXPECT_EQ(kp::LoadModule(name.c_str()), nullptr) << name;
        EXPECT_FALSE(kp::LastModuleError().empty()) << name;
    }
    EXPECT_EQ(kp::LoadModule(nullptr), nullptr);
    EXPECT_EQ(kp::GetModuleSymbol(nullptr, "KestInterfaceInitProc"), nullptr);
    kp::FreeModule(nullptr);
}

// kesttool's own module folder: its files load and list by their absolute path although they lie
// outside the game folder; nothing else outside does (a sibling folder sharing its name's start,
// a link out of it), and clearing it refuses them again.
TEST_F(ModuleTest, TheToolsModuleFolderIsTheOneOutsideFolderAccepted) {
    kest_test::TempDir outside;
    namespace fs = std::filesystem;
    fs::create_directories(outside / "module");
    fs::create_directories(outside / "module2");
    fs::copy_file(kTestGame + "/module/testmod.dll", outside / "module" / "testmod.dll");
    fs::copy_file(kTestGame + "/module/testmod.dll", outside / "module2" / "testmod.dll");
    fs::copy_file(kTestGame + "/module/testmod.dll", outside / "other.dll");
    fs::create_symlink(outside / "other.dll", outside / "module" / "linked.dll");
    kest_test::TempDir game;
    kp::SetGameDir(game.str());
    const std::string inside = (outside / "module" / "testmod.dll").string();
    EXPECT_EQ(kp::LoadModule(inside.c_str()), nullptr) << "no tool folder set";

    kp::SetToolModuleFolder((outside / "module").string());
    HMODULE module = kp::LoadModule(inside.c_str());
    EXPECT_NE(module, nullptr) << kp::LastModuleError();
    kp::FreeModule(module);
    kp::FindData found;
    kp::HFIND search = kp::FindFirstFile((outside / "module" / "*.dll").string(), found);
    ASSERT_NE(search, nullptr);
    kp::FindClose(search);
    for (const fs::path& refused : {outside / "module2" / "testmod.dll", outside / "other.dll",
                                    outside / "module" / "linked.dll"}) {
        EXPECT_EQ(kp::LoadModule(refused.string().c_str()), nullptr) << refused;
    }
    EXPECT_EQ(kp::FindFirstFile((outside / "module2" / "*.dll").string(), found), nullptr);

    kp::SetToolModuleFolder("");
    EXPECT_EQ(kp::LoadModule(inside.c_str()), nullptr);
}

}  // namespace
