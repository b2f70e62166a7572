#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/path.h"
#include "platform/profile.h"
#include "support/support.h"

namespace {

// A settings file as another tool writes it: CRLF, comments, blanks, quotes, duplicates.
const std::string kForeign =
    "; written by the settings program\r\n"
    "[System]\r\n"
    "  Module = ./module/ \r\n"
    "quoted=\"  spaced  \"\r\n"
    "single='x'\r\n"
    "mismatch=\"x'\r\n"
    "dup=first\r\n"
    "DUP=second\r\n"
    "empty=\r\n"
    ";hidden=comment\r\n"
    "no equals sign\r\n"
    "\r\n"
    "[setting]\r\n"
    "screen=full32\r\n"
    "[SYSTEM]\r\n"
    "other=in the second copy\r\n"
    "[\x95\x5C]\r\n"
    "key=dbcs\r\n";

class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override { kp::SetGameDir(game.str()); }
    void TearDown() override { kp::SetGameDir(""); }
    std::string Read(std::string_view section, std::string_view key, std::string_view file = "config.cfg") {
        std::string out;
        uint32_t n = kp::ReadProfileString(section, key, "<default>", out, file);
        EXPECT_EQ(n, out.size());
        return out;
    }
    std::string File() { return kest_test::ReadFile(game / "config.cfg"); }
    kest_test::TempDir game;
};

// What the reader cannot read as written is named in words that follow the file's name: a
// file past its bound (not read at all) and a zero byte (with its line and key); a whole file,
// a cut one, a missing one or a folder gives nothing (they read as they are, or the caller
// names them).
TEST_F(ProfileTest, AFileTheReaderCannotReadAsWrittenIsNamed) {
    const std::string good = "[system]\r\nmodule=./module/\r\n[archive]\r\npic=data/pic\r\n";
    std::string big = good;
    while (big.size() <= (16u << 20)) big += "junk=1\r\n";
    struct Case {
        const char* what;
        std::function<void()> make;
        std::string fault;
    } cases[] = {
        {"whole", [&] { kest_test::WriteFile(game / "config.cfg", good); }, ""},
        {"cut short", [&] { kest_test::WriteFile(game / "config.cfg", good.substr(0, 20)); }, ""},
        {"missing", [&] { std::filesystem::remove(game / "config.cfg"); }, ""},
        {"a folder", [&] { std::filesystem::create_directory(game / "config.cfg"); }, ""},
        {"a zero byte in a value",
         [&] {
             std::filesystem::remove_all(game / "config.cfg");
             kest_test::WriteFile(game / "config.cfg", "[system]\r\nmodule=./mod" + std::string(1, '\0') + "ule/\r\n");
         },
         "holds a zero byte in line 2, in the value of [system] module (\"./mod" + std::string(1, '\0') +
             "ule/\"): a settings file is text, and a value ends at a zero byte"},
        {"a zero byte in a section line",
         [&] { kest_test::WriteFile(game / "config.cfg", good + "[a" + std::string(1, '\0') + "]\r\n"); },
         "holds a zero byte in line 5: a settings file is text, and a value ends at a zero byte"},
        {"grown past the bound", [&] { kest_test::WriteFile(game / "config.cfg", big); },
         "is larger than the settings reader's bound of 16 MiB (" + std::to_string(big.size()) +
             " bytes): none of it is read"},
    };
    for (const Case& c : cases) {
        c.make();
        EXPECT_EQ(kp::ProfileFault("config.cfg"), c.fault) << c.what;
    }
}

TEST_F(ProfileTest, ReadsWithTheOriginalRules) {
    kest_test::WriteFile(game / "config.cfg", kForeign);
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"system", "module", "./module/"},
        {"SYSTEM", "MODULE", "./module/"},
        {" system ", " module\t", "./module/"},  // blanks around the names asked for do not count
        {"system", "quoted", "  spaced  "},
        {"system", "single", "x"},
        {"system", "mismatch", "\"x'"},
        {"system", "dup", "first"},
        {"system", "empty", ""},
        {"system", "hidden", "<default>"},
        {";hidden", "comment", "<default>"},
        {"system", "no equals sign", "<default>"},
        {"system", "other", "<default>"},  // only the first of two same-named sections counts
        {"system", "screen", "<default>"},
        {"Setting", "Screen", "full32"},
        {"setting", "pos", "<default>"},
        {"absent", "key", "<default>"},
        {"\x95\x5C", "KEY", "dbcs"},
    };
    for (const auto& c : cases) EXPECT_EQ(Read(c.section, c.key), c.value) << c.section << "/" << c.key;
    // The same with LF line ends, and a missing file.
    std::string lf = kForeign;
    for (size_t p; (p = lf.find("\r\n")) != std::string::npos;) lf.erase(p, 1);
    kest_test::WriteFile(game / "lf.ini", lf);
    EXPECT_EQ(Read("system", "module", "LF.INI"), "./module/");
    EXPECT_EQ(Read("setting", "screen", "lf.ini"), "full32");
    EXPECT_EQ(Read("setting", "screen", "missing.ini"), "<default>");
    EXPECT_EQ(Read("setting", "screen", "../config.cfg"), "<default>");
}

