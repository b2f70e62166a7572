// Settings: the key split of ConfigInfo, the path separator helper, the frame's keys in
// "config.cfg" (LoadSettings, SaveSettings), and the values of the file the game cannot use.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "core/app.h"
#include "core/config_info.h"
#include "core/report.h"
#include "data/data_keys.h"
#include "platform/path.h"
#include "platform/text.h"
#include "support/support.h"

namespace {

// Checks how the text of a settings file becomes a KestApp's configuration and placement, and how
// the position and mode go back into it. The fixture points the game directory at a temporary
// directory, so the files that Write and Read handle there are the ones the application opens by
// bare name. Load starts from a newly constructed application; tests that must tell a kept value
// from a default call SetAppConfig first and LoadSettings second. Tests of the log also share
// log_system.txt in that directory, and close the log before they remove or read it.
class SettingsTest : public ::testing::Test {
protected:
    // Has to come before the first bare file name is used: "config.cfg" is looked up in the game
    // directory, while Write and Read go through dir.
    void SetUp() override { kp::SetGameDir(dir.str()); }
    // Runs while dir still exists, so the game directory no longer points at the temporary one
    // when the fixture destroys it.
    void TearDown() override { kp::SetGameDir(""); }
    void Write(const std::string& text) { kest_test::WriteFile(dir / "config.cfg", text); }
    std::string Read() { return kest_test::ReadFile(dir / "config.cfg"); }
    // A fresh application loaded from the settings file (or from none).
    ref_ptr<KestApp> Load(const char* file = "config.cfg") {
        // No SetAppConfig here: whatever the file leaves unset shows the constructor's value.
        ref_ptr<KestApp> app(new KestApp());
        app->LoadSettings(file);
        return app;
    }
    // Google Test builds a fixture for each test, so no test sees a file that another one wrote.
    kest_test::TempDir dir;
};

// The section is all the text before the first slash, blanks included; the name runs from there to
// the first blank or tab. So "a/b/c" gives "a" and "b/c", and either part may be empty without the
// split failing.
TEST(ConfigInfoKey, SplitsAtTheFirstSlashAndCutsTheNameAtWhiteSpace) {
    struct Case {
        const char* key;
        const char* section;
        const char* name;
    } cases[] = {
        {"setting/screen", "setting", "screen"},
        {"setting/screen mode", "setting", "screen"},
        {"setting/screen\tx", "setting", "screen"},
        {"a/b/c", "a", "b/c"},
        {"setting/", "setting", ""},
        {"/x", "", "x"},
        {"my section/key", "my section", "key"},
    };
    for (const Case& c : cases) {
        // Declared inside the loop so that a part SplitKey failed to write would show as empty and
        // not as the text of the case before.
        std::string section;
        std::string name;
        ASSERT_TRUE(ConfigInfo::SplitKey(c.key, section, name)) << c.key;
        EXPECT_EQ(section, c.section) << c.key;
        EXPECT_EQ(name, c.name) << c.key;
    }
    // These two strings are reused by the calls below, so each successful split must replace the
    // earlier text and not append to it.
    std::string section;
    std::string name;
    EXPECT_FALSE(ConfigInfo::SplitKey("noslash", section, name));
    // Each part is at most 255 bytes.
    ASSERT_TRUE(ConfigInfo::SplitKey(std::string(300, 's') + "/" + std::string(300, 'n'), section, name));
    // Of 300 bytes 255 are kept and the call still returns true: a part that is too long is cut,
    // not refused.
    EXPECT_EQ(section.size(), 255u);
    EXPECT_EQ(name.size(), 255u);
    // A trail byte 0x2F ("/") of a double-byte character is not the separator.
    const std::string sjisSlash = std::string("\x81\x2F") + "sec/key";
    // The key's bytes are 81 2F 's' 'e' 'c' '/': the split falls at offset 5. A plain byte search
    // would stop at offset 1 and give a section of one byte.
    ASSERT_TRUE(ConfigInfo::SplitKey(sjisSlash, section, name));
    EXPECT_EQ(section, std::string("\x81\x2F") + "sec");
    EXPECT_EQ(name, "key");
}

TEST_F(SettingsTest, ReadSettingGivesEmptyTextsForMissingThings) {
    // Made while the directory has no config.cfg: a missing file reads as empty text, the same
    // answer as a missing key.
    const ConfigInfo missing("config.cfg");
    EXPECT_EQ(missing.ReadSetting("setting/screen"), "");
    Write("[setting]\nscreen=full32\npos=1,2\n");
    // A new object is made after the file is written, so the test does not depend on when
    // ConfigInfo reads it.
    const ConfigInfo info("config.cfg");
    EXPECT_EQ(info.ReadSetting("setting/screen"), "full32");
    // ReadSetting cuts the name as SplitKey does: "screen  trailing words" looks up "screen".
    EXPECT_EQ(info.ReadSetting("setting/screen  trailing words"), "full32");
    EXPECT_EQ(info.ReadSetting("setting/absent"), "");
    // An empty file name reads nothing and writes nothing.
    const ConfigInfo none("");
    EXPECT_EQ(none.ReadSetting("setting/screen"), "");
    // The file on disk already holds this very key, so a write that fell back to config.cfg would
    // show as "window" in the comparison below.
    none.WriteSetting("setting/screen", "window");
    EXPECT_EQ(Read(), "[setting]\nscreen=full32\npos=1,2\n");
}

// A backslash is added only when the path does not end in a separator of either kind. An empty
// path stays empty: a lone "\" would name the root of the drive.
TEST(KestAddPathSeparator, Table) {
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"", ""},
        {"archive", "archive\\"},
        {"archive/", "archive/"},
        {"archive\\", "archive\\"},
        {"./module/", "./module/"},
        // The second byte of this character is 0x5C: it is not a separator.
        {kp::Lit("表"), std::string(kp::Lit("表")) + "\\"},
    };
    for (const Case& c : cases) {
        // The helper changes its argument in place, so it gets a copy and c.in stays intact for
        // the failure message.
        std::string path = c.in;
        KestAddPathSeparator(path);
        EXPECT_EQ(path, c.out) << c.in;
    }
}

