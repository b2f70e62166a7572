// The global save data: written through the sealed stream with an atomic replace, read back
// only when it unseals, loads and carries this application's name; failures at every step of
// the write leave the old file; a writer killed at any moment leaves a readable file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "data/seal_stream.h"
#include "platform/files.h"
#include "services_fixture.h"

using namespace kest_scenario_test;

namespace {

using GlobalData = ServicesTest;

const char* const kFile = "save/data0000.sav";

TEST_F(GlobalData, EmptyNameForeignAndDamagedFiles) {
    EXPECT_FALSE(std::filesystem::exists(dir / "save"));
    player->DefineVariable("$g", false, 42, true);
    ASSERT_EQ(player->SaveGlobalData(), S_OK);  // makes the missing folder
    ASSERT_TRUE(std::filesystem::exists(dir / kFile));
    EXPECT_EQ(player->LoadGlobalData(), S_OK);

    const std::string good = kest_test::ReadFile(dir / kFile);
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"a flipped body byte", [&] {
             std::string b = good;
             b[b.size() - 3] ^= 0x40;
             return b;
         }()},
        {"a short file", good.substr(0, 10)},
        {"an empty file", ""},
    };
    for (const Case& c : cases) {
        kest_test::WriteFile(dir / kFile, c.bytes);
        std::filesystem::remove(dir / (std::string(kFile) + ".damaged"));
        player->GetGlobalNode()->GetLong("flags/$g")->Set(7);
        EXPECT_EQ(player->LoadGlobalData(), E_FAIL) << c.what;
        EXPECT_EQ(LongAt(player->GetGlobalNode(), "flags/$g"), 7) << c.what;
    }

    // Another application's file is refused.
    kest_test::WriteFile(dir / kFile, good);
    settings->GetString("app/name")->Set("other");
    EXPECT_EQ(player->LoadGlobalData(), E_FAIL);
    EXPECT_EQ(LongAt(player->GetGlobalNode(), "flags/$g"), 7);

    // An empty name writes nothing and reads nothing.
    std::filesystem::remove(dir / kFile);
    settings->GetString("global_savedata/filename")->Set("");
    EXPECT_EQ(player->SaveGlobalData(), S_OK);
    EXPECT_EQ(player->LoadGlobalData(), E_FAIL);
    EXPECT_FALSE(std::filesystem::exists(dir / kFile));
}

// A refused file is kept beside the data as "<name>.damaged" (an older one replaced) before the
// set-back data is saved over its name; a folder or a pipe in its place is treated as missing
// at once (never waited on) and left as it is; trailing bytes after a good image do not stop it
// loading.
TEST_F(GlobalData, ARefusedFileIsKeptBesideTheData) {
    player->DefineVariable("$g", false, 42, true);
    ASSERT_EQ(player->SaveGlobalData(), S_OK);
    const std::string good = kest_test::ReadFile(dir / kFile);
    const std::string kept = std::string(kFile) + ".damaged";
    kest_test::WriteFile(dir / kept, "an older damaged file");
    for (const std::string& damaged : {good.substr(0, good.size() / 2), std::string("garbage")}) {
        kest_test::WriteFile(dir / kFile, damaged);
        EXPECT_EQ(player->LoadGlobalData(), E_FAIL);
        EXPECT_FALSE(std::filesystem::exists(dir / kFile));
        EXPECT_EQ(kest_test::ReadFile(dir / kept), damaged);
        EXPECT_EQ(player->SaveGlobalData(), S_OK);
        EXPECT_EQ(player->LoadGlobalData(), S_OK);
        EXPECT_EQ(kest_test::ReadFile(dir / kept), damaged) << "the next save keeps it";
    }

    std::filesystem::remove(dir / kFile);
    std::filesystem::remove(dir / kept);
    std::filesystem::create_directory(dir / kFile);
    EXPECT_EQ(player->LoadGlobalData(), E_FAIL);
    EXPECT_EQ(player->SaveGlobalData(), E_FAIL);
    EXPECT_TRUE(std::filesystem::is_directory(dir / kFile));
    std::filesystem::remove(dir / kFile);
    ASSERT_EQ(mkfifo((dir / kFile).c_str(), 0600), 0);
    EXPECT_EQ(player->LoadGlobalData(), E_FAIL);
    EXPECT_EQ(player->SaveGlobalData(), E_FAIL);
    EXPECT_EQ(std::filesystem::status(dir / kFile).type(), std::filesystem::file_type::fifo);
    EXPECT_FALSE(std::filesystem::exists(dir / kept));

    // A good image followed by 1 GB of zeros (a sparse file): read up to the image's end only.
    std::filesystem::remove(dir / kFile);
    kest_test::WriteFile(dir / kFile, good);
    std::filesystem::resize_file(dir / kFile, good.size() + (uint64_t{1} << 30));
    player->GetGlobalNode()->GetLong("flags/$g")->Set(7);
    EXPECT_EQ(player->LoadGlobalData(), S_OK);
    EXPECT_EQ(LongAt(player->GetGlobalNode(), "flags/$g"), 42);
}

