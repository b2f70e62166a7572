// The save folder: time-stamped names with their digit, the limits of a title and the moves
// to the trash, the listing with its title filter, the folder made at start, and writes that
// fail or are killed.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/headless.h"
#include "save_fixture.h"

using namespace kest_scenario_test;
namespace fs = std::filesystem;

namespace {

// Fixes the local clock and sends the trash to a temporary folder, so the tests can compare exact
// file names. Most of them save through the player, then compare Names() and Trashed() with what
// was there before.
class SaveFolder : public SaveTest {
protected:
    // The path setting has to be in place before SetUp, because the save folder is made at start;
    // the first test finds it there without having saved anything.
    SaveFolder() {
        // Trashed() looks below this same folder, so moves to the trash stay out of the real
        // user's data and can be counted.
        setenv("XDG_DATA_HOME", (data.str() + "/share").c_str(), 1);
        settings->GetString("savestream/path")->Set("savestream");
        kp::LocalTime t;
        t.year = 2008;
        t.month = 5;
        t.day = 6;
        t.hour = 15;
        t.minute = 30;
        t.second = 42;
        // With this time the first save is named "ss200805061530420.sav": "ss", then 2008 05 06 15
        // 30 42, then the digit 0.
        kp::headless::SetLocalTime(t);
    }

    void SetUp() override {
        SaveTest::SetUp();
        // SaveToFolder needs a save point; without one it fails before it writes, as the tests
        // that call Restart(nullptr) show.
        player->UpdateSavePoint();
    }

    // A null value removes the entry altogether, which keeps a missing limit apart from an empty
    // one.
    void Limit(const char* title, const char* value) {
        const std::string path = std::string("config/system/max_save/") + title;
        if (value == nullptr) {
            player->GetGlobalNode()->DeleteData(path.c_str());
        } else {
            player->GetGlobalNode()->GetString(path.c_str())->Set(value);
        }
    }

