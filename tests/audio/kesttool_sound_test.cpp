// kesttool sound info / decode on files made by the WAVE writer.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "support/support.h"
#include "tests/audio/wave_fixture.h"

namespace {

using kest_test::Kesttool;
using kest_test::ToolRun;

std::string Text(const kestwave::Bytes& b) { return std::string(b.begin(), b.end()); }

TEST(KesttoolSound, DecodeLeaves16BitPcmUnchangedAndReducesOtherWidths) {
    kest_test::TempDir dir;
    const std::string p = dir.str();
    const std::vector<int16_t> samples = audio_test::Ramp(3000, 2);
    const std::string pcm = Text(kestwave::PcmWave16(samples, 2, 44100));
    kest_test::WriteFile(dir / "in.wav", pcm);
    ToolRun r = Kesttool(dir, "sound decode " + p + "/in.wav " + p + "/out.wav");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "frames: 3000\nms: 68\n");
    EXPECT_EQ(kest_test::ReadFile(dir / "out.wav"), pcm);

    // 8-bit unsigned samples become (byte - 128) × 256.
    const kestwave::Bytes eight = kestwave::Writer()
                                      .Add("fmt ", kestwave::FmtPcm(1, 8000, 8))
                                      .Add("data", kestwave::Bytes{0x00, 0x80, 0xFF})
                                      .Build();
    kest_test::WriteFile(dir / "eight.wav", Text(eight));
    ASSERT_EQ(Kesttool(dir, "sound decode " + p + "/eight.wav " + p + "/wide.wav").status, 0);
    EXPECT_EQ(kest_test::ReadFile(dir / "wide.wav"), Text(kestwave::PcmWave16({-32768, 0, 32512}, 1, 8000)));
}

// A sound that gives no sound is refused by info, decode and render alike, before anything is
// written: a format whose samples the output cannot carry, data that decodes to nothing.
TEST(KesttoolSound, ASoundThatGivesNoSoundIsRefusedByEveryCommand) {
    kest_test::TempDir dir;
    const std::string p = dir.str();
    // 5000 bytes of the program's generator under the Ogg Vorbis tag.
    kestwave::Bytes noise;
    uint32_t state = 1;
    for (int i = 0; i < 5000; ++i) {
        state = state * 214013u + 2531011u;
        noise.push_back(static_cast<uint8_t>((state >> 16) & 0xFF));
    }
    kestwave::Bytes vorbis = kestwave::FmtPcm(2, 44100, 16);
    vorbis[0] = 0x4F;
    vorbis[1] = 0x67;
    kest_test::WriteFile(dir / "vorbis.wav", Text(kestwave::Writer().Add("fmt ", vorbis).Add("data", noise).Build()));
    const struct {
        const char* name;
        uint16_t bits;  // PCM
    } widths[] = {{"pcm0.wav", 0}, {"pcm7.wav", 7}, {"pcm64.wav", 64}};
    for (const auto& w : widths) {
        kestwave::Bytes format = kestwave::FmtPcm(2, 44100, 16);
        format[14] = static_cast<uint8_t>(w.bits);
        kest_test::WriteFile(dir / w.name, Text(kestwave::Writer().Add("fmt ", format).Add("data", kestwave::Bytes(4000, 0)).Build()));
    }
    const struct {
        const char* file;
        const char* why;
    } cases[] = {
        {"vorbis.wav", "its data (5000 bytes) decodes to no sound"},
        {"pcm0.wav", "the decoded format has no samples"},
        {"pcm7.wav", "the decoded format has no samples"},
        {"pcm64.wav", "the decoded format has no samples"},
    };
    for (const auto& c : cases) {
        for (const std::string command : {std::string("info @"), "decode @ " + p + "/out.wav", "render @ " + p + "/out.wav 2"}) {
            std::string args = "sound " + command;
            args.replace(args.find('@'), 1, p + "/" + c.file);
            SCOPED_TRACE(args);
            const ToolRun r = Kesttool(dir, args);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, "kesttool: " + p + "/" + c.file + ": " + c.why + "\n");
            EXPECT_FALSE(std::filesystem::exists(dir / "out.wav"));
        }
    }
}