TEST_F(SettingsTest, NoFileOrAnEmptyFileGivesTheDefaults) {
    // The order counts: the directory starts without a file, so the first pass tests the missing
    // file and the second writes the empty one.
    for (bool empty : {false, true}) {
        if (empty) Write("");
        ref_ptr<KestApp> app = Load();
        const KestAppConfig& config = app->GetAppConfig();
        const KestAppPlacement& placement = app->GetPlacement();
        EXPECT_EQ(config.moduleFolder, "") << "no key: the modules are looked up in the game folder";
        EXPECT_TRUE(config.useSse);
        EXPECT_FALSE(config.useD3d);
        EXPECT_FALSE(config.noResolutionChangeFullscreen);
        EXPECT_EQ(placement.x, 0);
        EXPECT_EQ(placement.y, 0);
        EXPECT_FALSE(placement.fullScreen);
        EXPECT_EQ(placement.bitsPerPixel, 32);
    }
}

// Section names, key names and values are all matched without regard to case. A word that is not
// known leaves the value as it was, as "yes" does for use_d3d.
TEST_F(SettingsTest, KeysAreReadIgnoringLetterCase) {
    struct Case {
        const char* file;
        bool fullScreen;
        int32_t bits;
        bool useSse;
        bool useD3d;
        bool noResolutionChange;
    } cases[] = {
        {"[setting]\nscreen=FULL32\n", true, 32, true, false, false},
        {"[setting]\nscreen=full16\n", true, 16, true, false, false},
        {"[Setting]\nScreen=Window\n", false, 32, true, false, false},
        {"[setting]\nscreen=full24\n", true, 16, true, false, false},  // unknown: the mode stays
        {"[config]\nuse_d3d=yes\n", true, 16, true, false, false},
        {"[config]\nuse_d3d=True\nno_resolution_change_fullscreen=TRUE\n", true, 16, true, true, true},
        {"[config]\nuse_sse=FALSE\n", true, 16, false, false, false},
        {"[config]\nuse_sse=no\n", true, 16, true, false, false},
    };
    // Start from full screen 16 bpp so that "leaves the mode unchanged" shows.
    const int32_t start[6] = {0, 0, 800, 600, 1, 16};
    for (const auto& c : cases) {
        Write(c.file);
        ref_ptr<KestApp> app(new KestApp());
        // Comes before LoadSettings so that the file is applied on top of the start values. The
        // null configuration leaves the switches as constructed: useSse on, useD3d off.
        app->SetAppConfig(nullptr, start);
        app->LoadSettings("config.cfg");
        EXPECT_EQ(app->GetPlacement().fullScreen, c.fullScreen) << c.file;
        // A known mode sets both fields: "Window" gives 32 bits although the start was 16.
        // "full24", or no screen key at all, keeps 1 and 16.
        EXPECT_EQ(app->GetPlacement().bitsPerPixel, c.bits) << c.file;
        EXPECT_EQ(app->GetAppConfig().useSse, c.useSse) << c.file;
        EXPECT_EQ(app->GetAppConfig().useD3d, c.useD3d) << c.file;
        EXPECT_EQ(app->GetAppConfig().noResolutionChangeFullscreen, c.noResolutionChange) << c.file;
    }
}

