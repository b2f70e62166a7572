// kesttool's exit statuses and refusals: a usage mistake (wrong words, an unknown option, a value
// that is malformed or out of its range, a required option missing) answers 2 in every command,
// a run that failed answers 1, and each refusal names its reason on one "kesttool: " line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/picture_codec.h"
#include "support/support.h"
#include "tools/common/wave_writer.h"

namespace {

namespace fs = std::filesystem;
using kest_test::Kesttool;
using kest_test::TempDir;
using kest_test::ToolRun;

// One command line (with "@" for the test's folder), its status and a word of its output.
struct StatusCase {
    const char* args;
    int status;
    const char* word;
};

std::string StatusExpand(const std::string& args, const std::string& folder) {
    std::string out;
    for (char c : args) out += c == '@' ? folder : std::string(1, c);
    return out;
}

// The fixtures of the tables: an 8 x 8 picture, a notes file, a cut WAVE (its "data" chunk
// declares 1000 bytes, 300 are there) and one cut to its header, a folder of random bytes.
void WriteStatusFixtures(const TempDir& dir) {
    kp::PictureData picture;
    picture.width = picture.height = 8;
    picture.pixels.assign(64, 0xFF336699u);
    std::vector<uint8_t> png;
    ASSERT_TRUE(kp::EncodePng(picture, png));
    kest_test::WriteFile(dir / "a.png", std::string(png.begin(), png.end()));
    kest_test::WriteFile(dir / "notes.txt", "100 1\n");
    const kestwave::Bytes cut =
        kestwave::Writer().Add("fmt ", kestwave::FmtPcm(1, 8000, 16)).Add("data", kestwave::Bytes(300, 0), 1000).Build();
    kest_test::WriteFile(dir / "cut.wav", std::string(cut.begin(), cut.end()));
    const kestwave::Bytes bare =
        kestwave::Writer().Add("fmt ", kestwave::FmtPcm(1, 8000, 16)).Add("data", kestwave::Bytes(), 1000).Build();
    kest_test::WriteFile(dir / "bare.wav", std::string(bare.begin(), bare.end()));
    fs::create_directories(dir / "random");
    kest_test::WriteFile(dir / "random/a.bin", std::string("\x93\x01\xfe junk \x00\x7f", 11));
    kest_test::WriteFile(dir / "file", "not a folder");
    fs::create_symlink(dir / "file", dir / "link-to-file");
    fs::create_symlink(dir / "gone", dir / "link-to-nothing");
}

void ExpectStatusCases(const TempDir& dir, const std::vector<StatusCase>& cases) {
    for (const StatusCase& c : cases) {
        const ToolRun r = Kesttool(dir, StatusExpand(c.args, dir.str()));
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out << r.err;
        const std::string word = StatusExpand(c.word, dir.str());
        EXPECT_NE((r.out + r.err).find(word), std::string::npos) << c.args << ": no \"" << word << "\" in\n"
                                                                  << r.out << r.err;
    }
}

// One usage mistake of every command family answers 2 with its reason; a run that failed, 1.
TEST(KesttoolStatus, UsageMistakesAnswerTwoAndFailedRunsOne) {
    TempDir dir;
    WriteStatusFixtures(dir);
    ExpectStatusCases(dir, {
        {"", 2, "usage: kesttool <command>"},
        {"nosuchcommand", 2, "unknown command"},
        {"amap", 2, "usage:\n  kesttool amap "},
        {"archive pack @", 2, "usage:\n  kesttool archive "},
        {"blend 32 @/a.png @/a.png @/o.png", 2, "the mode must be 0 to 31"},
        {"blur @/a.png @/o.png x 1 1 1", 2, "the reaches must be numbers"},
        {"cdb", 2, "usage:\n  kesttool cdb "},
        {"chart make @/notes.txt @/o.zbs --count 70000", 2, "--count must be 0 to 65535"},
        {"convert sharpen @/a.png @/o.png", 2, "unknown operation sharpen"},
        {"defocus @/a.png @/o.png --radius 99", 2, "--radius takes 0 to 64"},
        {"demo @/d --layout towers", 2, "usage:\n  kesttool demo "},
        {"draw stretch @/a.png @/o.png 0 0", 2, "bad canvas size"},
        {"effect @/a.png @/o.png --body 3", 2, "--body takes"},
        {"fade cross @/a.png @/a.png @/f --frames 1", 2, "--frames takes"},
        {"fade rule soft=999 map=@/a.png @/a.png @/a.png @/f", 2, "soft= takes 0 to 255"},
        {"ft make 'ＭＳ ゴシック' 0 all @/o.ft", 2, "the height must be 1 to 1024"},
        {"game number @ @/o.png ten", 2, "bad value: ten"},
        {"game title @ --true-endings -1", 2, "--true-endings takes a count"},
        {"game saveload @", 2, "needs --script"},
        {"kernels extra", 2, "usage:\n  kesttool kernels\n"},
        {"lzss decode @/a.png @/o 0", 2, "the plain size must be"},
        {"mask paint @/a.png @/a.png @/o.png --opacity 300", 2, "bad option --opacity 300"},
        {"minigame play @ @/o --mode 5 --song 1", 2, "--mode takes 0, 1 or 2"},
        {"pgx zoom @/a.png @/o.png 0x0", 2, "bad size 0x0"},
        {"rowcodec", 2, "usage:\n  kesttool rowcodec "},
        {"save", 2, "usage:\n  kesttool save "},
        {"scenario trace @ --save-at 0 @/o.sav", 2, "--save-at takes"},
        {"scenario play @ @/o --game", 2, "needs an input script"},
        // Each form of a sub takes its own options only: the plain play keeps no saves, the game's
        // play has no page check, and the trace neither.
        {"scenario play @ @/o --auto --keep-saves", 2, "unknown option --keep-saves"},
        {"scenario play @ @/o --game --auto --check", 2, "unknown option --check"},
        {"scenario trace @ --keep-saves", 2, "unknown option --keep-saves"},
        {"chart flight @ @/o.zbs 100 --keep-saves", 2, "unknown option --keep-saves"},
        {"seal @/a.png", 2, "usage:\n  kesttool seal "},
        {"send @ exec_from s.csv row", 2, "not a row number"},
        {"sound render @/cut.wav @/o.wav 0", 2, "seconds must be 1 to 3600"},
        {"sprite matrix --size", 2, "--size needs a value"},
        {"stx png @/a.stx @/o.png --cloth c --tint red", 2, "--tint takes RRGGBBAA"},
        {"table", 2, "usage:\n  kesttool table "},
        {"text render @/o.png --style s9 hi", 2, "unknown style"},
        {"lzss encode @/missing @/o", 1, "cannot read"},
        {"pgx info @/a.png.pgx", 1, "cannot read"},
        {"sound info @/a.png", 1, "@/a.png"},
    });
}

// The options that passed without a word are checked where they are read: each refusal has its
// line and status, and the values at the edges of the ranges still run.
TEST(KesttoolStatus, OddOptionValuesAreRefusedWithTheirRange) {
    TempDir dir;
    WriteStatusFixtures(dir);
    ExpectStatusCases(dir, {
        {"ft make NoSuchFaceAnywhere 16 all @/o.ft", 1, "no face NoSuchFaceAnywhere"},
        {"game number @ @/o.png 5 --digits 100000", 2, "--digits takes 1 to 18"},
        {"game number @ @/o.png 5 --digits -1", 2, "--digits takes 1 to 18"},
        {"game number @ @/o.png 5 --digits 0", 2, "--digits takes 1 to 18"},
        {"mask rulemix @/a.png @/a.png @/a.png @/o.png --end -1 --width 8", 2, "--end takes 0 to 511"},
        {"mask rulemix @/a.png @/a.png @/a.png @/o.png --end 8 --width -1", 2, "--width takes 0 to 256"},
        {"mask rulemix @/a.png @/a.png @/a.png @/o.png --end 511 --width 256", 0, "ruleMixRows"},
        {"sprite render @/a.png @/o.png --cell 99999", 2, "--cell takes 0 to 0"},
        {"sprite render @/a.png @/o.png --cell -1", 2, "--cell takes 0 to 0"},
        {"sprite render @/a.png @/o.png --cell 0", 0, "source 0,0,8,8"},
        {"sprite render @/a.png @/o.png --layer eyes", 2, "--layer takes a layer, and @/a.png has none: eyes"},
        {"sprite render @/a.png @/o.png --rect 0,0,-5,-5", 2, "--rect takes L,T,R,B with R above L"},
        {"sprite render @/a.png @/o.png --rect 4,0,4,8", 2, "--rect takes L,T,R,B with R above L"},
        {"sprite render @/a.png @/o.png --rect 2,2,6,6", 0, "source 2,2,6,6"},
        {"sound info @/cut.wav", 0, "declared data size: 1000"},
        {"sound info @/cut.wav", 0, "warning: the file is cut: its \"data\" chunk declares 1000 bytes and holds 300"},
        {"sound decode @/cut.wav @/o.wav", 0, "the file is cut"},
        {"sound decode @/bare.wav @/o2.wav", 1, "nothing was decoded"},
        {"game textwin @ @/o.png --alpha 2 hi", 2, "--alpha takes 1, 0 or -1: 2"},
        {"game number @ @/o.png 5 --min 9 --max 1", 2, "--min takes a value up to --max: 9 is above 1"},
        {"fade cross bogus=1 @/a.png @/a.png @/f", 2, "cross takes ease=, ms=: bogus= is not one of them"},
        {"fade rule map=@/a.png origin=1,1 bogus=1 @/a.png @/a.png @/f", 2, "bogus= is not one of them"},
        {"fade cross invert @/a.png @/a.png @/f", 2, "invert is a word of rule fades only"},
        {"fade cross ease=5 @/a.png @/a.png @/f", 2, "ease= takes 0 to 4"},
        {"fade shadeoff mode=3 @/a.png @/a.png @/f", 2, "mode= takes 0 to 2"},
        {"fade panel pattern=8 @/a.png @/a.png @/f", 2, "pattern= takes 0 to 7"},
        {"fade cross ms=-1 @/a.png @/a.png @/f", 2, "ms= takes 0 to 3600000"},
        {"fade panel pattern=7 ms=3600000 @/a.png @/a.png @/f --frames 2", 0, "2 frames, 3600000 ms"},
        {"fade rule map=@/a.png invert soft=0 ease=0 @/a.png @/a.png @/f --frames 2", 0, "2 frames, 1000 ms"},
        {"blur @/a.png @/o.png -1 0 0 0", 2, "the reaches take 0 to 2047 pixels: -1"},
        {"blur @/a.png @/o.png 99999999 0 0 0", 2, "the reaches take 0 to 2047 pixels: 99999999"},
        {"blur @/a.png @/o.png 0 0 0 2048", 2, "the reaches take 0 to 2047 pixels: 2048"},
        {"minigame play @ @/o --freeplay --frames-every 0", 2, "--frames-every takes a whole number from 1: 0"},
        {"scenario play @ @/o --auto --frames-every 0", 2, "--frames-every takes a whole number from 1: 0"},
        {"fade rotate turns=nan @/a.png @/a.png @/f", 2, "turns= takes a number"},
        {"fade rotate turns=inf @/a.png @/a.png @/f", 2, "turns= takes a number"},
        {"game number @ @/o.png 5 --pitch -3", 2, "--pitch takes a pitch from 0: -3"},
        {"minigame play @ @/o --mode 1 --song -1", 2, "--song takes a song number from 0"},
        {"minigame play @ @/o --mode 1 --song 101 --bg -1", 2, "--bg takes a background number from 0"},
    });
    // The cut file still gives what it holds: 150 frames of 16-bit mono.
    EXPECT_EQ(Kesttool(dir, "sound decode " + dir.str() + "/cut.wav " + dir.str() + "/o.wav").out, "frames: 150\nms: 18\n");
    EXPECT_FALSE(fs::exists(dir / "o2.wav"));
}

// Refusals that said too little name their reason; demo checks its target before it generates.
TEST(KesttoolStatus, RefusalsNameTheirReason) {
    TempDir dir;
    WriteStatusFixtures(dir);
    ExpectStatusCases(dir, {
        {"scenario pack @ /tmp/x.arc", 2, "must name a file inside the game folder"},
        {"scenario pack @ ../x.arc", 2, "must name a file inside the game folder"},
        {"send @ exec_this s.csv --wait 99999999", 2, "--wait takes 0 to 3600 seconds"},
        {"stx png @/a.stx @/o.png --cloth c --face -1", 2, "--face takes a face number from 0"},
        {"stx png @/a.stx @/o.png --face 1", 2, "--cloth is needed"},
        {"demo @/file", 1, "@/file is not a folder"},
        {"demo @/link-to-file", 1, "is not a folder (a link to a file)"},
        {"demo @/link-to-nothing", 1, "is a link to nothing"},
        {"demo @/file/sub", 1, "cannot make @/file/sub"},
        {"demo /proc", 1, "cannot write in /proc"},  // a folder nobody can write into, root included
    });
    EXPECT_EQ(kest_test::ReadFile(dir / "file"), "not a folder");
    EXPECT_FALSE(fs::exists(dir / "gone"));
}

// Every command that makes its output folder names the system's cause when it cannot: a file or
// a device in the folder's place, or a file above it. Refused before the game folder is looked
// at (the one here does not exist), and the file in the way keeps its bytes.
TEST(KesttoolStatus, AnOutputFolderThatCannotBeMadeNamesTheCause) {
    TempDir dir;
    WriteStatusFixtures(dir);
    const char* const makers[] = {
        "scenario play @/game {} --auto",       "scenario play @/game {} --game --auto", "minigame play @/game {} --freeplay",
        "game gallery @/game {}",               "game fin @/game {} --at 0",             "fade cross @/a.png @/a.png {}",
    };
    for (const char* maker : makers) {
        for (const std::string& out : {dir.str() + "/file", std::string("/dev/null"), std::string("/dev/full"), dir.str() + "/file/sub"}) {
            std::string args = StatusExpand(maker, dir.str());
            args.replace(args.find("{}"), 2, out);
            const ToolRun r = Kesttool(dir, args);
            EXPECT_EQ(r.status, 1) << args;
            EXPECT_EQ(r.err, "kesttool: cannot make " + out + " (Not a directory)\n") << args;
        }
    }
    EXPECT_EQ(kest_test::ReadFile(dir / "file"), "not a folder");
}

// chart flight takes its layout from the game's pictures: a folder that is not a game is refused
// as the other game commands refuse it, not run with positions computed without a layout.
TEST(KesttoolStatus, ChartFlightRefusesAFolderThatIsNotAGame) {
    TempDir dir;
    WriteStatusFixtures(dir);
    ASSERT_EQ(Kesttool(dir, "chart make " + dir.str() + "/notes.txt " + dir.str() + "/c.zbs").status, 0);
    ExpectStatusCases(dir, {
        {"chart flight /nonexistent-kesttool-folder @/c.zbs 100", 1, "not a folder: /nonexistent-kesttool-folder"},
        {"chart flight @/file @/c.zbs 100", 1, "not a folder: "},
        {"chart flight @/random @/c.zbs 100", 1, "settings: \"config.cfg\" is missing"},
    });
    const ToolRun r = Kesttool(dir, "chart flight " + dir.str() + "/random " + dir.str() + "/c.zbs 100");
    EXPECT_EQ(r.out.find(" note "), std::string::npos) << r.out;
}

}  // namespace
