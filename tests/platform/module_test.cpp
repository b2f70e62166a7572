/*
 * Exercises loading shared-object modules by name: which files are accepted, which symbols can be
 * found in them, when they are unloaded and what is reported about a refused file. The tests point
 * the process-wide game folder at built test modules or at temporary folders filled with copies
 * and links, then load through kp and free what they got. A null handle means refusal, and
 * LastModuleError then gives the reason. The last test makes broken ELF files from one good
 * module's bytes, so its expected messages are computed from that module's own headers.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "platform/files.h"
#include "platform/module.h"
#include "platform/path.h"
#include "support/support.h"

namespace {

using InitProc = int32_t (*)(void*);
const std::string kTestGame = KEST_BUILD_DIR "/test-modules";

// The game folder is process-wide state, so it is set before and reset after each test. Some tests
// replace it in their body; TearDown undoes that too, even when an ASSERT ends the test early.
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
    // The entry point raises its call counter before adding it to 0x1230, so a freshly mapped
    // module answers 0x1230 + 1 = 0x1231. A copy still mapped after an earlier call would answer
    // 0x1232 or more.
    EXPECT_EQ(init(&marker), 0x1231);  // first call
    // Everything else in the module is hidden.
    EXPECT_EQ(kp::GetModuleSymbol(m, "_Z20KestTestModuleHelperi"), nullptr);
    // The mangled spelling above encodes the name's length, 20, and one int parameter. The plain
    // spelling is tried as well, so the helper would be noticed under C++ or C linkage.
    EXPECT_EQ(kp::GetModuleSymbol(m, "KestTestModuleHelper"), nullptr);
    kp::FreeModule(m);
}

TEST_F(ModuleTest, SecondLoadReturnsTheSameHandleAndUnloadsAfterTheLastFree) {
    // Case and separators of the name do not matter; "./" names the game folder.
    HMODULE a = kp::LoadModule("module/testmod.dll");
    HMODULE b = kp::LoadModule(".\\MODULE\\TestMod.dll");
    // An absolute path is accepted as long as it lies below the game folder, and it must lead to
    // the same handle as the relative spellings.
    HMODULE c = kp::LoadModule((kTestGame + "/module/testmod.dll").c_str());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, c);
    const std::string host = kTestGame + "/module/testmod.dll";
    kp::FreeModule(a);
    kp::FreeModule(b);
    // RTLD_NOLOAD maps nothing: it gives a handle only if the library is already resident. A
    // handle it does give adds a reference, which the dlclose below must drop, or the module would
    // stay mapped after the third FreeModule.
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
    // Loading does not look for the entry point. A caller learns that it is absent from this null
    // lookup and still owns a handle to free.
    EXPECT_EQ(kp::GetModuleSymbol(m, "KestInterfaceInitProc"), nullptr);
    kp::FreeModule(m);
}

TEST_F(ModuleTest, RefusesModulesOutsideTheGameFolderAndBadNames) {
    kest_test::TempDir outside;
    // The copy is a sound module, so the names below that reach it are refused for where it lies
    // and not for its contents.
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
        // Each refusal must also leave a reason behind, even for the empty name.
        EXPECT_FALSE(kp::LastModuleError().empty()) << name;
    }
    // Null is accepted as input throughout: loading and lookup answer null, and freeing does
    // nothing that would end the test.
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
    // This sibling's path begins with the whole path of the accepted folder, so a comparison of
    // leading characters that ignored the separator would let it in.
    fs::create_directories(outside / "module2");
    fs::copy_file(kTestGame + "/module/testmod.dll", outside / "module" / "testmod.dll");
    fs::copy_file(kTestGame + "/module/testmod.dll", outside / "module2" / "testmod.dll");
    fs::copy_file(kTestGame + "/module/testmod.dll", outside / "other.dll");
    // By name the link lies inside the accepted folder, but its target lies beside it. It is
    // refused below because the resolved place is what counts.
    fs::create_symlink(outside / "other.dll", outside / "module" / "linked.dll");
    kest_test::TempDir game;
    kp::SetGameDir(game.str());
    const std::string inside = (outside / "module" / "testmod.dll").string();
    // The same path is tried before the folder is set, while it is set and after it is cleared,
    // which ties the acceptance to that setting alone.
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

    // TearDown resets just the game folder, so the tool folder has to be cleared here to keep it
    // from later tests.
    kp::SetToolModuleFolder("");
    EXPECT_EQ(kp::LoadModule(inside.c_str()), nullptr);
}

// A module cut short or with a damaged header is refused by its own headers, never handed to the
// loader, which would map the missing part and end the process by a signal at its first touch.
// Each case damages a copy of the test module.
TEST_F(ModuleTest, ADamagedModuleIsRefusedByItsHeaders) {
    using Ehdr = ElfW(Ehdr);
    using Phdr = ElfW(Phdr);
    const std::string good = kest_test::ReadFile(kTestGame + "/module/testmod.dll");
    Ehdr header;
    // The header is copied out of the string with memcpy, which needs no alignment, but the string
    // must hold at least that many bytes.
    ASSERT_GT(good.size(), sizeof header);
    std::memcpy(&header, good.data(), sizeof header);
    const size_t size = good.size();
    // The byte offset of the first program header of `type` from the last (-1 when none).
    const auto lastOf = [&](uint32_t type) -> long {
        long found = -1;
        for (size_t i = 0; i < header.e_phnum; ++i) {
            Phdr p;
            std::memcpy(&p, good.data() + header.e_phoff + i * sizeof p, sizeof p);
            // Later matches overwrite earlier ones, so the last one remains. With a table at byte
            // 64 and entries of 56 bytes, index 3 gives 64 + 3 * 56 = 232.
            if (p.p_type == type) found = static_cast<long>(header.e_phoff + i * sizeof p);
        }
        return found;
    };
    // The edits below turn this offset into a size_t, where -1 would become a huge position and
    // the write would land outside the string.
    ASSERT_GE(lastOf(PT_LOAD), 0);
    ASSERT_GE(lastOf(PT_DYNAMIC), 0);
    Phdr lastLoad;
    std::memcpy(&lastLoad, good.data() + lastOf(PT_LOAD), sizeof lastLoad);
    // With more than one byte, half the size is at least 1 and less than the whole, so the cut
    // falls strictly inside the segment.
    ASSERT_GT(lastLoad.p_filesz, 1u);
    // Turns the byte offset back into the table index that the error message names: (232 - 64) /
    // 56 = 3.
    const size_t lastLoadIndex = (lastOf(PT_LOAD) - header.e_phoff) / sizeof(Phdr);
    ASSERT_NE(header.e_shoff, 0u);
    // The type of the value decides how many bytes are overwritten, so callers must pass the
    // field's exact type. A plain int written at the two-byte e_type would also overwrite
    // e_machine, which follows it.
    const auto edit = [](std::string& bytes, size_t at, auto value) { std::memcpy(bytes.data() + at, &value, sizeof value); };
    // Builds a damage step that moves the last segment of a type. In the wrapping case, 4096 plus
    // 2^64 - 101 comes to 3995 in 64 bits, a harmless-looking end that a check on the plain sum
    // would accept.
    const auto segment = [&](uint32_t type, uint64_t offset, uint64_t fileSize) {
        // Captures by copy because the step runs after this call has returned and its parameters
        // are gone. The copied lastOf still reads the intact module, so the position does not
        // depend on the damaged bytes.
        return [=](std::string& b) {
            const size_t at = static_cast<size_t>(lastOf(type));
            edit(b, at + offsetof(Phdr, p_offset), static_cast<decltype(Phdr::p_offset)>(offset));
            edit(b, at + offsetof(Phdr, p_filesz), static_cast<decltype(Phdr::p_filesz)>(fileSize));
        };
    };
    const auto field = [&](size_t at, auto value) { return [=](std::string& b) { edit(b, at, value); }; };
    // Picks a machine that differs from the module's own on whatever platform the test is built
    // for.
    const uint16_t otherMachine = header.e_machine == EM_ARM ? EM_X86_64 : EM_ARM;
    const bool is64 = header.e_ident[EI_CLASS] == ELFCLASS64;
    const struct {
        const char* what;
        std::function<void(std::string&)> damage;
        // Text that must occur somewhere in the error. Several cases give just its beginning,
        // which names the header part at fault.
        std::string why;
    } cases[] = {
        // Whatever the half leaves out first (a segment, or the section headers at the end).
        {"cut to half its size", [&](std::string& b) { b.resize(size / 2); },
         ") reaches past the file's end at " + std::to_string(size / 2) + " bytes"},
        {"cut inside its last loadable segment", [&](std::string& b) { b.resize(lastLoad.p_offset + lastLoad.p_filesz / 2); },
         "its loadable segment (program header " + std::to_string(lastLoadIndex) + ") (" +
             std::to_string(lastLoad.p_filesz) + " bytes at byte " + std::to_string(lastLoad.p_offset) +
             ") reaches past the file's end at " + std::to_string(lastLoad.p_offset + lastLoad.p_filesz / 2) + " bytes"},
        {"cut inside the program headers", [&](std::string& b) { b.resize(header.e_phoff + sizeof(Phdr) + 8); },
         "its program header table (" + std::to_string(header.e_phnum * sizeof(Phdr)) + " bytes at byte " +
             std::to_string(header.e_phoff) + ") reaches past the file's end at " +
             std::to_string(header.e_phoff + sizeof(Phdr) + 8) + " bytes"},
        {"cut inside the ELF header", [](std::string& b) { b.resize(40); },
         "its ELF header is cut short (40 of " + std::to_string(sizeof(Ehdr)) + " bytes)"},
        {"cut before the section headers", [&](std::string& b) { b.resize(header.e_shoff + 10); },
         "its section header table ("},
        {"a segment past the end", segment(PT_LOAD, size, 16),
         "its loadable segment (program header " },
        {"a segment whose end wraps past 64 bits", segment(PT_LOAD, 4096, ~uint64_t{0} - 100),
         "its loadable segment (program header "},
        {"the dynamic segment past the end", segment(PT_DYNAMIC, size - 8, 64),
         "its dynamic segment (64 bytes at byte " + std::to_string(size - 8) + ")"},
        {"the section headers past the end", field(offsetof(Ehdr, e_shoff), decltype(Ehdr::e_shoff)(size)),
         "its section header table ("},
        {"another class", field(EI_CLASS, uint8_t(is64 ? ELFCLASS32 : ELFCLASS64)),
         is64 ? "it is a 32-bit object where this build loads 64-bit ones"
              : "it is a 64-bit object where this build loads 32-bit ones"},
        {"the other byte order", field(EI_DATA, uint8_t(header.e_ident[EI_DATA] == ELFDATA2LSB ? ELFDATA2MSB : ELFDATA2LSB)),
         "its byte order is "},
        {"another machine", field(offsetof(Ehdr, e_machine), otherMachine),
         "it is built for machine " + std::to_string(otherMachine) + " where this build runs on machine " +
             std::to_string(header.e_machine)},
        {"an executable", field(offsetof(Ehdr, e_type), uint16_t{ET_EXEC}), "it is an executable, not a shared object"},
        {"a relocatable object", field(offsetof(Ehdr, e_type), uint16_t{ET_REL}),
         "it is a relocatable object, not a shared object"},
        {"program header entries of another size", field(offsetof(Ehdr, e_phentsize), uint16_t{sizeof(Phdr) - 4}),
         "its program header entries are " + std::to_string(sizeof(Phdr) - 4) + " bytes"},
        {"no program headers", field(offsetof(Ehdr, e_phnum), uint16_t{0}), "it has no program headers"},
        {"no ELF identification", [](std::string& b) { b = "not a module"; }, "it has no ELF identification"},
        {"empty", [](std::string& b) { b.clear(); }, "the file is empty"},
    };
    kest_test::TempDir game;
    kp::SetGameDir(game.str());
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from the undamaged bytes, so exactly one fault is present at a time.
        std::string bytes = good;
        c.damage(bytes);
        // A new file each time: a name loaded before would be the same module.
        const std::string name = "module/damaged" + std::to_string(n++) + ".dll";
        kest_test::WriteFile(game / name, bytes);
        EXPECT_EQ(kp::LoadModule(name.c_str()), nullptr);
        const std::string error = kp::LastModuleError();
        // Searching backwards from position 0 can match only at the very start, so this tests for
        // a prefix.
        EXPECT_EQ(error.rfind("it is not a loadable shared object (", 0), 0u) << error;
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
    }
    // The same bytes undamaged load.
    kest_test::WriteFile(game / "module/whole.dll", good);
    // The control case: it shows that the refusals above come from the damage and not from the
    // folder or the way the file was written.
    HMODULE whole = kp::LoadModule("module/whole.dll");
    EXPECT_NE(whole, nullptr) << kp::LastModuleError();
    kp::FreeModule(whole);
}

}  // namespace