// The scan reads x, a comma and y, and gives 0 for what it does not reach: "9;10" stops at the
// semicolon and gives 9,0, and "x,8" fails at once and gives 0,0.
TEST_F(SettingsTest, PositionAndModuleFolder) {
    struct Case {
        const char* file;
        int32_t x, y;
        const char* module;
    } cases[] = {
        {"[setting]\npos=-20,30\n", -20, 30, ""},  // Init pulls it onto the screen
        {"[setting]\npos=5\n", 5, 0, ""},
        {"[setting]\npos= 7, 8\n", 7, 8, ""},
        {"[setting]\npos=x,8\n", 0, 0, ""},
        {"[setting]\npos=9;10\n", 9, 0, ""},
        {"[system]\nmodule=\n", 0, 0, ""},  // an empty key: an empty folder too
        {"[system]\nmodule=./module/\n", 0, 0, "./module/"},
        {"[system]\nmodule=plugins\n", 0, 0, "plugins"},
    };
    for (const auto& c : cases) {
        Write(c.file);
        // The position 11,12 appears in no expected result. The [system] cases have no pos key and
        // still expect 0,0, so a missing position is reset, while a missing screen mode is kept.
        const int32_t start[6] = {11, 12, 800, 600, 0, 32};
        ref_ptr<KestApp> app(new KestApp());
        app->SetAppConfig(nullptr, start);
        app->LoadSettings("config.cfg");
        EXPECT_EQ(app->GetPlacement().x, c.x) << c.file;
        EXPECT_EQ(app->GetPlacement().y, c.y) << c.file;
        // The folder is stored as the file spells it: "plugins" gets no separator at this stage.
        EXPECT_EQ(app->GetAppConfig().moduleFolder, c.module) << c.file;
    }
}

