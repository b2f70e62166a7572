// Every kesttool command that reads a file, over each family of input: the file whole, empty,
// cut short, with a zero byte inside, and a file of another kind. A command ends 0 only where
// its output holds what its input holds (a warning line may name what it met, as a cut sound's
// does); else it refuses with one "kesttool: " line on standard error, status 1, and leaves an
// existing output as it was. So does a command whose input makes the engine show an error box
// (its last line names the box and what the engine logged with it), and one whose output cannot
// be written (a folder in its place, the file-size limit, a device, a name too long, standard
// output on a full disk): its line names the system's cause.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/picture_codec.h"
#include "support/support.h"
#include "tools/common/wave_writer.h"

namespace {

namespace fs = std::filesystem;
using kest_test::Kesttool;
using kest_test::KesttoolThroughPipe;
using kest_test::TempDir;
using kest_test::ToolRun;

enum InputFamily { kInputWhole, kInputEmpty, kInputCut, kInputZeroByte, kInputOtherKind, kInputFamilies };
const char* const kInputFamilyNames[kInputFamilies] = {"whole", "empty", "cut short", "a zero byte inside", "another kind"};

// The family's bytes made from a whole file (`other`: a file of another kind).
std::string MakeInput(InputFamily family, const std::string& whole, const std::string& other) {
    switch (family) {
        case kInputWhole: return whole;
        case kInputEmpty: return "";
        case kInputCut: return whole.substr(0, whole.size() / 2);
        case kInputZeroByte: {
            // The first byte from the middle on that is not zero already, so the input always
            // differs from the whole file (an archive's bytes are enciphered with a fresh key).
            std::string bytes = whole;
            size_t at = bytes.size() / 2;
            while (at + 1 < bytes.size() && bytes[at] == '\0') ++at;
            bytes[at] = '\0';
            return bytes;
        }
        default: return other;
    }
}

struct InputReaderCase {
    const char* args;   // "{}" the input, "@" the test's folder
    const char* whole;  // the whole input's name in the folder
    // The status for each family: 0 where the output holds what the input holds (the whole
    // file; an empty table or text; a text cut short, which reads as a shorter one; a zero byte
    // inside data that carries no check, such as samples, packed pixels or records), else 1.
    int status[kInputFamilies];
    // The families that end 0 with one warning line naming what the input lacks.
    bool warns[kInputFamilies];
};

const InputReaderCase kInputReaders[] = {
    // LZSS data carries no check: any bytes decode to something.
    {"lzss decode {} @/out", "v.lz", {0, 1, 0, 0, 0}, {}},
    {"unseal {} @/out", "v.sealed", {0, 1, 1, 1, 1}, {}},
    {"archive list {}", "v.arc", {0, 1, 1, 0, 1}, {}},
    {"archive extract {} a.csv @/out", "v.arc", {0, 1, 1, 1, 1}, {}},
    {"table dump {}", "v.csv", {0, 0, 0, 1, 1}, {}},
    {"table csv2bcs {} @/out", "v.csv", {0, 0, 0, 1, 1}, {}},
    {"table dump {}", "v.bcs", {0, 0, 1, 0, 1}, {}},
    {"chart make {} @/out", "v.txt", {0, 0, 0, 1, 1}, {}},
    {"chart info {}", "v.zbs", {0, 1, 0, 0, 1}, {}},
    {"chart keys {} @/out --start 0", "v.zbs", {0, 1, 0, 0, 1}, {false, false, true}},
    {"sound info {}", "v.wav", {0, 1, 0, 0, 1}, {}},
    {"sound decode {} @/out", "v.wav", {0, 1, 0, 0, 1}, {false, false, true}},
    {"sound render {} @/out 1", "v.wav", {0, 1, 0, 0, 1}, {false, false, true}},
    {"pgx info {}", "v.pgx", {0, 1, 1, 1, 1}, {}},
    {"pgx png {} @/out", "v.pgx", {0, 1, 1, 1, 1}, {}},
    {"sprite render {} @/out", "v.pgx", {0, 1, 1, 1, 1}, {}},
    {"amap png {} @/out", "v.amap", {0, 1, 1, 0, 1}, {}},
    {"ft info {}", "v.ft", {0, 1, 1, 0, 1}, {}},
    {"png pixel {} 0 0", "v.png", {0, 1, 1, 1, 1}, {}},
    {"convert grey {} @/out", "v.png", {0, 1, 1, 1, 1}, {}},
    {"rowcodec roundtrip {}", "v.png", {0, 1, 1, 1, 1}, {}},
    {"amap make {} @/out", "v.png", {0, 1, 1, 1, 1}, {}},
    {"pgx make {} @/out", "v.png", {0, 1, 1, 1, 1}, {}},
    {"blur {} @/out 1 1 1 1", "v.png", {0, 1, 1, 1, 1}, {}},
    {"effect {} @/out", "v.png", {0, 1, 1, 1, 1}, {}},
    {"defocus {} @/out --radius 2", "v.png", {0, 1, 1, 1, 1}, {}},
    {"draw stretch {} @/out 4 4", "v.png", {0, 1, 1, 1, 1}, {}},
};

std::string InputExpand(std::string args, const std::string& input, const std::string& folder) {
    if (const size_t at = args.find("{}"); at != std::string::npos) args.replace(at, 2, input);
    for (size_t at = args.find('@'); at != std::string::npos; at = args.find('@', at + folder.size()))
        args.replace(at, 1, folder);
    return args;
}

size_t InputLines(const std::string& text) {
    size_t n = 0;
    for (char c : text) n += c == '\n' ? 1 : 0;
    return n;
}

// The whole inputs: a picture, a sound, a table, a notes text, and what kesttool makes of them.
void WriteWholeInputs(const TempDir& dir) {
    kp::PictureData picture;
    picture.width = picture.height = 8;
    for (uint32_t i = 0; i < 64; ++i) picture.pixels.push_back(0xFF000000u | i * 0x030507u);
    std::vector<uint8_t> png;
    ASSERT_TRUE(kp::EncodePng(picture, png));
    kest_test::WriteFile(dir / "v.png", std::string(png.begin(), png.end()));
    std::vector<int16_t> samples;
    for (int i = 0; i < 800; ++i) samples.push_back(static_cast<int16_t>(i * 37));
    const kestwave::Bytes wave = kestwave::PcmWave16(samples, 2, 22050);
    kest_test::WriteFile(dir / "v.wav", std::string(wave.begin(), wave.end()));
    kest_test::WriteFile(dir / "v.csv", "%no%,%filename%\r\n1,a.wav\r\n2,b.wav\r\n3,c.wav\r\n");
    // Ten notes: half the chart holds its header and some of its records.
    kest_test::WriteFile(dir / "v.txt", "100 1\n200 2\n300 3\n400 4\n500 5\n600 0\n700 1\n800 2\n900 3\n1000 4\n");
    kest_test::WriteFile(dir / "chars.txt", "abc");
    kest_test::WriteFile(dir / "folder/a.csv", "%no%\r\n1\r\n");
    const std::string p = dir.str();
    for (const std::string made : {"lzss encode @/v.csv @/v.lz", "seal @/v.csv @/v.sealed", "archive pack @/folder @/v.arc",
                                   "table csv2bcs @/v.csv @/v.bcs", "chart make @/v.txt @/v.zbs",
                                   "amap make @/v.png @/v.amap", "pgx make @/v.png @/v.pgx",
                                   "ft make IPAGothic 12 @/chars.txt @/v.ft"}) {
        const ToolRun run = Kesttool(dir, InputExpand(made, "", p));
        ASSERT_EQ(run.status, 0) << made << "\n" << run.err;
    }
}

TEST(KesttoolInputs, EveryReaderEndsZeroOnlyWhenItCarriedItsInput) {
    TempDir dir;
    WriteWholeInputs(dir);
    if (HasFatalFailure()) return;
    const std::string p = dir.str();
    for (const InputReaderCase& c : kInputReaders) {
        const std::string whole = kest_test::ReadFile(dir / c.whole);
        const std::string other = kest_test::ReadFile(dir / (std::string(c.whole) == "v.wav" ? "v.png" : "v.wav"));
        for (int f = 0; f < kInputFamilies; ++f) {
            const std::string input = p + "/in-" + std::to_string(f) + "-" + c.whole;
            kest_test::WriteFile(input, MakeInput(static_cast<InputFamily>(f), whole, other));
            kest_test::WriteFile(dir / "out", "the older output");
            const std::string args = InputExpand(c.args, input, p);
            SCOPED_TRACE(args + " (" + kInputFamilyNames[f] + ")");
            const ToolRun run = Kesttool(dir, args);
            EXPECT_EQ(run.status, c.status[f]) << run.out << run.err;
            if (run.status == 0) {
                EXPECT_EQ(InputLines(run.err), c.warns[f] ? 1u : 0u) << run.err;
            } else {
                EXPECT_EQ(InputLines(run.err), 1u) << run.err;
                EXPECT_EQ(kest_test::ReadFile(dir / "out"), "the older output");
            }
            EXPECT_EQ(run.err.rfind("kesttool: ", 0), run.err.empty() ? std::string::npos : 0u) << run.err;
        }
    }
}

std::string LastLine(std::string text) {
    if (!text.empty() && text.back() == '\n') text.pop_back();
    const size_t start = text.rfind('\n');
    return start == std::string::npos ? text : text.substr(start + 1);
}

bool HasTemporaries(const TempDir& dir) {
    for (const auto& e : fs::directory_iterator(dir.path()))
        if (e.path().filename().string().find(".tmp") != std::string::npos) return true;
    return false;
}

// Every writing command of the table, on its whole input, over each way a write fails: the
// command ends 1 with "cannot write <output> (<the system's cause>)" as its last line, what
// stood at the output's name is as it was, and nothing is left beside it.
TEST(KesttoolInputs, AWriteThatFailsNamesItsCauseAndKeepsTheOlderOutput) {
    TempDir dir;
    WriteWholeInputs(dir);
    if (HasFatalFailure()) return;
    const std::string p = dir.str();
    const std::string longName = p + "/" + std::string(300, 'n');
    const struct {
        const char* what;
        std::string setup;   // shell words before the tool
        std::string output;  // in the place of "@/out"
        std::string cause;   // the end of the line, inside its parentheses
    } failures[] = {
        {"a folder in the way", "", p + "/out", "a folder has its name"},
        {"the file-size limit", "ulimit -f 0;", p + "/out", "(File too large)"},
        {"a device in the way", "", "/dev/full", "something that is not a regular file has its name"},
        {"a name too long", "", longName, "its name is too long: 300 bytes"},
    };
    for (const InputReaderCase& c : kInputReaders) {
        std::string args = InputExpand(c.args, p + "/" + c.whole, p);
        const size_t at = args.find(p + "/out");
        if (at == std::string::npos) continue;
        for (const auto& f : failures) {
            SCOPED_TRACE(std::string(c.args) + " with " + f.what);
            fs::remove_all(dir / "out");
            if (f.setup.empty() && f.output == p + "/out") {
                kest_test::WriteFile(dir / "out/older", "the older output");
            } else {
                kest_test::WriteFile(dir / "out", "the older output");
            }
            std::string command = args;
            command.replace(at, p.size() + 4, f.output);
            const ToolRun run = KesttoolThroughPipe(f.setup, command, "/dev/null");
            EXPECT_EQ(run.status, 1) << run.err;
            const std::string line = LastLine(run.err);
            EXPECT_EQ(line.rfind("kesttool: cannot write " + f.output + " (", 0), 0u) << run.err;
            const std::string end = f.cause + ")";
            EXPECT_TRUE(line.size() > end.size() && line.compare(line.size() - end.size(), end.size(), end) == 0) << run.err;
            if (fs::is_directory(dir / "out")) {
                EXPECT_EQ(kest_test::ReadFile(dir / "out/older"), "the older output");
            } else {
                EXPECT_EQ(kest_test::ReadFile(dir / "out"), "the older output");
            }
            EXPECT_FALSE(HasTemporaries(dir));
        }
    }
}

// Every command of the table that prints what it read, and every text the tool prints of its
// own (the help, one command's help, the table of script words, which is flushed before its
// own checks), with its standard output on a full device: results lost are no success, and the
// line names the cause.
TEST(KesttoolInputs, ResultsPrintedOntoAFullDiskFailWithTheCause) {
    TempDir dir;
    WriteWholeInputs(dir);
    if (HasFatalFailure()) return;
    const std::string p = dir.str();
    std::vector<std::string> commands = {"--help", "help", "-h", "save --help", "scenario check --help", "scenario words"};
    for (const InputReaderCase& c : kInputReaders) {
        const std::string args = InputExpand(c.args, p + "/" + c.whole, p);
        if (args.find(p + "/out") == std::string::npos) commands.push_back(args);
    }
    for (const std::string& args : commands) {
        SCOPED_TRACE(args);
        const ToolRun run = KesttoolThroughPipe("", args, "/dev/full");
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(run.err, "kesttool: cannot write to standard output (No space left on device)\n");
    }
}

// Inputs the engine shows an error box for, where the command would otherwise go on: a standing
// picture whose member pictures are cut, and an IMA ADPCM sound without its "fact" chunk. The
// command ends 1, an existing output stays as it was, and the last line names what failed in
// words (the member, the chunk), not the box's code.
TEST(KesttoolInputs, AnErrorBoxFailsTheCommandAndNamesWhatFailed) {
    TempDir dir;
    const std::string p = dir.str();
    // The demo's standing picture given back as a folder, its member pictures cut in half and
    // packed as they are.
    const std::string stx = std::string(KEST_GAME_BUILD_DIR) + "/data/pic/stand/akari.stx";
    ASSERT_EQ(Kesttool(dir, "stx members " + stx + " " + p + "/m").status, 0);
    for (const auto& e : fs::directory_iterator(dir / "m")) {
        if (e.path().extension() != ".png") continue;
        const std::string bytes = kest_test::ReadFile(e.path());
        kest_test::WriteFile(e.path(), bytes.substr(0, bytes.size() / 2));
    }
    ASSERT_EQ(Kesttool(dir, "stx make " + p + "/m " + p + "/cut.stx --raw").status, 0);
    std::vector<int16_t> samples;
    for (int i = 0; i < 4000; ++i) samples.push_back(static_cast<int16_t>((i % 100) * 300));
    const kestwave::Bytes ima = kestwave::Writer()
                                    .Add("fmt ", kestwave::FmtIma(1, 22050, 505))
                                    .Add("data", kestwave::ImaEncode(samples, 1, 505))
                                    .Build();
    kest_test::WriteFile(dir / "nofact.wav", std::string(ima.begin(), ima.end()));

    const std::string member = "'s picture does not decode whole: ";
    const std::string chunk = "nofact.wav: no \"fact\" chunk: ";
    const struct {
        std::string args;   // "@" the test's folder
        std::string words;  // what the last line names
    } cases[] = {
        {"stx info @/cut.stx", member},
        {"stx png @/cut.stx @/keep --cloth casual --face 0", member},
        {"sound info @/nofact.wav", chunk},
        {"sound decode @/nofact.wav @/keep", chunk},
        {"sound render @/nofact.wav @/keep 1", chunk},
    };
    for (const auto& c : cases) {
        const std::string args = InputExpand(c.args, "", p);
        SCOPED_TRACE(args);
        kest_test::WriteFile(dir / "keep", "the older output");
        const ToolRun run = Kesttool(dir, args);
        EXPECT_EQ(run.status, 1) << run.err;
        const std::string line = LastLine(run.err);
        EXPECT_EQ(line.rfind("kesttool: ", 0), 0u) << run.err;
        EXPECT_NE(line.find(c.words), std::string::npos) << run.err;
        EXPECT_EQ(line.find("80004005"), std::string::npos) << run.err;
        EXPECT_EQ(kest_test::ReadFile(dir / "keep"), "the older output");
        EXPECT_FALSE(HasTemporaries(dir));
    }
}

// A text table that the game reads otherwise than an editor shows it is not converted, and its
// dump says so after the rows the game reads: the cause is the game's and the check's load fault.
TEST(KesttoolInputs, TablesTheGameReadsOtherwiseAreNamed) {
    TempDir dir;
    const std::string p = dir.str();
    const std::string rows = "%no%,%filename%\r\n1,a.wav\r\n2,b.wav\r\n";
    const struct {
        const char* name;
        std::string bytes;
        std::string fault;  // after "kesttool: <file>"
    } cases[] = {
        {"a zero byte", rows + std::string("3,c\0.wav\r\n4,d.wav\r\n", 20),
         "(3): a zero byte ends the text (line 4); the rest of the file is not read"},
        {"UTF-8", "%no%,%filename%\r\n1,\xE6\xAD\x8C\xE3\x81\xAE\xE3\x81\x86\xE3\x81\x9F.wav\r\n",
         "(1): the text is UTF-8 (its first such character is in this row), where code page 932 is read; convert it "
         "with iconv -f UTF-8 -t CP932 <file> -o <new file>, which stops at a character code page 932 lacks"},
        {"CR CR LF", "%no%,%filename%\r\r\n1,a.wav\r\r\n",
         "(0): this row ends in CR CR LF, which reads as one more empty row; save the file with CR LF line ends "
         "throughout (for example: sed -i 's/\\r*$/\\r/' <file>)"},
        {"line feeds only", "%no%,%filename%\n1,a.wav\n", ": its rows end in line feeds only; save it with CR LF line ends"},
        {"a damaged binary table", std::string("BCS\0\x10\0\0\0junk", 12),
         ": its binary (\"BCS\") form is damaged, so it was read as text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string in = p + "/t.csv";
        kest_test::WriteFile(in, c.bytes);
        fs::remove(dir / "t.bcs");
        ToolRun run = Kesttool(dir, "table csv2bcs " + in + " " + p + "/t.bcs");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "kesttool: " + in + c.fault + "; the table is not converted\n");
        EXPECT_FALSE(fs::exists(dir / "t.bcs"));
        run = Kesttool(dir, "table dump " + in);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out.rfind("rows ", 0), 0u) << run.out;
        EXPECT_EQ(run.err, "kesttool: " + in + c.fault + "; what is above is what the game reads\n");
    }
}

