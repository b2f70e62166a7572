/*
 * Runs the platform layer's file calls against real files in a temporary folder, and its pattern
 * matching and time conversions on plain values. The fixture makes the temporary folder the game
 * folder before each of its tests and clears the setting afterwards, so the relative names given
 * to kp calls resolve inside it. Test helpers and std::filesystem reach the same files by full
 * path, to set up a state or check a result. Names on disk are UTF-8 while kp calls take and
 * return CP932, so some tests write one encoding and expect the other.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

#include <filesystem>
#include <vector>

#include "platform/files.h"
#include "platform/filetime.h"
#include "platform/path.h"
#include "support/support.h"

namespace fs = std::filesystem;

namespace {

// Sets access and write time to a whole second, so the expected file time can be computed exactly.
// A failed ASSERT_EQ leaves only this helper; the calling test goes on.
void SetWriteTime(const fs::path& p, int64_t seconds) {
    struct timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), times, 0), 0) << p;
}

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override { kp::SetGameDir(game.str()); }
    // Runs before the member `game` is destroyed, so the setting is cleared while the folder
    // object still exists.
    void TearDown() override { kp::SetGameDir(""); }
    // Returns the names in the order the search gives them, since that order is itself tested. No
    // handle means no match, and gives an empty list.
    std::vector<std::string> Find(std::string_view pattern) {
        std::vector<std::string> names;
        kp::FindData d;
        kp::HFIND h = kp::FindFirstFile(pattern, d);
        if (!h) return names;
        // FindFirstFile has already filled `d` with the first match, so it is stored before the
        // next one is asked for.
        do names.push_back(d.name);
        while (kp::FindNextFile(h, d));
        EXPECT_FALSE(kp::FindNextFile(h, d));  // stays at the end
        kp::FindClose(h);
        return names;
    }
    kest_test::TempDir game;
};

TEST(Pattern, StarAndQuestionMarkIgnoringAsciiCase) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*.sav", "ss200805061530420.sav", true},
        {"*.sav", "A.SAV", true},
        {"*.sav", "a.save", false},
        {"*.sav", ".sav", true},
        {"*", "", true},
        {"ss????.sav", "ss2008.sav", true},
        {"ss????.sav", "ss200.sav", false},
        {"a*b*c", "aXXbYYbc", true},
        {"a*b*c", "aXXbYYbd", false},
        {"loader.dll", "LOADER.DLL", true},
        {"?.txt", "\x95\x5C.txt", true},          // a double-byte character is one character
        {"??.txt", "\x95\x5C.txt", false},
        {"\x83\x41*", "\x83\x61x", false},        // trail bytes are not folded ("ア" is not "ヂ")
        {"\x83\x41*", "\x83\x41x", true},
        {"*\x95\x5C", "x\x95\x5C", true},
    };
    for (const auto& c : cases) EXPECT_EQ(kp::MatchesPattern(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST_F(FilesTest, SearchListsMatchesInNameOrderWithTimesAndFolders) {
    kest_test::WriteFile(game / "save" / "ss2.sav", "22");
    kest_test::WriteFile(game / "save" / "ss1.sav", "1");
    kest_test::WriteFile(game / "save" / "B.SAV", "b");
    kest_test::WriteFile(game / "save" / "a_1.sav", "a");
    kest_test::WriteFile(game / "save" / "note.txt", "n");
    kest_test::WriteFile(game / "save" / "表.sav", "j");       // CP932 name 0x95 0x5C
    kest_test::WriteFile(game / "save" / "\xF0\x9F\x98\x80.sav", "");  // no CP932 form: skipped
    fs::create_directory(game / "save" / "dir.sav");
    // Set after the file is written, because writing would move the time again.
    SetWriteTime(game / "save" / "ss1.sav", 1210055442);

    // The order ignores case: by plain bytes "B.SAV" (0x42) would come before "a_1.sav" (0x61).
    // The name starting with 0x95 sorts after the ASCII ones.
    EXPECT_EQ(Find("save/*.sav"),
              (std::vector<std::string>{"a_1.sav", "B.SAV", "dir.sav", "ss1.sav", "ss2.sav", "\x95\x5C.sav"}));
    EXPECT_EQ(Find("SAVE\\ss?.sav"), (std::vector<std::string>{"ss1.sav", "ss2.sav"}));
    // The second byte of this character, 0x5C, is also the backslash; splitting the path there
    // would look for a folder that does not exist.
    EXPECT_EQ(Find("save/\x95\x5C.*"), (std::vector<std::string>{"\x95\x5C.sav"}));
    EXPECT_TRUE(Find("save/*.bmp").empty());
    EXPECT_TRUE(Find("missing/*.sav").empty());
    // The parent folder has at least the game folder in it, so an empty result shows that a search
    // may not leave the game folder.
    EXPECT_TRUE(Find("../*").empty());
    EXPECT_TRUE(Find("save/").empty());

    kp::FindData d;
    kp::HFIND h = kp::FindFirstFile("save/d*", d);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(d.directory);
    kp::FindClose(h);
    h = kp::FindFirstFile("save/ss1.sav", d);
    ASSERT_NE(h, nullptr);
    EXPECT_FALSE(d.directory);
    EXPECT_EQ(d.sizeLow, 1u);
    // The constant is the low half for the same second plus .1234567. The file has a whole second,
    // so it is 1234567 units of 100 ns less, with no borrow from the high half.
    EXPECT_EQ(d.writeTime.low, 0xB51B6B87u - 1234567u);
    EXPECT_EQ(d.writeTime.high, 0x01C8AF42u);
    kp::FindClose(h);
}

TEST_F(FilesTest, SearchInTheGameFolderItself) {
    kest_test::WriteFile(game / "Config.cfg", "");
    // The result carries the spelling on disk, not that of the pattern.
    EXPECT_EQ(Find("config.CFG"), (std::vector<std::string>{"Config.cfg"}));
    EXPECT_EQ(Find("./*.cfg"), (std::vector<std::string>{"Config.cfg"}));
}

TEST_F(FilesTest, ExistenceChecksTakeNoWildcards) {
    kest_test::WriteFile(game / "Data" / "a.txt", "x");
    EXPECT_EQ(kp::GetPathKind("data/A.TXT"), kp::PathKind::File);
    EXPECT_EQ(kp::GetPathKind("data"), kp::PathKind::Directory);
    EXPECT_EQ(kp::GetPathKind("data/"), kp::PathKind::Directory);
    // As a search this would find a.txt; here the star is an ordinary character of a name.
    EXPECT_EQ(kp::GetPathKind("data/*.txt"), kp::PathKind::Missing);
    EXPECT_EQ(kp::GetPathKind("data/?.txt"), kp::PathKind::Missing);
    EXPECT_EQ(kp::GetPathKind("../data"), kp::PathKind::Missing);
    EXPECT_TRUE(kp::SearchGameFile("DATA/a.txt"));
    EXPECT_FALSE(kp::SearchGameFile("data"));
    EXPECT_FALSE(kp::SearchGameFile("config.cfg"));

    kp::FileTime t;
    SetWriteTime(game / "Data" / "a.txt", 0);
    ASSERT_TRUE(kp::GetFileWriteTime("data/a.txt", t));
    // Unix time 0 lies 11644473600 seconds after 1601, times 10000000 units a second.
    EXPECT_EQ(kp::FileTimeValue(t), 116444736000000000ull);
    EXPECT_FALSE(kp::GetFileWriteTime("data/b.txt", t));
    // A failed query zeroes the result, so the time from the successful call above does not
    // linger.
    EXPECT_EQ(kp::FileTimeValue(t), 0u);
}

TEST_F(FilesTest, MakeRenameAndRemove) {
    ASSERT_TRUE(kp::MakeDirectory("savestream/sub"));
    EXPECT_TRUE(fs::is_directory(game / "savestream" / "sub"));
    EXPECT_TRUE(kp::MakeDirectory("SaveStream"));  // exists already, in another case
    kest_test::WriteFile(game / "savestream" / "a.tmp", "new");
    kest_test::WriteFile(game / "savestream" / "a.sav", "old");
    // The target is given in another case and already exists: the rename must replace a.sav
    // itself, not put a second file beside it.
    ASSERT_TRUE(kp::RenameFile("savestream/a.tmp", "savestream/A.SAV"));
    EXPECT_EQ(kest_test::ReadFile(game / "savestream" / "a.sav"), "new");
    EXPECT_TRUE(kp::RemoveFile("savestream/a.sav"));
    EXPECT_FALSE(kp::RemoveFile("savestream/a.sav"));
    EXPECT_FALSE(kp::RemoveFile("savestream/sub"));  // folders are not removed
    EXPECT_FALSE(kp::MakeDirectory("../outside"));
}

TEST(FileTime, ConvertsBothWays) {
    struct Case {
        int64_t seconds;
        uint32_t nanoseconds;
        uint32_t low, high;
    } cases[] = {
        {0, 0, 0xD53E8000u, 0x019DB1DEu},                 // 1970-01-01
        {1210055442, 123456700, 0xB51B6B87u, 0x01C8AF42u},  // 2008-05-06 06:30:42.1234567 UTC
        {-11644473600LL, 0, 0, 0},                        // 1601-01-01
    };
    for (const auto& c : cases) {
        kp::FileTime t = kp::FileTimeFromUnix(c.seconds, c.nanoseconds);
        EXPECT_EQ(t.low, c.low) << c.seconds;
        EXPECT_EQ(t.high, c.high) << c.seconds;
        // Starts at a value no case expects, so a call that leaves it unwritten fails even where 0
        // is wanted.
        uint32_t ns = 1;
        EXPECT_EQ(kp::UnixFromFileTime(t, &ns), c.seconds);
        EXPECT_EQ(ns, c.nanoseconds);
    }
    // Times outside the unsigned 64-bit range stop at its ends, 0 and UINT64_MAX, instead of
    // wrapping round.
    EXPECT_EQ(kp::FileTimeValue(kp::FileTimeFromUnix(-11644473601LL, 0)), 0u);  // before 1601
    EXPECT_EQ(kp::FileTimeValue(kp::FileTimeFromUnix(INT64_MAX, 0)), UINT64_MAX);
}

TEST(FileTime, LocalTimeFollowsTheTimeZone) {
    // In a POSIX TZ string the sign counts west of UTC, so JST-9 is nine hours ahead: 06:30:42 UTC
    // becomes 15:30:42.
    setenv("TZ", "JST-9", 1);
    tzset();
    kp::LocalTime t;
    ASSERT_TRUE(kp::FileTimeToLocalTime(kp::FileTimeFromUnix(1210055442, 5000000), t));
    EXPECT_EQ(t.year, 2008);
    EXPECT_EQ(t.month, 5);
    EXPECT_EQ(t.day, 6);
    EXPECT_EQ(t.hour, 15);
    EXPECT_EQ(t.minute, 30);
    EXPECT_EQ(t.second, 42);
    EXPECT_EQ(t.milliseconds, 5);
    EXPECT_EQ(t.dayOfWeek, 2);  // a Tuesday

    // The current local time agrees with the C library's view.
    time_t before = time(nullptr);
    kp::LocalTime now = kp::GetLocalTime();
    struct tm tm {};
    localtime_r(&before, &tm);
    EXPECT_EQ(now.year, tm.tm_year + 1900);
    EXPECT_GE(now.month, 1);
    EXPECT_LE(now.month, 12);
    EXPECT_LT(now.milliseconds, 1000);
}

}  // namespace
