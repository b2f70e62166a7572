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
// written: a format the mixer cannot play (named with its number), data that decodes to nothing.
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
        {"pcm0.wav", "the mixer cannot play PCM of 0 bits a sample (a sound has 8, 16, 24 or 32)"},
        {"pcm7.wav", "the mixer cannot play PCM of 7 bits a sample (a sound has 8, 16, 24 or 32)"},
        {"pcm64.wav", "the mixer cannot play PCM of 64 bits a sample (a sound has 8, 16, 24 or 32)"},
    };
    for (const auto& c : cases) {
        for (const std::string& command : {std::string("info @"), "decode @ " + p + "/out.wav", "render @ " + p + "/out.wav 2"}) {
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

namespace {

std::string Labels(const std::string& info) {
    std::string out;
    for (size_t at = info.find("label: "); at != std::string::npos; at = info.find("label: ", at + 1))
        out += info.substr(at, info.find('\n', at) + 1 - at);
    return out;
}

std::string LastLine(std::string text) {
    if (!text.empty() && text.back() == '\n') text.pop_back();
    const size_t start = text.rfind('\n');
    return start == std::string::npos ? text : text.substr(start + 1);
}

// Decoding keeps the labels the game reads ("cue " points and their "labl" texts): `sound info`
// of the output shows what the input's shows, so the music loops where the file's does, whatever
// the codec (the demo's music is Vorbis with its "loop" label after the data). A label the PCM
// output cannot keep (a "loop" past the frames a Vorbis stream gave) is named.
TEST(KesttoolSound, DecodeKeepsTheLabelsSoInfoOfTheOutputShowsTheInputs) {
    kest_test::TempDir dir;
    const std::string p = dir.str();
    const std::vector<int16_t> music = kestwave::Sine(20000, 2, 22050, 330.0, 8000.0);
    const kestwave::Bytes ogg = kestwave::VorbisEncode(music, 2, 22050, 0.1f);
    ASSERT_FALSE(ogg.empty());
    auto vorbis = [&](uint32_t loop) {
        const kestwave::Bytes wave = kestwave::VorbisWave(ogg, 2, 22050, 20000);
        return kestwave::Writer().AddRaw(kestwave::Bytes(wave.begin() + 12, wave.end())).AddLabels({{"loop", loop}}).Build();
    };
    kestwave::Writer ima;
    ima.Add("fmt ", kestwave::FmtIma(1, 22050, 1017)).Add("fact", kestwave::Fact(4000));
    ima.AddLabels({{"loop", 2500}, {"end", 3999}}).Add("data", kestwave::ImaEncode(kestwave::Sine(4000, 1, 22050, 440, 9000), 1, 1017));
    const struct {
        const char* name;
        kestwave::Bytes file;
        std::string labels;   // what info shows of both
        std::string warning;  // decode's warning line, if any
    } cases[] = {
        {"PCM", audio_test::PcmWithLabels(audio_test::Ramp(3000, 2), 2, {{"loop", 1000}, {"verse", 2000}, {"a\x1b[2J", 5}}),
         "label: \"a\\x1b[2J\" 5\nlabel: \"loop\" 1000\nlabel: \"verse\" 2000\n", ""},
        {"IMA ADPCM", ima.Build(), "label: \"end\" 3999\nlabel: \"loop\" 2500\n", ""},
        {"Vorbis", vorbis(8000), "label: \"loop\" 8000\n", ""},
        {"Vorbis with its loop past the end", vorbis(30000), "",
         "kesttool: " + p + "/in.wav: labels the output cannot keep: the \"loop\" label at 30000 lies past the sound's 20000 frames; "
         "decoded what the game plays\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kest_test::WriteFile(dir / "in.wav", Text(c.file));
        const ToolRun in = Kesttool(dir, "sound info " + p + "/in.wav");
        ASSERT_EQ(in.status, 0) << in.err;
        const ToolRun decode = Kesttool(dir, "sound decode " + p + "/in.wav " + p + "/out.wav");
        ASSERT_EQ(decode.status, 0) << decode.err;
        EXPECT_EQ(decode.err, c.warning);
        const ToolRun out = Kesttool(dir, "sound info " + p + "/out.wav");
        ASSERT_EQ(out.status, 0) << out.err;
        EXPECT_EQ(Labels(out.out), c.labels);
        if (c.warning.empty()) {
            EXPECT_EQ(Labels(in.out), c.labels);
        }
    }
}

// An IMA ADPCM sound without a usable "fact" chunk makes the game show its error box and play
// all its blocks (48,816 frames where the voice has 48,510): every command fails on it, with a
// last line that names the chunk in words, and writes nothing (an existing output stays).
TEST(KesttoolSound, AnImaSoundWithoutItsFactCountFailsNamingTheChunk) {
    kest_test::TempDir dir;
    const std::string p = dir.str();
    const kestwave::Bytes fmt = kestwave::FmtIma(1, 44100, 1017);
    const kestwave::Bytes data = kestwave::ImaEncode(kestwave::Sine(48510, 1, 44100, 196, 9000), 1, 1017);
    const struct {
        const char* name;
        kestwave::Bytes file;
        const char* cause;
    } cases[] = {
        {"renamed", kestwave::Writer().Add("fmt ", fmt).Add("FACT", kestwave::Fact(48510)).Add("data", data).Build(),
         "no \"fact\" chunk"},
        {"of 8 bytes", kestwave::Writer().Add("fmt ", fmt).Add("fact", kestwave::Bytes(8, 0)).Add("data", data).Build(),
         "a \"fact\" chunk of 8 bytes (a frame count takes 4)"},
        {"before fmt", kestwave::Writer().Add("fact", kestwave::Fact(48510)).Add("fmt ", fmt).Add("data", data).Build(),
         "a \"fact\" chunk before the \"fmt \" chunk"},
    };
    kest_test::WriteFile(dir / "out.wav", "kept");
    for (const auto& c : cases) {
        kest_test::WriteFile(dir / "voice.wav", Text(c.file));
        for (const std::string command : {"info @/voice.wav", "decode @/voice.wav @/out.wav", "render @/voice.wav @/out.wav 1"}) {
            std::string args = "sound " + command;
            for (size_t at = args.find('@'); at != std::string::npos; at = args.find('@')) args.replace(at, 1, p);
            SCOPED_TRACE(std::string(c.name) + ": " + args);
            const ToolRun r = Kesttool(dir, args);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(LastLine(r.err), "kesttool: " + p + "/voice.wav: " + c.cause +
                                           ": an IMA ADPCM sound's length is its \"fact\" frame count (the game shows its "
                                           "error box and plays all 48816 frames of its blocks)");
            // info shows what it read before its failure line.
            if (command.rfind("info", 0) == 0) {
                EXPECT_NE(r.out.find("fact: none\n"), std::string::npos) << r.out;
            }
            EXPECT_EQ(kest_test::ReadFile(dir / "out.wav"), "kept");
        }
    }
}

// A number of the file out of the range its format allows is named with its value: a refusal
// where the game cannot play the sound, a warning line where it plays it all the same.
TEST(KesttoolSound, InfoNamesANumberOutOfItsRangeWithItsValue) {
    kest_test::TempDir dir;
    const std::string p = dir.str();
    using kestwave::Writer;
    const kestwave::Bytes pcm = kestwave::Pcm16(audio_test::Ramp(1000, 2));
    auto fmtWith = [](kestwave::Bytes fmt, size_t at, uint32_t value, size_t bytes) {
        for (size_t i = 0; i < bytes; ++i) fmt[at + i] = static_cast<uint8_t>(value >> (8 * i));
        return fmt;
    };
    const kestwave::Bytes stereo = kestwave::FmtPcm(2, 22050, 16);
    const kestwave::Bytes imaData = kestwave::ImaEncode(kestwave::Sine(4000, 1, 22050, 440, 9000), 1, 1017);
    const struct {
        const char* name;
        kestwave::Bytes file;
        int status;
        std::string line;  // status 0: a "warning: " line of the output; 1: the failure line
    } cases[] = {
        {"PCM of 12 bits", Writer().Add("fmt ", fmtWith(stereo, 14, 12, 2)).Add("data", pcm).Build(), 1,
         "the mixer cannot play PCM of 12 bits a sample (a sound has 8, 16, 24 or 32)"},
        {"block align 3", Writer().Add("fmt ", fmtWith(stereo, 12, 3, 2)).Add("data", pcm).Build(), 1,
         "the mixer cannot play block align 3 (a frame of 2 channels of 16 bits is 4 bytes)"},
        {"IMA of 1000 samples a block",
         Writer().Add("fmt ", fmtWith(kestwave::FmtIma(1, 22050, 1017), 18, 1000, 2)).Add("fact", kestwave::Fact(4000)).Add("data", imaData).Build(), 1, "not a valid IMA ADPCM format: 1000 samples per block (IMA ADPCM has 1 + a multiple of 8)"},
        {"fmt of 12 bytes", Writer().Add("fmt ", kestwave::Bytes(stereo.begin(), stereo.begin() + 12)).Add("data", pcm).Build(), 1,
         "\"fmt \" chunk of 12 bytes (a format takes 14 to 65536)"},
        {"RIFF size past the file", Writer().Add("fmt ", stereo).Add("data", pcm).Build(5000), 0,
         "the file ends at 4044 bytes, before the 5008 its RIFF size 5000 declares"},
        {"fact past the data", Writer().Add("fmt ", kestwave::FmtIma(1, 22050, 1017)).Add("fact", kestwave::Fact(5000)).Add("data", imaData).Build(),
         0, "its \"fact\" count 5000 is more than the 4068 frames its data holds"},
        {"average bytes a second", Writer().Add("fmt ", fmtWith(stereo, 8, 1000, 4)).Add("data", pcm).Build(), 0,
         "its average bytes a second 1000 is not 88200 (rate × block align), and the game's length of it is 4000 ms"},
        {"IMA average bytes a second", Writer().Add("fmt ", fmtWith(kestwave::FmtIma(1, 22050, 1017), 8, 22050, 4))
                                          .Add("fact", kestwave::Fact(4000)).Add("data", imaData).Build(),
         0, "its average bytes a second 22050 is not 11100 (rate × block align ÷ samples per block), and the game's length of it is 92 ms"},
        {"data inside a frame", Writer().Add("fmt ", stereo).Add("data", kestwave::Bytes(pcm.begin(), pcm.end() - 1)).Build(), 0,
         "its data of 3999 bytes ends inside a frame of 4 bytes, which does not play"},
        {"cue point past any sound", audio_test::PcmWithLabels(audio_test::Ramp(1000, 2), 2, {{"far", 3000000000u}}), 0,
         "labels dropped: the label \"far\" at 3000000000 lies past any sound (a position is below 2^31)"},
        {"loop past the end", audio_test::PcmWithLabels(audio_test::Ramp(1000, 2), 2, {{"loop", 1000}}), 0,
         "labels dropped: the \"loop\" label at 1000 lies past the sound's 1000 frames"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kest_test::WriteFile(dir / "v.wav", Text(c.file));
        const ToolRun r = Kesttool(dir, "sound info " + p + "/v.wav");
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.status == 0) {
            EXPECT_NE(r.out.find("\nwarning: " + c.line + "\n"), std::string::npos) << r.out;
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_EQ(r.err, "kesttool: " + p + "/v.wav: " + c.line + "\n");
        }
    }
}

}  // namespace