TEST_F(ProfileTest, ValuesAreCutToTheBuffer) {
    std::string longValue(2000, 'v');
    std::string dbcs = std::string(1022, 'a') + "\x95\x5C" + "zz";  // 表 straddles byte 1023
    kest_test::WriteFile(game / "config.cfg", "[s]\nlong=" + longValue + "\ndbcs=" + dbcs + "\n");
    EXPECT_EQ(Read("s", "long"), std::string(1023, 'v'));
    EXPECT_EQ(Read("s", "dbcs"), std::string(1022, 'a'));  // never half a character
    std::string out;
    EXPECT_EQ(kp::ReadProfileString("s", "long", "", out, "config.cfg", 4), 3u);
    EXPECT_EQ(out, "vvv");
}

TEST_F(ProfileTest, ReadsIntegers) {
    kest_test::WriteFile(game / "game.ini",
                         "[GAME]\nkey0=42\nkey1= -7\nkey2=0x1F\nkey3=12abc\nkey4=abc\nkey5=\nkey6=+5\n"
                         "key7=4294967295\n");
    struct Case {
        const char* key;
        int32_t value;
    } cases[] = {{"key0", 42}, {"key1", -7}, {"key2", 31}, {"key3", 12}, {"key4", 0},
                 {"key5", 99}, {"key6", 5},  {"key7", -1}, {"rank", 99}};
    for (const auto& c : cases) EXPECT_EQ(kp::ReadProfileInt("game", c.key, 99, "./game.ini"), c.value) << c.key;
    EXPECT_EQ(kp::ReadProfileInt("GAME", "key0", 50, "missing.ini"), 50);
}

// Whether a value's text is the number the integer reader makes of it, so that a caller can
// name "abc" (read as 0) or "12x" (read as 12); 32 bits are the bound, hexadecimal a bit pattern.
TEST_F(ProfileTest, TellsAWholeNumberFromWhatTheIntegerReaderMakesOfOtherText) {
    struct Case {
        const char* text;
        int32_t value;
        bool whole;
    } cases[] = {
        {"42", 42, true},          {" -7 ", -7, true},        {"+5", 5, true},
        {"0x1F", 31, true},        {"0xFFFFFFFF", -1, true},  {"-2147483648", INT32_MIN, true},
        {"2147483647", INT32_MAX, true},
        {"12abc", 12, false},      {"abc", 0, false},         {"-", 0, false},
        {"0x", 0, false},          {"1 2", 1, false},         {"2147483648", INT32_MIN, false},
        {"4294967295", -1, false}, {"0x100000000", 0, false}, {"99999999999", 1215752191, false},
    };
    for (const auto& c : cases) {
        bool whole = !c.whole;
        EXPECT_EQ(kp::ProfileTextToInt(c.text, &whole), c.value) << c.text;
        EXPECT_EQ(whole, c.whole) << c.text;
    }
}

TEST_F(ProfileTest, WritingKeepsEveryOtherLineByteForByte) {
    kest_test::WriteFile(game / "config.cfg", kForeign);
    // Replace in place (the first of two duplicates; the key keeps the file's spelling).
    ASSERT_TRUE(kp::WriteProfileString("SYSTEM", "module", "./mod2/", "config.cfg"));
    ASSERT_TRUE(kp::WriteProfileString("system", "DUP", "changed", "config.cfg"));
    // A new key goes after the section's last line, before the blank line.
    ASSERT_TRUE(kp::WriteProfileString("system", "added", "1", "config.cfg"));
    ASSERT_TRUE(kp::WriteProfileString("setting", "pos", "-20,30", "config.cfg"));
    // A new section goes at the end.
    ASSERT_TRUE(kp::WriteProfileString("config", "use_d3d", "true", "config.cfg"));
    std::string expected = kForeign;
    auto replace = [&](const std::string& from, const std::string& to) {
        size_t p = expected.find(from);
        ASSERT_NE(p, std::string::npos) << from;
        expected.replace(p, from.size(), to);
    };
    replace("  Module = ./module/ \r\n", "Module=./mod2/\r\n");
    replace("dup=first\r\n", "dup=changed\r\n");
    replace("no equals sign\r\n", "no equals sign\r\nadded=1\r\n");
    replace("screen=full32\r\n", "screen=full32\r\npos=-20,30\r\n");
    expected += "[config]\r\nuse_d3d=true\r\n";
    EXPECT_EQ(File(), expected);
    EXPECT_EQ(Read("system", "module"), "./mod2/");
    EXPECT_EQ(Read("Config", "USE_D3D"), "true");
}

