// Module loading through the interface manager, with the test modules of modules/testmods
// (built into <build>/testmods/module/, used here as the game folder).
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/interface_mng.h"
#include "core/interface_mng_impl.h"
#include "modules/testmods/testmod.h"
#include "platform/path.h"

namespace {

// Whether a shared object whose path ends with name is mapped into this process.
bool IsMapped(const std::string& name) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.size() >= name.size() && line.compare(line.size() - name.size(), name.size(), name) == 0) return true;
    }
    return false;
}

class ModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        kp::SetGameDir(std::string(KEST_BUILD_DIR) + "/testmods");
        ASSERT_EQ(KestCreateInterfaceMng(), S_OK);
        mng = static_cast<KestInterfaceMngClass*>(KestGetInterfaceMng());
    }
    void TearDown() override { KestReleaseInterfaceMng(); }

    KestInterfaceMngClass* mng = nullptr;
};

TEST_F(ModuleTest, LoadsOnceAndRegistersItsClasses) {
    EXPECT_EQ(mng->LoadModule("module/tm_good.dll"), S_OK);
    EXPECT_TRUE(IsMapped("/tm_good.dll"));
    ref_ptr<ITestModObject> object;
    ASSERT_EQ(KestCreateInstance<ITestModObject>(CLSID_TestModGood, object), S_OK);
    EXPECT_EQ(object->Value(), 42);
    object.release();

    EXPECT_EQ(mng->LoadModule("module/tm_good.dll"), KEST_S_MODULE_ALREADY_LOADED);
    EXPECT_EQ(mng->GetModuleCount(), 1u);
    KestReleaseInterfaceMng();  // one load was left: the module goes with the manager
    EXPECT_FALSE(IsMapped("/tm_good.dll"));
}

TEST_F(ModuleTest, LoadFailures) {
    struct Case {
        const char* path;
        HRESULT expected;
    };
    const Case cases[] = {
        {"module/missing.dll", KEST_E_MODULE_MISSING},
        {"module/tm_noinit.dll", KEST_E_MODULE_MISSING},  // no init procedure
        {"module/tm_fail.dll", E_FAIL},                   // the init procedure's own result
        {"../module/tm_good.dll", KEST_E_MODULE_MISSING}, // outside the game folder
        {"/lib/x86_64-linux-gnu/libm.so.6", KEST_E_MODULE_MISSING},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mng->LoadModule(c.path), c.expected) << c.path;
    }
    EXPECT_EQ(mng->GetModuleCount(), 0u);
    EXPECT_FALSE(IsMapped("/tm_noinit.dll"));
    EXPECT_FALSE(IsMapped("/tm_fail.dll"));
    // The failed module's registration went with it: nothing can call into unloaded code.
    EXPECT_EQ(mng->GetFactory(CLSID_TestModFail), nullptr);
    IUnknown* out = nullptr;
    EXPECT_EQ(mng->CreateInstance(CLSID_TestModFail, &out), E_FAIL);
}

TEST_F(ModuleTest, LoadModulesByPattern) {
    EXPECT_EQ(KestLoadModules("module/nothing*.dll"), E_FAIL);
    EXPECT_EQ(KestLoadModules("module/tm_fail.dll"), E_FAIL);  // the only match failed
    EXPECT_EQ(KestLoadModules("module/tm_*.dll"), S_OK);       // tm_good.dll loaded
    EXPECT_EQ(mng->GetModuleCount(), 1u);
    EXPECT_NE(mng->GetFactory(CLSID_TestModGood), nullptr);
    EXPECT_EQ(KestLoadModules("module/tm_good.dll"), S_OK);  // loaded already counts
}

// What a program asks of a module is looked for once it is loaded: a module that loads and
// runs its init procedure but gives not all of it (another module under its name) is refused.
TEST_F(ModuleTest, AModuleMustGiveWhatItsNameStandsFor) {
    ASSERT_EQ(KestLoadModules("module/tm_good.dll"), S_OK);
    const KestModuleNeed given{&CLSID_TestModGood, "test object"};
    const KestModuleNeed other{&CLSID_TestModFail, "failing object"};
    const struct {
        const char* name;
        std::vector<KestModuleNeed> needs;
        HRESULT expected;
    } cases[] = {
        {"nothing asked", {}, S_OK},
        {"what it registered", {given}, S_OK},
        {"what it does not give", {other}, KEST_E_MODULE_MISSING},
        {"a part of it missing", {given, other}, KEST_E_MODULE_MISSING},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KestCheckModuleGives("module/tm_good.dll", "the test module", c.needs.data(), c.needs.size()), c.expected)
            << c.name;
    }
}

}  // namespace