// A chunk size that throws the walk off its chunks is the cause a file's data is not found,
// named as such: not a "data" chunk said to be missing from a file that has one.
TEST(KesttoolSound, AChunkWalkThatLosesItsWayNamesWhere) {
    kest_test::TempDir dir;
    const std::string p = dir.str();
    kestwave::Writer w;
    w.Add("fmt ", kestwave::FmtIma(1, 22050, 1017));
    w.Add("data", kestwave::ImaEncode(kestwave::Sine(2034, 1, 22050, 440, 9000), 1, 1017));
    kestwave::Bytes file = w.Build();
    file[16] -= 2;  // the "fmt " chunk declares 2 bytes fewer than it holds
    kest_test::WriteFile(dir / "ima.wav", Text(file));
    const ToolRun r = Kesttool(dir, "sound info " + p + "/ima.wav");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "kesttool: " + p + "/ima.wav: the bytes at " + std::to_string(20 + file[16]) +
                         " are no chunk (a chunk before them declares a wrong size), before any \"data\" chunk\n");
}

TEST(KesttoolSound, InfoListsTheFormatAndLabelsOrRefuses) {
    kest_test::TempDir dir;
    const std::string p = dir.str();
    kestwave::Writer w;
    w.Add("fmt ", kestwave::FmtIma(1, 22050, 1017)).Add("fact", kestwave::Fact(4000));
    w.Add("cue ", kestwave::Cue({{1, 2500}})).Add("LIST", kestwave::AdtlLabels({{1, "loop"}}));
    w.Add("data", kestwave::ImaEncode(kestwave::Sine(4000, 1, 22050, 440, 9000), 1, 1017));
    kest_test::WriteFile(dir / "ima.wav", Text(w.Build()));
    ToolRun r = Kesttool(dir, "sound info " + p + "/ima.wav");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "tag: 0x0011\nchannels: 1\nrate: 22050\nbits: 4\nblock align: 512\nsamples per block: 1017\n"
              "fact: 4000\ndata size: 2048\ndata offset: 126\nlength ms: 184\n"
              "output: 22050 Hz, 16 bits, 1 channels\nlabel: \"loop\" 2500\n");

    kest_test::WriteFile(dir / "bad.wav", "RIFX0000WAVE");
    r = Kesttool(dir, "sound info " + p + "/bad.wav");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("not a RIFF WAVE file"), std::string::npos) << r.err;
}

}  // namespace

namespace {

TEST(KesttoolSound, RenderPlaysTheIntroThenTheLoopBodyAgainAndAgain) {
    kest_test::TempDir dir;
    const std::string p = dir.str();
    // 3000 frames with the "loop" label at 1000.
    const std::vector<int16_t> samples = audio_test::Ramp(3000, 2);
    kest_test::WriteFile(dir / "loop.wav", Text(audio_test::PcmWithLabels(samples, 2, {{"loop", 1000}})));
    ToolRun r = Kesttool(dir, "sound render " + p + "/loop.wav " + p + "/out.wav 2");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "frames: 88200\n");
    const std::string out = kest_test::ReadFile(dir / "out.wav");
    ASSERT_EQ(out.size(), 44u + 88200u * 4);
    auto at = [&](size_t frame, int channel) {
        const size_t i = 44 + frame * 4 + static_cast<size_t>(channel) * 2;
        return static_cast<int16_t>(static_cast<uint8_t>(out[i]) | (static_cast<uint8_t>(out[i + 1]) << 8));
    };
    // Silence until the first timer tick, 50 ms after the device started.
    const size_t start = 2205;
    for (size_t f = 0; f < start; ++f) ASSERT_EQ(at(f, 0), 0) << f;
    for (size_t j = 0; start + j < 88200; ++j) {
        const size_t source = j < 3000 ? j : 1000 + (j - 3000) % 2000;
        ASSERT_EQ(at(start + j, 0), samples[source * 2]) << j;
        ASSERT_EQ(at(start + j, 1), samples[source * 2 + 1]) << j;
    }

