// kesttool sound info / decode on files made by the WAVE writer.
#include <gtest/gtest.h>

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

    const struct {
        std::string args;
        std::string error;
    } refusals[] = {
        {"render " + p + "/loop.wav " + p + "/x.wav 0", "kesttool: seconds must be 1 to 3600: 0\n"},
        {"render " + p + "/none.wav " + p + "/x.wav 1", "kesttool: cannot read " + p + "/none.wav (no such file)\n"},
    };
    for (const auto& c : refusals) {
        ToolRun bad = Kesttool(dir, "sound " + c.args);
        EXPECT_EQ(bad.status, 1);
        EXPECT_EQ(bad.err, c.error);
    }
}

}  // namespace