    // The names in the save folder, sorted.
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        // A folder that does not exist gives an empty list; directory_iterator would throw on it.
        if (fs::is_directory(dir / "savestream")) {
            for (const auto& e : fs::directory_iterator(dir / "savestream")) out.push_back(e.path().filename().string());
        }
        // Directory order is unspecified. Sorted, the time-stamped names run from oldest to
        // newest, and by digit within a second.
        std::sort(out.begin(), out.end());
        return out;
    }
    std::vector<std::string> Trashed() const {
        std::vector<std::string> out;
        const fs::path files = data / "share" / "Trash" / "files";
        if (fs::is_directory(files)) {
            for (const auto& e : fs::directory_iterator(files)) out.push_back(e.path().filename().string());
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    // The titles of the listing with the filter, in listing order.
    std::vector<std::string> Listing(const char* filter) {
        // A null filter lets every title through. The title in each line is read from the file's
        // own header, not from the listing record.
        player->SetSaveFilter(filter);
        std::vector<std::string> out;
        KestScSaveListing record;
        while (player->FindNextSave(&record)) {
            uint8_t header[KEST_SC_SAVE_HEADER_SIZE];
            EXPECT_EQ(player->ReadSaveInfoFromFile(record.path, header, nullptr, nullptr), S_OK) << record.path;
            out.push_back(std::string(record.path) + " " + KestParseSaveHeader(header).title);
        }
        // Ends the search so that the next listing starts from the beginning; until then
        // FindNextSave stays at the end.
        player->EndFindSave();
        return out;
    }

    kest_test::TempDir data;
};

TEST_F(SaveFolder, DigitsWithinOneSecondAndTheEleventh) {
    EXPECT_TRUE(fs::is_directory(dir / "savestream")) << "made at start";
    Limit("history", "infinite");
    for (int i = 0; i < 10; ++i) EXPECT_EQ(player->SaveToFolder("history"), S_OK) << i;
    const std::vector<std::string> ten = Names();
    ASSERT_EQ(ten.size(), 10u);
    EXPECT_EQ(ten[0], "ss200805061530420.sav");
    EXPECT_EQ(ten[1], "ss200805061530421.sav");
    EXPECT_EQ(ten[9], "ss200805061530429.sav");
    // The writes took 1 ms each on the virtual clock: still the same second.
    Limit("history", "3");
    // The limit of 3 is far exceeded by the ten saves, so deleting old saves ahead of the write
    // would show up here as missing names or as trash.
    EXPECT_EQ(player->SaveToFolder("history"), E_FAIL);
    EXPECT_EQ(Names(), ten) << "neither written nor deleted";
    EXPECT_TRUE(Trashed().empty());
}

// A name that cannot be written hands the save to the next digit: after n failing writes the
// save lands under digit n; ten failures lose it (and write nothing).
TEST_F(SaveFolder, AFailedWriteTriesTheNextDigit) {
    Limit("history", "infinite");
    // One failure, some in the middle, the last digit that can still succeed (9), and one more
    // than the digits can absorb.
    for (size_t failures : {1u, 4u, 9u, 10u}) {
        kp::headless::Advance(1000);  // a second of its own, so that digit 0 is free
        const std::vector<std::string> before = Names();
        // The last argument is how many writes fail: with 4, digits 0 to 3 fail and the save is
        // written under digit 4.
        kp::SetReplaceFaultForTest(kp::ReplaceFault::Create, 0, failures);
        EXPECT_EQ(player->SaveToFolder("history"), failures < 10 ? S_OK : E_FAIL) << failures;
        kp::SetReplaceFaultForTest(kp::ReplaceFault::None);
        std::vector<std::string> added;
        // Saves of earlier rounds stay in the folder, so only the names new in this round are
        // looked at.
        for (const std::string& name : Names()) {
            if (std::find(before.begin(), before.end(), name) == before.end()) added.push_back(name);
        }
        if (failures == 10) {
            EXPECT_TRUE(added.empty());
            continue;
        }
        ASSERT_EQ(added.size(), 1u) << failures;
        ASSERT_EQ(added[0].size(), std::string("ss200805061530420.sav").size()) << added[0];
        // Index 16 is the digit: two letters and fourteen figures of date and time come before it.
        // The size check above makes sure that it exists.
        EXPECT_EQ(added[0][16], static_cast<char>('0' + failures)) << added[0];
    }
}

// A copy that is not written names its own cause, whatever an earlier, unrelated write left:
// the step that failed before any replace, the replace's own cause, or the taken names.
TEST_F(SaveFolder, AnUnwrittenSaveNamesItsOwnCause) {
    // A folder standing at the target path makes the replace below fail, which leaves a cause
    // behind that has nothing to do with the save.
    fs::create_directories(dir / "a folder");
    const struct {
        const char* what;
        void (*spoil)(KestScenario& player);
        std::string cause;  // what GetSaveFailure begins with ("": the save is written)
    } cases[] = {
        {"no save point: it fails before any replace", [](KestScenario& p) { p.Restart(nullptr); },
         "the save could not be made"},
        {"the replace fails", [](KestScenario&) { kp::SetReplaceFaultForTest(kp::ReplaceFault::Create); },
         "a fault made for a test"},
        {"written", [](KestScenario&) {}, ""},
    };
    Limit("history", "infinite");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kp::headless::Advance(1000);
        // Made again in every round, because the first case's Restart drops the save point and the
        // later cases need one.
        player->UpdateSavePoint();
        ASSERT_FALSE(kp::ReplaceFileAtomic("a folder", "x", 1));  // the earlier, unrelated failure
        // Runs after the unrelated failure, so that a fault set here hits only the save itself.
        c.spoil(*player);
        EXPECT_EQ(player->SaveToFolder("history"), c.cause.empty() ? S_OK : E_FAIL);
        kp::SetReplaceFaultForTest(kp::ReplaceFault::None);
        // rfind at position 0 tests for a prefix. An empty cause is a prefix of any text, so the
        // next line also checks that the failure is empty exactly when the save is written.
        EXPECT_EQ(player->GetSaveFailure().rfind(c.cause, 0), 0u) << player->GetSaveFailure();
        EXPECT_EQ(player->GetSaveFailure().empty(), c.cause.empty()) << player->GetSaveFailure();
    }
    // The ten names of one second all taken (the writes take 1 ms each on the virtual clock).
    kp::headless::Advance(1000);
    for (int i = 0; i < 10; ++i) ASSERT_EQ(player->SaveToFolder("history"), S_OK) << i;
    ASSERT_FALSE(kp::ReplaceFileAtomic("a folder", "x", 1));
    // No replace is tried when all ten names are taken, so the cause left by the line before must
    // not be reported.
    EXPECT_EQ(player->SaveToFolder("history"), E_FAIL);
    EXPECT_EQ(player->GetSaveFailure(), "the ten names it can take in this second are taken");
}

TEST_F(SaveFolder, LimitsOfTitles) {
    Limit("autosave", "infinite");
    Limit("history", "infinite");
    // The autosaves fall at seconds 42 and 47 and the history saves at 43 to 46, so an autosave is
    // the oldest file when the history limit takes effect.
    player->SaveToFolder("autosave");
    for (int i = 0; i < 4; ++i) {
        kp::headless::Advance(1000);
        player->SaveToFolder("history");
    }
    kp::headless::Advance(1000);
    player->SaveToFolder("autosave");
    ASSERT_EQ(Names().size(), 6u);

    Limit("history", "3");
    kp::headless::Advance(1000);
    // The save at second 48 makes five history saves; with a limit of 3 those of 43 and 44 go to
    // the trash. The autosave of 42 is older but has another title, so it stays.
    EXPECT_EQ(player->SaveToFolder("history"), S_OK);
    EXPECT_EQ(Names(), (std::vector<std::string>{"ss200805061530420.sav", "ss200805061530450.sav",
                                                "ss200805061530460.sav", "ss200805061530470.sav",
                                                "ss200805061530480.sav"}))
        << "the three newest history saves and both autosaves";
    EXPECT_EQ(Trashed(), (std::vector<std::string>{"ss200805061530430.sav", "ss200805061530440.sav"}));

    // S_FALSE means that the title keeps no saves and nothing was written, which is different from
    // a failure. The last value has a leading space, a plus sign and more than 32 bits, and still
    // counts as a large limit.
    struct Case {
        const char* limit;
        HRESULT result;
        size_t added;
    } cases[] = {{"infinite", S_OK, 1}, {"0", S_FALSE, 0}, {"", S_FALSE, 0}, {nullptr, S_FALSE, 0},
                 {"-2", S_FALSE, 0}, {"-1", S_FALSE, 0}, {" +99999999999", S_OK, 1}};
    for (const Case& c : cases) {
        Limit("autosave", c.limit);
        const size_t before = Names().size();
        kp::headless::Advance(1000);
        EXPECT_EQ(player->SaveToFolder("autosave"), c.result) << (c.limit ? c.limit : "missing");
        EXPECT_EQ(Names().size(), before + c.added) << (c.limit ? c.limit : "missing");
    }
    EXPECT_EQ(Trashed().size(), 2u) << "infinite and large limits delete nothing";
}

TEST_F(SaveFolder, ListingFilterSkipsDamagedAndForeignFiles) {
    Limit("history", "infinite");
    Limit("autosave", "infinite");
    player->SaveToFolder("history");
    kp::headless::Advance(1000);
    player->SaveToFolder("autosave");
    const std::string good = kest_test::ReadFile(dir / "savestream" / "ss200805061530420.sav");
    std::string damaged = good;
    // One flipped bit is enough to drop the file from the listing.
    damaged[300] ^= 1;
    kest_test::WriteFile(dir / "savestream" / "a_damaged.sav", damaged);
    kest_test::WriteFile(dir / "savestream" / "b_short.sav", good.substr(0, 100));
    // Intact bytes titled "history": only the extension keeps this file out.
    kest_test::WriteFile(dir / "savestream" / "c_other.txt", good);
    fs::create_directory(dir / "savestream" / "d_folder.sav");
    // A save of another application, under a .sav name.
    settings->GetString("app/name")->Set("other-app");
    // The title matches the filter, so only the application name can exclude this save. The name
    // is set back before listing, since the player must look for its own.
    ASSERT_EQ(player->SaveToFile("savestream/e_foreign.sav", "history"), S_OK);
    settings->GetString("app/name")->Set("kest-test");

    EXPECT_EQ(Listing("history"), (std::vector<std::string>{"savestream\\ss200805061530420.sav history"}));
    EXPECT_EQ(Listing(nullptr), (std::vector<std::string>{"savestream\\ss200805061530420.sav history",
                                                         "savestream\\ss200805061530430.sav autosave"}));
    // The record's time is the file's.
    player->SetSaveFilter("autosave");
    // Steps through the search by hand: one autosave exists, so the second call already finds
    // nothing.
    KestScSaveListing record;
    ASSERT_TRUE(player->FindNextSave(&record));
    kp::FileTime written;
    ASSERT_TRUE(kp::GetFileWriteTime(record.path, written));
    EXPECT_EQ(record.writeTimeLow, written.low);
    EXPECT_EQ(record.writeTimeHigh, written.high);
    EXPECT_FALSE(player->FindNextSave(&record));
    EXPECT_FALSE(player->FindNextSave(&record)) << "stays at the end until EndFindSave";
    player->EndFindSave();
}

TEST_F(SaveFolder, TheFolderSetting) {
    struct Case {
        const char* what;
        const char* path;
        bool plainFile;
        std::string folder;
    } cases[] = {
        {"missing: made", "made", false, "made\\"},
        {"a plain file of that name", "plain", true, ""},
        {"empty", "", false, ""},
        {"outside the game folder", "../up", false, ""},
    };
    for (const Case& c : cases) {
        // The file has to be there before Initialize, which is where the folder is made or given
        // up.
        if (c.plainFile) kest_test::WriteFile(dir / c.path, "x");
        settings->GetString("savestream/path")->Set(c.path);
        // Each case initialises the player again. The last one leaves it without a save folder,
        // and the checks after the loop depend on that.
        ASSERT_EQ(player->Initialize(settings.get(), false), S_OK) << c.what;
        EXPECT_EQ(player->GetSaveFolder(), c.folder) << c.what;
        EXPECT_FALSE(fs::exists(dir.path().parent_path() / "up")) << c.what;
    }
    // Without a folder: no save, and the filter stays (the listing of the game folder shows
    // every title).
    Limit("history", "infinite");
    // The limit is infinite, so S_FALSE can only come from the missing folder.
    EXPECT_EQ(player->SaveToFolder("history"), S_FALSE);
    player->SaveToFile("g.sav", "autosave");
    EXPECT_EQ(Listing("history"), (std::vector<std::string>{"g.sav autosave"}));
}

TEST_F(SaveFolder, AFailedOrKilledWriteCreatesAndDeletesNothing) {
    // With a limit of 1 any new save would push out the first one, so an untouched trash shows
    // that nothing is deleted unless the write succeeded.
    Limit("history", "1");
    ASSERT_EQ(player->SaveToFolder("history"), S_OK);
    const std::vector<std::string> one = Names();
    for (kp::ReplaceFault fault : {kp::ReplaceFault::Create, kp::ReplaceFault::Write, kp::ReplaceFault::Sync,
                                   kp::ReplaceFault::Rename}) {
        kp::headless::Advance(1000);
        // No count is given here, and the save fails outright instead of landing under a later
        // digit.
        kp::SetReplaceFaultForTest(fault, 50);
        EXPECT_EQ(player->SaveToFolder("history"), E_FAIL) << static_cast<int>(fault);
        kp::SetReplaceFaultForTest(kp::ReplaceFault::None);
        // Equal names also mean that no partly written file is left in the folder.
        EXPECT_EQ(Names(), one) << static_cast<int>(fault);
        EXPECT_TRUE(Trashed().empty()) << static_cast<int>(fault);
    }
    // A save that cannot be built takes no name either.
    player->Restart(nullptr);
    EXPECT_EQ(player->SaveToFolder("history"), E_FAIL);
    EXPECT_EQ(Names(), one);

    // Killed at any moment: every save in the folder stays readable.
    player->UpdateSavePoint();
    Limit("history", "3");
    for (int round = 0; round < 10; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child never leaves this loop, so it cannot run on into the rest of the test;
            // only the kill ends it.
            for (;;) {
                kp::headless::Advance(1000);
                player->SaveToFolder("history");
            }
        }
        // The wait grows from 1 ms to 14.5 ms over the ten rounds, so the kill falls at different
        // points of the saving.
        std::this_thread::sleep_for(std::chrono::microseconds(1000 + round * 1500));
        kill(child, SIGKILL);
        int status = 0;
        // Waits until the child is gone, so that nothing changes the folder while it is read.
        waitpid(child, &status, 0);
        for (const std::string& name : Names()) {
            // A killed write may leave a file under another name; only names ending in ".sav" have
            // to be readable. The size test keeps the subtraction from wrapping.
            if (name.size() < 4 || name.substr(name.size() - 4) != ".sav") continue;
            IKCDBNode* body = nullptr;
            ASSERT_EQ(player->ReadSaveBodyFromFile(("savestream/" + name).c_str(), nullptr, &body), S_OK) << name;
            // The caller owns the body it was handed and has to release it.
            body->Release();
        }
    }
}

}  // namespace