    // A value out of its range is a usage mistake (2); a file that cannot be read fails the run (1).
    const struct {
        std::string args;
        int status;
        std::string error;
    } refusals[] = {
        {"render " + p + "/loop.wav " + p + "/x.wav 0", 2, "kesttool: seconds must be 1 to 3600: 0\n"},
        {"render " + p + "/none.wav " + p + "/x.wav 1", 1, "kesttool: cannot read " + p + "/none.wav (no such file)\n"},
    };
    for (const auto& c : refusals) {
        ToolRun bad = Kesttool(dir, "sound " + c.args);
        EXPECT_EQ(bad.status, c.status) << c.args;
        EXPECT_EQ(bad.err, c.error);
    }
}

}  // namespace

namespace {

int16_t SampleAt(const std::string& wave, size_t frame, int channel) {
    const size_t i = 44 + frame * 4 + static_cast<size_t>(channel) * 2;
    return static_cast<int16_t>(static_cast<uint8_t>(wave[i]) | (static_cast<uint8_t>(wave[i + 1]) << 8));
}

uint32_t Le32At(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
    return v;
}

// A long render is streamed to its file: every frame of two minutes of loops is right, the
// header's sizes are completed, and the file replaces a link at its name without writing
// through it. A one-frame sound in a block of 49,993 samples plays its frame for a whole
// minute (decoding the block at every wrap took minutes).
TEST(KesttoolSound, RenderStreamsALongOutputWithTheRightBytes) {
    kest_test::TempDir dir, outside;
    const std::string p = dir.str();
    const std::vector<int16_t> samples = audio_test::Ramp(3000, 2);
    kest_test::WriteFile(dir / "loop.wav", Text(audio_test::PcmWithLabels(samples, 2, {{"loop", 1000}})));
    kest_test::WriteFile(dir / "one.wav", Text(kestwave::Writer()
                                                   .Add("fmt ", kestwave::FmtIma(1, 22050, 49993))
                                                   .Add("fact", kestwave::Fact(1))
                                                   .Add("data", kestwave::Bytes{0x34, 0x12, 0, 0})
                                                   .Build()));
    kest_test::WriteFile(outside / "victim", "outside bytes");
    std::filesystem::create_symlink(outside / "victim", dir / "out.wav");
    const size_t start = 2205;  // silence until the first timer tick
    struct Case {
        const char* name;
        std::string in;
        uint32_t seconds;
        int16_t (*expected)(const std::vector<int16_t>& samples, size_t j, int channel);
    } cases[] = {
        {"an intro and a loop of 2000 frames", "loop.wav", 120,
         [](const std::vector<int16_t>& s, size_t j, int ch) {
             return s[(j < 3000 ? j : 1000 + (j - 3000) % 2000) * 2 + static_cast<size_t>(ch)];
         }},
        {"one frame in a block of 49,993 samples", "one.wav", 60,
         [](const std::vector<int16_t>&, size_t, int) { return static_cast<int16_t>(0x1234); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolRun r = Kesttool(dir, "sound render " + p + "/" + c.in + " " + p + "/out.wav " + std::to_string(c.seconds));
        ASSERT_EQ(r.status, 0) << r.err;
        const size_t frames = size_t{c.seconds} * 44100;
        EXPECT_EQ(r.out, "frames: " + std::to_string(frames) + "\n");
        EXPECT_FALSE(std::filesystem::is_symlink(dir / "out.wav"));
        const std::string out = kest_test::ReadFile(dir / "out.wav");
        ASSERT_EQ(out.size(), 44 + frames * 4);
        // The header of a 44100 Hz 16-bit stereo WAVE, its sizes completed.
        const std::string empty = Text(kestwave::PcmWave16({}, 2, 44100));
        EXPECT_EQ(out.substr(0, 4) + out.substr(8, 32), empty.substr(0, 4) + empty.substr(8, 32));
        EXPECT_EQ(Le32At(out, 4), 36 + frames * 4);
        EXPECT_EQ(Le32At(out, 40), frames * 4);
        for (size_t f = 0; f < start; ++f) ASSERT_EQ(SampleAt(out, f, 0), 0) << f;
        for (size_t j = 0; start + j < frames; ++j) {
            ASSERT_EQ(SampleAt(out, start + j, 0), c.expected(samples, j, 0)) << j;
            ASSERT_EQ(SampleAt(out, start + j, 1), c.expected(samples, j, 1)) << j;
        }
    }
    EXPECT_EQ(kest_test::ReadFile(outside / "victim"), "outside bytes");

    // A file that cannot be written is named, and nothing is left behind.
    ToolRun bad = Kesttool(dir, "sound render " + p + "/loop.wav " + p + "/missing/out.wav 1");
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "kesttool: cannot write " + p +
                           "/missing/out.wav (its folder cannot be reached (No such file or directory))\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

// Reading a sound writes no log file, neither into the folder KEST_GAME_DIR names nor beside
// the program when it is unset, even for a damaged sound whose reader logs a line.
TEST(KesttoolSound, NoSoundCommandWritesALogFile) {
    kest_test::TempDir dir, game, bin;
    const std::string p = dir.str();
    kestwave::Bytes cueOverrun = kestwave::Cue({{1, 5}});
    cueOverrun[0] = 2;  // two points in a chunk that holds one: the sound plays, a line is logged
    kest_test::WriteFile(dir / "cue.wav", Text(kestwave::Writer()
                                                   .Add("fmt ", kestwave::FmtPcm(1, 44100, 16))
                                                   .Add("cue ", cueOverrun)
                                                   .Add("data", kestwave::Pcm16(audio_test::Ramp(10, 1)))
                                                   .Build()));
    kestwave::Bytes silent = kestwave::FmtPcm(1, 44100, 16);
    silent[2] = 0;  // 0 channels: refused, with a line
    kest_test::WriteFile(dir / "none.wav", Text(kestwave::Writer().Add("fmt ", silent).Add("data", kestwave::Bytes(8, 0)).Build()));
    std::filesystem::copy_file(std::string(KEST_BIN_DIR) + "/kesttool", bin / "kesttool");
    struct Case {
        std::string args;
        int status;
    } cases[] = {
        {"sound info " + p + "/cue.wav", 0},
        {"sound info " + p + "/none.wav", 1},
        {"sound decode " + p + "/cue.wav " + p + "/decoded.wav", 0},
        {"sound decode " + p + "/none.wav " + p + "/decoded.wav", 1},
        {"sound render " + p + "/cue.wav " + p + "/rendered.wav 1", 0},
        {"sound render " + p + "/none.wav " + p + "/rendered.wav 1", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(Kesttool(dir, c.args, "KEST_GAME_DIR=" + game.str()).status, c.status);
        const int raw = std::system(("env -u KEST_GAME_DIR " + (bin / "kesttool").string() + " " + c.args +
                                     " >/dev/null 2>" + p + "/stderr.txt")
                                        .c_str());
        EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, c.status);
        std::vector<std::string> written;
        for (const auto& e : std::filesystem::directory_iterator(game.path())) written.push_back(e.path().string());
        for (const auto& e : std::filesystem::directory_iterator(bin.path())) {
            if (e.path().filename() != "kesttool") written.push_back(e.path().string());
        }
        for (const std::string& path : written) {
            ADD_FAILURE() << "written: " << path;
            std::filesystem::remove(path);
        }
    }
}

}  // namespace