// A command run as a child of the test, its outputs dropped: its status and its peak resident
// memory in KiB (the kernel's count, which includes what the test's own copy held before the
// program started: compare peaks with a baseline run made the same way).
struct PeakRun {
    int status = -1;
    long peakKiB = 0;
};
PeakRun RunForPeak(const std::vector<std::string>& words) {
    std::vector<std::string> argv = {std::string(KEST_BIN_DIR) + "/kesttool"};
    argv.insert(argv.end(), words.begin(), words.end());
    std::vector<char*> args;
    for (std::string& w : argv) args.push_back(w.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    PeakRun run;
    pid_t pid = 0;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) {
        int status = 0;
        struct rusage usage {};
        if (wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
        run.peakKiB = usage.ru_maxrss;
    }
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

// A command line's words, split at its spaces.
std::vector<std::string> LineWords(const std::string& line) {
    std::vector<std::string> out;
    const std::string args = line + " ";
    for (size_t at = 0, space = 0; (space = args.find(' ', at)) != std::string::npos; at = space + 1) {
        if (space > at) out.push_back(args.substr(at, space - at));
    }
    return out;
}

// Every reader with a bound on the file it takes whole, given a sparse file one byte past that
// bound (it costs no disk): refused by its size in words that name the bound, and before any of
// it is read, so that its peak memory stays within a few MiB of the same command's on a file of
// a few bytes. Then a sparse file of 3 GiB, past every bound.
TEST(KesttoolInputs, AFilePastItsReadersBoundIsRefusedBeforeItIsRead) {
    TempDir dir;
    const std::string p = dir.str();
    constexpr uint64_t kMiB = uint64_t{1} << 20;
    const uint64_t picture = uint64_t{8192} * 8192 * 4 + kMiB;
    const struct {
        const char* args;  // "{}" the input, "@" the test's folder
        uint64_t bound;
        const char* words;  // after "kesttool: <file>: "
    } readers[] = {
        {"save info {}", 256 * kMiB, "larger than any save"},
        {"save dump {}", 256 * kMiB, "larger than any save"},
        {"pgx info {}", picture, "larger than any picture"},
        {"pgx png {} @/out.png", picture, "larger than any picture"},
        {"png pixel {} 0 0", picture, "larger than any picture"},
        {"sound info {}", 1024 * kMiB, "larger than any file kesttool reads whole"},
        {"table dump {}", 1024 * kMiB, "larger than any file kesttool reads whole"},
        {"cdb dump {}", 1024 * kMiB, "larger than any file kesttool reads whole"},
        {"chart info {}", 1024 * kMiB, "larger than any file kesttool reads whole"},
        {"amap png {} @/out.png", 1024 * kMiB, "larger than any file kesttool reads whole"},
        {"lzss decode {} @/out", 1024 * kMiB, "larger than any file kesttool reads whole"},
    };
    const std::string small = p + "/small";
    kest_test::WriteFile(small, "a few bytes");
    const std::string big = p + "/big";
    for (const auto& r : readers) {
        for (const uint64_t size : {r.bound + 1, uint64_t{3} << 30}) {
            SCOPED_TRACE(std::string(r.args) + " of " + std::to_string(size) + " bytes");
            kest_test::WriteFile(big, "");
            fs::resize_file(big, size);
            const ToolRun run = Kesttool(dir, InputExpand(r.args, big, p));
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err.rfind("kesttool: " + big + ": " + r.words + " (" + std::to_string(size) + " bytes; ", 0), 0u)
                << run.err;
            const PeakRun refused = RunForPeak(LineWords(InputExpand(r.args, big, p)));
            const PeakRun baseline = RunForPeak(LineWords(InputExpand(r.args, small, p)));
            EXPECT_EQ(refused.status, 1);
            EXPECT_GT(baseline.peakKiB, 0);
            EXPECT_LT(refused.peakKiB, baseline.peakKiB + 8 * 1024) << "the file was read: " << refused.peakKiB
                                                                   << " KiB at the peak, " << baseline.peakKiB
                                                                   << " KiB for a small file";
        }
    }
}

// Every option that names a file a command reads, given a sparse file one byte past its kind's
// bound: the input scripts of the previews (the game's own reader and its 16 MiB), a save to
// load (256 MiB), the global data a gallery shows (256 MiB) and the script `send` hands on (the
// developer channel's 16 MiB). Each is refused by its size, in words that name the bound, before
// any of it is read (a peak within a few MiB of the same command's on a file of a few bytes) and
// before the game folder is looked at (the folder here does not exist).
TEST(KesttoolInputs, AFileAnOptionNamesPastItsBoundIsRefusedBeforeItIsRead) {
    TempDir dir;
    const std::string p = dir.str();
    constexpr uint64_t kMiB = uint64_t{1} << 20;
    const std::string big = p + "/big";
    const std::string script = "kesttool: the input script \"" + big + "\" (--script) is larger than 16 MiB (16777217 bytes)\n";
    const std::string save = "kesttool: " + big + ": larger than any save (268435457 bytes; the bound is 256 MiB)\n";
    const struct {
        const char* args;  // "{}" the file, "@" the test's folder
        uint64_t bound;
        std::string err;
    } options[] = {
        {"game config @/game --script {}", 16 * kMiB, script},
        {"game title @/game --script {}", 16 * kMiB, script},
        {"game saveload @/game --mode save --script {}", 16 * kMiB, script},
        {"scenario play @/game @/play --script {}", 16 * kMiB, script},
        {"scenario play @/game @/play --game --script {}", 16 * kMiB, script},
        {"minigame play @/game @/mini --freeplay --script {}", 16 * kMiB, script},
        {"scenario trace @/game --load {}", 256 * kMiB, save},
        {"game gallery @/game @/gallery --global {}", 256 * kMiB, save},
        {"send @/game exec_this {}", 16 * kMiB,
         "kesttool: " + big + ": larger than any payload of the developer channel (16777217 bytes; the bound is 16 MiB)\n"},
    };
    const std::string small = p + "/small";
    kest_test::WriteFile(small, "100 move 1 1\n");
    for (const auto& o : options) {
        SCOPED_TRACE(o.args);
        kest_test::WriteFile(big, "");
        fs::resize_file(big, o.bound + 1);
        const ToolRun run = Kesttool(dir, InputExpand(o.args, big, p));
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, o.err);
        const PeakRun refused = RunForPeak(LineWords(InputExpand(o.args, big, p)));
        const PeakRun baseline = RunForPeak(LineWords(InputExpand(o.args, small, p)));
        EXPECT_EQ(refused.status, 1);
        EXPECT_GT(baseline.peakKiB, 0);
        EXPECT_LT(refused.peakKiB, baseline.peakKiB + 8 * 1024)
            << "the file was read: " << refused.peakKiB << " KiB at the peak, " << baseline.peakKiB << " KiB for a small file";
    }
}

}  // namespace