TEST_F(GlobalData, AFreshPlayerGetsVariablesReadMarksAndConfiguration) {
    WriteGameFile("scenario/_variable.csv", "%name%,%type%,%default%\n$g,g,0\n$h,g,3\n");
    ASSERT_EQ(player->Initialize(settings.get(), false), S_OK);
    ASSERT_EQ(Append("%line%,%seq%,%name%,%text%\n1,@start,,\n2,,,one\n", "main"), S_OK);
    RunFrom("start");  // marks the label read and writes the global data at the end
    player->SetVariable("$g", 5);
    player->GetGlobalNode()->GetLong("config/volume/bgm")->Set(-9);
    ref_ptr<IKCDBNode> before = KestCreateCDBNode();
    before->CopyFrom(player->GetGlobalNode());
    ASSERT_EQ(player->SaveGlobalData(), S_OK);

    player->Terminate();
    ASSERT_EQ(player->Initialize(settings.get(), false), S_OK);
    IKCDBNode* global = player->GetGlobalNode();
    EXPECT_EQ(LongAt(global, "flags/$g"), 5);  // the saved value beats the table's start value
    EXPECT_EQ(LongAt(global, "flags/$h"), 3);
    EXPECT_EQ(LongAt(global, "config/volume/bgm"), -9);
    EXPECT_EQ(TextAt(global, "config/screen/mouse_hide"), "5sec");
    ref_ptr<KestMemStream> a(new KestMemStream()), b(new KestMemStream());
    before->Dump(a.get(), 0);
    global->Dump(b.get(), 0);
    EXPECT_EQ(Contents(a.get()), Contents(b.get()));  // read marks and all
}

TEST_F(GlobalData, AFailedWriteLeavesTheOldFile) {
    ASSERT_EQ(player->SaveGlobalData(), S_OK);
    const std::string old = kest_test::ReadFile(dir / kFile);
    player->SetVariable("$x", 1);
    player->DefineVariable("$x", false, 1, true);
    struct Case {
        const char* what;
        kp::ReplaceFault fault;
        size_t bytes;
    } cases[] = {
        {"create", kp::ReplaceFault::Create, 0},
        {"short write", kp::ReplaceFault::Write, 20},
        {"nothing written", kp::ReplaceFault::Write, 0},
        {"fsync", kp::ReplaceFault::Sync, 0},
        {"rename", kp::ReplaceFault::Rename, 0},
    };
    for (const Case& c : cases) {
        kp::SetReplaceFaultForTest(c.fault, c.bytes);
        EXPECT_EQ(player->SaveGlobalData(), E_FAIL) << c.what;
        kp::SetReplaceFaultForTest(kp::ReplaceFault::None);
        EXPECT_TRUE(kest_test::ReadFile(dir / kFile) == old) << c.what;
        size_t files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir / "save")) files += entry.is_regular_file();
        EXPECT_EQ(files, 1u) << c.what << ": no temporary file stays";
    }
    EXPECT_EQ(player->SaveGlobalData(), S_OK);
    EXPECT_FALSE(kest_test::ReadFile(dir / kFile) == old);
}

TEST_F(GlobalData, AWriterKilledAtAnyMomentLeavesOneOfTheTwo) {
    // Two nodes of different sizes, so that a torn write would show.
    player->DefineVariable("$which", false, 1, true);
    for (int i = 0; i < 400; ++i) player->DefineVariable(("$pad" + std::to_string(i)).c_str(), false, i, true);
    ASSERT_EQ(player->SaveGlobalData(), S_OK);
    uint32_t state = 12345;
    auto next = [&] {
        state = state * 1103515245u + 12345u;
        return (state >> 16) & 0x7FFF;
    };
    for (int round = 0; round < 30; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int32_t n = 0;; ++n) {
                const bool big = (n & 1) != 0;
                player->SetVariable("$which", big ? 2 : 1);
                for (int i = 400; i < 800; ++i) {
                    const std::string name = "$pad" + std::to_string(i);
                    if (big) player->DefineVariable(name.c_str(), false, i, true);
                    else player->GetGlobalNode()->DeleteData(("flags/" + name).c_str());
                }
                player->SaveGlobalData();
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500 + next() % 15000));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        player->GetGlobalNode()->GetLong("flags/$which")->Set(0);
        ASSERT_EQ(player->LoadGlobalData(), S_OK) << "round " << round;
        const int32_t which = LongAt(player->GetGlobalNode(), "flags/$which");
        EXPECT_TRUE(which == 1 || which == 2) << "round " << round;
        const bool bigPad = LongAt(player->GetGlobalNode(), "flags/$pad799") == 799;
        EXPECT_EQ(bigPad, which == 2) << "round " << round;
    }
}

TEST_F(GlobalData, KesttoolUnsealsTheFile) {
    player->DefineVariable("$shown", false, 31, true);
    ASSERT_EQ(player->SaveGlobalData(), S_OK);
    const auto unseal = kest_test::Kesttool(dir, "unseal " + (dir / kFile).string() + " " + (dir / "g.cdbd").string());
    ASSERT_EQ(unseal.status, 0) << unseal.err;
    const auto dump = kest_test::Kesttool(dir, "cdb dump " + (dir / "g.cdbd").string());
    ASSERT_EQ(dump.status, 0) << dump.err;
    EXPECT_NE(dump.out.find("$shown"), std::string::npos) << dump.out;
    EXPECT_NE(dump.out.find("kest-test"), std::string::npos) << dump.out;
}

}  // namespace