// Every value of the file the game cannot use is named once in the log, with its key, the
// value (escaped) and what the game uses instead; the values it writes back stay as they were.
// Each case has values of its own: the once-per-run guard spans the test program.
TEST_F(SettingsTest, AValueTheGameCannotUseIsNamedOnceWithWhatItUsesInstead) {
    // Seven bytes more than the 1023 that are kept, so the cut is certain to happen.
    const std::string cut = std::string(1030, 'm');
    // What is used instead depends on the key: use_sse falls back to true, use_d3d to false, the
    // screen mode to the one in use, and a position keeps the numbers read before the scan
    // stopped.
    struct Case {
        const char* what;
        std::string file;
        std::string line;  // "" : no line
    } cases[] = {
        {"an escape sequence for a mode", "[setting]\nscreen=\x1b[31mbig\n",
         "settings: config.cfg [setting] screen \"\\x1b[31mbig\" is none of window, full16, full32: the game uses the "
         "screen mode in use (\"window\")"},
        {"a switch that is no word of its", "[config]\nuse_sse=maybe\n",
         "settings: config.cfg [config] use_sse \"maybe\" is none of true, false: the game uses \"true\""},
        {"yes for true", "[config]\nuse_d3d=yes please\n",
         "settings: config.cfg [config] use_d3d \"yes please\" is none of true, false: the game uses \"false\""},
        {"a position past 32 bits and a word", "[setting]\npos=-99999999999,abc\n",
         "settings: config.cfg [setting] pos \"-99999999999,abc\" is not two whole numbers x,y: the game uses "
         "0,0"},
        {"a position of one number", "[setting]\npos=55\n",
         "settings: config.cfg [setting] pos \"55\" is not two whole numbers x,y: the game uses 55,0"},
        {"a blank before the comma ends the scan", "[setting]\npos=56 ,4\n",
         "settings: config.cfg [setting] pos \"56 ,4\" is not two whole numbers x,y: the game uses 56,0"},
        {"a module folder past the value's bound", "[system]\nmodule=" + cut + "\n",
         "is longer than 1023 bytes: the game uses its first 1023 bytes"},
        {"usable values in any letter case", "[setting]\nscreen=Full16\npos= -3, 4 \n[config]\nuse_sse=FALSE\n", ""},
        {"empty values are unset ones", "[setting]\nscreen=\npos=\n[config]\nuse_d3d=\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write(c.file);
        // Closed before the file is removed, so that the log holds no open file and the case
        // starts without lines from the one before.
        KestSystemLog().Close();
        std::filesystem::remove(dir / "log_system.txt");
        const std::string before = Read();
        // Two loads build two KestApp objects, yet one line is expected: the guard against repeats
        // has to outlive the application object.
        for (int run = 0; run < 2; ++run) Load();
        // Closing comes before reading, so that the lines written so far are in the file.
        KestSystemLog().Close();
        const std::string log = kest_test::ReadFile(dir / "log_system.txt");
        if (c.line.empty()) {
            EXPECT_EQ(log, "");
            continue;
        }
        // A search, not a comparison, because the module folder case gives only the end of its
        // line. The added line break ties the text to the line's end.
        EXPECT_NE(log.find(c.line + "\n"), std::string::npos) << log;
        // The first line break must be the last byte, which means exactly one line. On an empty
        // log this check alone would pass, since npos equals 0 - 1 in size_t; the search above
        // rules that out.
        EXPECT_EQ(log.find('\n'), log.size() - 1) << "one line, once: " << log;
        EXPECT_EQ(Read(), before) << "reading changes nothing";
    }
    Write("[system]\nmodule=" + cut + "\n");
    // Only the value is checked here: the line for this folder was already logged in the loop, and
    // the guard would hold it back now.
    EXPECT_EQ(Load()->GetAppConfig().moduleFolder, cut.substr(0, 1023));
}

// The data keys of the file (read at their first use) name a malformed value the same way; it
// keeps the built-in value.
TEST_F(SettingsTest, AMalformedDataKeyIsNamedAndKeepsTheBuiltInValue) {
    // Three different failures: "zz" has the right length but no hexadecimal digits, 0 lies just
    // below the range 1 to 65535, and "12" is 2 digits where 32 are needed.
    Write("[seal]\nmask=zz\nmodulus=0\n[archive]\nheader_key=12\n");
    KestSystemLog().Close();
    std::filesystem::remove(dir / "log_system.txt");
    EXPECT_FALSE(KestLoadDataKeysFromConfig());
    const KestDataKeys& keys = KestGetDataKeys();
    // Sixteen bytes, two hexadecimal digits for each, make up the 32 digits the key asks for.
    EXPECT_EQ(std::memcmp(keys.archiveHeaderKey, KestDefaultDataKeys().archiveHeaderKey, 16), 0);
    EXPECT_EQ(keys.sealMask, KestDefaultDataKeys().sealMask);
    EXPECT_EQ(keys.sealModulus, KestDefaultDataKeys().sealModulus);
    KestSystemLog().Close();
    // The whole log is compared, so the order counts too: [archive] is reported first although
    // [seal] stands first in the file.
    EXPECT_EQ(kest_test::ReadFile(dir / "log_system.txt"),
              "settings: config.cfg [archive] header_key \"12\" is not 32 hexadecimal digits: the game uses the built-in "
              "value\n"
              "settings: config.cfg [seal] mask \"zz\" is not 2 hexadecimal digits: the game uses the built-in value\n"
              "settings: config.cfg [seal] modulus \"0\" is not a number 1 to 65535: the game uses the built-in value\n");
    // The keys belong to the whole program, not to an application, so they are put back for the
    // tests that run after this one.
    KestSetDataKeys(KestDefaultDataKeys());
}

// Either argument may be null, and that half is then left alone; the second call passes only a
// placement and must not wipe the title set by the first.
TEST_F(SettingsTest, SetAppConfigCopiesTheRecordAndThePlacement) {
    KestAppConfig config;
    config.title = "T";
    config.windowClass = "DRAVIN_APP_CLASS";
    config.confirmClose = true;
    // The order is x, y, width, height, full-screen flag, bits. The flag is 5 to show that a value
    // other than 0 counts as full screen.
    const int32_t placement[6] = {1, 2, 3, 4, 5, 16};
    ref_ptr<KestApp> app(new KestApp());
    EXPECT_EQ(app->SetAppConfig(&config, nullptr), S_OK);
    EXPECT_EQ(app->GetAppConfig().windowClass, "DRAVIN_APP_CLASS");
    EXPECT_TRUE(app->GetAppConfig().confirmClose);
    EXPECT_EQ(app->GetPlacement().width, 800);  // no placement given: unchanged
    app->SetAppConfig(nullptr, placement);
    EXPECT_EQ(app->GetAppConfig().title, "T");
    EXPECT_EQ(app->GetPlacement().height, 4);
    EXPECT_TRUE(app->GetPlacement().fullScreen);
    EXPECT_EQ(app->GetPlacement().bitsPerPixel, 16);
}

// Saving replaces just the two values. Comments, the blank line, the other keys and the CR LF line
// ends must come back byte for byte.
TEST_F(SettingsTest, SaveWritesPositionAndModeAndLeavesEverythingElse) {
    const std::string before =
        "; written by the settings program\r\n"
        "[archive]\r\n"
        "pic=pic.dat\r\n"
        "\r\n"
        "[setting]\r\n"
        "pos=1,2\r\n"
        "screen=window\r\n"
        "text_speed=3\r\n"
        "[config]\r\n"
        "use_d3d=true\r\n"
        "; end\r\n";
    Write(before);
    struct Case {
        // A windowed placement is saved as "window" whatever its depth: the 16 bits of the third
        // case do not reach the file.
        int32_t placement[6];
        const char* pos;
        const char* screen;
    } cases[] = {
        {{10, -20, 800, 600, 1, 16}, "10,-20", "full16"},
        {{30, 40, 800, 600, 1, 32}, "30,40", "full32"},
        {{50, 60, 800, 600, 0, 16}, "50,60", "window"},
    };
    for (const auto& c : cases) {
        ref_ptr<KestApp> app(new KestApp());
        app->SetAppConfig(nullptr, c.placement);
        EXPECT_EQ(app->SaveSettings("config.cfg"), S_OK);
        std::string expected = before;
        // 7 is the length of "pos=1,2" and 13 that of "screen=window". The second search runs
        // after the first replacement because a longer position moves the screen key along.
        expected.replace(expected.find("pos=1,2"), 7, std::string("pos=") + c.pos);
        expected.replace(expected.find("screen=window"), 13, std::string("screen=") + c.screen);
        EXPECT_EQ(Read(), expected);
        // Puts the original back so that each save starts from the same file and not from the
        // result of the previous case.
        Write(before);
    }
}

TEST_F(SettingsTest, SaveCreatesAMissingFileThatLoadsBack) {
    ref_ptr<KestApp> app(new KestApp());
    const int32_t placement[6] = {-5, 7, 800, 600, 1, 16};
    app->SetAppConfig(nullptr, placement);
    app->SaveSettings("config.cfg");
    // The second application knows only the file, so equal values prove the round trip. Full
    // screen and 16 bits both differ from the defaults, and the negative x checks the sign.
    ref_ptr<KestApp> again = Load();
    EXPECT_EQ(again->GetPlacement().x, -5);
    EXPECT_EQ(again->GetPlacement().y, 7);
    EXPECT_TRUE(again->GetPlacement().fullScreen);
    EXPECT_EQ(again->GetPlacement().bitsPerPixel, 16);
}

}  // namespace