TEST_F(ProfileTest, WritingFollowsTheFilesLineEnds) {
    // A new file gets CRLF.
    ASSERT_TRUE(kp::WriteProfileString("setting", "screen", "window", "config.cfg"));
    ASSERT_TRUE(kp::WriteProfileString("setting", "pos", "0,0", "config.cfg"));
    EXPECT_EQ(File(), "[setting]\r\nscreen=window\r\npos=0,0\r\n");
    // An LF file stays LF; a file without a final line end keeps that.
    kest_test::WriteFile(game / "config.cfg", "[a]\nx=1");
    ASSERT_TRUE(kp::WriteProfileString("a", "y", "2", "config.cfg"));
    EXPECT_EQ(File(), "[a]\nx=1\ny=2");
    ASSERT_TRUE(kp::WriteProfileString("a", "y", "3", "config.cfg"));
    EXPECT_EQ(File(), "[a]\nx=1\ny=3");
    ASSERT_TRUE(kp::WriteProfileString("b", "z", "4", "config.cfg"));
    EXPECT_EQ(File(), "[a]\nx=1\ny=3\n[b]\nz=4\n");
}

// A UTF-8 byte-order mark before the first line (editors write one) is read past, before a
// section as before a key; a rewrite keeps it. Only at the very start: elsewhere it is text.
TEST_F(ProfileTest, AByteOrderMarkIsReadPastAndKept) {
    const std::string mark = "\xEF\xBB\xBF";
    kest_test::WriteFile(game / "config.cfg", mark + "[system]\r\nmodule=./module/\r\n" + mark + "[later]\r\nk=v\r\n");
    EXPECT_EQ(Read("system", "module"), "./module/");
    EXPECT_EQ(Read("later", "k"), "<default>");
    ASSERT_TRUE(kp::WriteProfileString("system", "module", "./mod2/", "config.cfg"));
    ASSERT_TRUE(kp::WriteProfileString("setting", "pos", "0,0", "config.cfg"));
    EXPECT_EQ(File(), mark + "[system]\r\nmodule=./mod2/\r\n" + mark + "[later]\r\nk=v\r\n[setting]\r\npos=0,0\r\n");
    kest_test::WriteFile(game / "config.cfg", mark + " [ system ]\nmodule=./module/\n");
    EXPECT_EQ(Read("system", "module"), "./module/");
}

TEST_F(ProfileTest, RefusesWritesThatWouldChangeTheFilesStructure) {
    kest_test::WriteFile(game / "config.cfg", kForeign);
    EXPECT_FALSE(kp::WriteProfileString("system", "module", "x\r\n[evil]", "config.cfg"));
    EXPECT_FALSE(kp::WriteProfileString("sys\ntem", "module", "x", "config.cfg"));
    EXPECT_FALSE(kp::WriteProfileString("sys]tem", "module", "x", "config.cfg"));
    EXPECT_FALSE(kp::WriteProfileString("system", "a=b", "x", "config.cfg"));
    EXPECT_FALSE(kp::WriteProfileString("system", "", "x", "config.cfg"));
    EXPECT_FALSE(kp::WriteProfileString("system", "module", "x", "../config.cfg"));
    EXPECT_EQ(File(), kForeign);
}

// A settings file that is a link is read through it but replaced on writing (the target keeps
// its bytes); a pipe in its place reads as missing at once and is never written over.
TEST_F(ProfileTest, LinksAreNotWrittenThroughAndPipesAreNotRead) {
    kest_test::TempDir outside;
    kest_test::WriteFile(outside / "target.cfg", "[system]\r\nmodule=elsewhere\r\n");
    std::filesystem::create_symlink(outside / "target.cfg", game / "config.cfg");
    EXPECT_EQ(Read("system", "module"), "elsewhere");
    EXPECT_TRUE(kp::WriteProfileString("setting", "screen", "window", "config.cfg"));
    EXPECT_FALSE(std::filesystem::is_symlink(game / "config.cfg"));
    EXPECT_EQ(File(), "[system]\r\nmodule=elsewhere\r\n[setting]\r\nscreen=window\r\n");
    EXPECT_EQ(kest_test::ReadFile(outside / "target.cfg"), "[system]\r\nmodule=elsewhere\r\n");

    ASSERT_EQ(mkfifo((game / "pipe.cfg").c_str(), 0600), 0);
    EXPECT_EQ(Read("system", "module", "pipe.cfg"), "<default>");
    EXPECT_FALSE(kp::WriteProfileString("system", "module", "x", "pipe.cfg"));
    EXPECT_EQ(std::filesystem::status(game / "pipe.cfg").type(), std::filesystem::file_type::fifo);
}

}  // namespace
