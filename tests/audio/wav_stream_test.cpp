// The WAVE reader: chunk walk with pad bytes, "fact" rules, cue labels, reads and seeks over
// the sample data, truncated files and refusals of damaged ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "audio/wav_stream.h"
#include "core/report.h"
#include "platform/path.h"
#include "support/support.h"
#include "tests/audio/wave_fixture.h"

namespace {
using namespace audio_test;
using kestwave::Bytes;
using kestwave::Writer;

struct Opened {
    int32_t result;
    ref_ptr<KestWavStream> wave;
};
Opened OpenBytes(const Bytes& file) {
    ref_ptr<KestWavStream> w(new KestWavStream());
    const int32_t r = w->Open(StreamOf(file).get());
    return {r, w};
}

TEST(WavStream, ChunksEndingAtTheRiffSizeOpenAndReadStartsAtTheData) {
    const Bytes data = {1, 2, 3, 4, 5, 6, 7, 8};
    // A skipped chunk of 7 bytes is followed by its pad byte: the "LIST" after it starts 16
    // bytes after that chunk's identifier.
    Writer w;
    w.Add("fmt ", kestwave::FmtPcm(1, 44100, 16)).Add("junk", Bytes(7, 0xEE));
    w.Add("cue ", kestwave::Cue({{1, 2}})).Add("LIST", kestwave::AdtlLabels({{1, "loop"}}));
    w.Add("data", data);
    const Bytes file = w.Build();
    Opened o = OpenBytes(file);
    ASSERT_EQ(o.result, 1);
    EXPECT_EQ(o.wave->GetDataSize(), 8u);
    EXPECT_EQ(o.wave->FindLabel("loop"), 2);
    // RIFF header 12, "fmt " 8 + 16, "junk" 8 + 7 + pad, "cue " 8 + 28, LIST 8 + 4 + 8 + 4 + 5 + pad.
    EXPECT_EQ(o.wave->GetDataOffset(), file.size() - 8);
    uint8_t got[3] = {};
    EXPECT_EQ(o.wave->Read(got, 3), 3u);
    EXPECT_EQ(got[0], 1);
    EXPECT_EQ(got[2], 3);
    EXPECT_EQ(o.wave->Tell(), 3u);
}

TEST(WavStream, FactIsTakenOnlyAfterFmtAndWithSizeFour) {
    struct Case {
        const char* name;
        bool factFirst;
        Bytes fact;
        bool taken;
    } cases[] = {
        {"after fmt, 4 bytes", false, kestwave::Fact(77), true},
        {"before fmt", true, kestwave::Fact(77), false},
        {"size 6", false, Bytes{77, 0, 0, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        Writer w;
        if (c.factFirst) w.Add("fact", c.fact);
        w.Add("fmt ", kestwave::FmtPcm(1, 44100, 16));
        if (!c.factFirst) w.Add("fact", c.fact);
        w.Add("data", Bytes(200, 0));
        Opened o = OpenBytes(w.Build());
        EXPECT_EQ(o.result, 1) << c.name;
        EXPECT_EQ(o.wave->HasFact(), c.taken) << c.name;
        EXPECT_EQ(o.wave->GetFactCount(), c.taken ? 77u : 0u) << c.name;
    }
}

TEST(WavStream, LabelsComeFromCuePointsAndTheirLablTexts) {
    const std::vector<int16_t> samples(50000, 0);  // mono: 50000 frames
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, uint32_t>> labels;
        const char* find;
        int32_t expected;
    } cases[] = {
        {"loop at 44100", {{"loop", 44100}}, "loop", 44100},
        {"case matters", {{"loop", 44100}}, "Loop", -1},
        {"the later of two loops wins", {{"loop", 100}, {"loop", 300}}, "loop", 300},
        {"other names are kept", {{"intro", 5}, {"loop", 6}}, "intro", 5},
        {"empty text adds nothing", {{"", 5}}, "", -1},
        {"loop at the end counts as missing", {{"loop", 50000}}, "loop", -1},
        {"loop past the end counts as missing", {{"loop", 0x80000000u}}, "loop", -1},
        {"loop at the last frame stays", {{"loop", 49999}}, "loop", 49999},
    };
    for (const Case& c : cases) {
        Opened o = OpenBytes(PcmWithLabels(samples, 1, c.labels));
        EXPECT_EQ(o.result, 1) << c.name;
        EXPECT_EQ(o.wave->FindLabel(c.find), c.expected) << c.name;
    }
}

TEST(WavStream, LabelsWithoutCuePointAndPointsWithoutLabelAreIgnored) {
    Writer w;
    w.Add("fmt ", kestwave::FmtPcm(1, 44100, 16)).Add("data", Bytes(2000, 0));
    w.Add("cue ", kestwave::Cue({{1, 10}, {2, 20}}));
    w.Add("LIST", kestwave::AdtlLabels({{2, "two"}, {3, "three"}}));
    // A "labl" under 4 bytes is skipped, and so is a list of another type.
    Bytes shortLabl = {'a', 'd', 't', 'l', 'l', 'a', 'b', 'l', 2, 0, 0, 0, 1, 0};
    w.Add("LIST", shortLabl);
    Bytes info = kestwave::AdtlLabels({{1, "one"}});
    std::copy_n("INFO", 4, info.begin());
    w.Add("LIST", info);
    Opened o = OpenBytes(w.Build());
    ASSERT_EQ(o.result, 1);
    EXPECT_EQ(o.wave->GetLabels().size(), 1u);
    EXPECT_EQ(o.wave->FindLabel("two"), 20);
}

TEST(WavStream, ReadNearTheEndAndSeekPastItClamp) {
    Opened o = OpenBytes(kestwave::PcmWave16(std::vector<int16_t>(50, 7), 1, 44100));
    ASSERT_EQ(o.result, 1);
    uint8_t buf[200];
    o.wave->Seek(90);
    EXPECT_EQ(o.wave->Read(buf, 200), 10u);
    EXPECT_EQ(o.wave->Read(buf, 200), 0u);
    o.wave->Seek(5000);
    EXPECT_EQ(o.wave->Tell(), 100u);
    EXPECT_EQ(o.wave->Read(buf, 1), 0u);
    EXPECT_EQ(o.wave->Write(buf, 4), 0u);
    o.wave->Seek(0);
    EXPECT_EQ(o.wave->Read(buf, 2), 2u);
    EXPECT_EQ(buf[0], 7);
}

// The box's cause is kept in words for the tools: which "fact" chunk the file lacks.
TEST(WavStream, ImaAdpcmWithoutFactWarnsOnceAndOpens) {
    const Bytes fmt = kestwave::FmtIma(1, 22050, 1017);
    const Bytes data = kestwave::ImaEncode(kestwave::Sine(3000, 1, 22050, 441.0, 9000.0), 1, 1017);
    struct Case {
        const char* name;
        Bytes file;
        const char* cause;  // empty: no box
    } cases[] = {
        {"a fact chunk", Writer().Add("fmt ", fmt).Add("fact", kestwave::Fact(3000)).Add("data", data).Build(), ""},
        {"none", Writer().Add("fmt ", fmt).Add("data", data).Build(), "no \"fact\" chunk"},
        {"renamed", Writer().Add("fmt ", fmt).Add("FACT", kestwave::Fact(3000)).Add("data", data).Build(),
         "no \"fact\" chunk"},
        {"before fmt", Writer().Add("fact", kestwave::Fact(3000)).Add("fmt ", fmt).Add("data", data).Build(),
         "a \"fact\" chunk before the \"fmt \" chunk"},
        {"8 bytes", Writer().Add("fmt ", fmt).Add("fact", Bytes(8, 1)).Add("data", data).Build(),
         "a \"fact\" chunk of 8 bytes (a frame count takes 4)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kp::headless::ClearMessageBoxes();
        Opened o = OpenBytes(c.file);
        EXPECT_EQ(o.result, 1);
        EXPECT_EQ(WarningsShown("異常なIMA ADPCMです"), *c.cause ? 1u : 0u);
        EXPECT_EQ(o.wave->BoxCause(), c.cause);
        // Without the count, the sound is what its blocks hold.
        EXPECT_EQ(o.wave->FrameCount(), *c.cause ? 3u * 1017 : 3000u);
    }
}

TEST(WavStream, ATruncatedFileKeepsWhatItFound) {
    // The RIFF size promises more than the file holds; "data" is cut short too.
    const std::vector<int16_t> samples = Ramp(1000, 1);
    Writer w;
    w.Add("fmt ", kestwave::FmtPcm(1, 44100, 16)).Add("cue ", kestwave::Cue({{1, 500}}));
    w.Add("LIST", kestwave::AdtlLabels({{1, "loop"}}));
    w.Add("data", kestwave::Pcm16(samples), 4000);
    Bytes file = w.Build(100000);
    Opened o = OpenBytes(file);
    EXPECT_EQ(o.result, 0);
    EXPECT_TRUE(o.wave->IsPlayable());
    EXPECT_EQ(o.wave->GetDataSize(), 2000u);
    EXPECT_EQ(o.wave->FindLabel("loop"), 500);
    EXPECT_EQ(o.wave->Tell(), 0u);
    int16_t first[2] = {};
    EXPECT_EQ(o.wave->Read(first, 4), 4u);
    EXPECT_EQ(first[1], 1);

    // Cut before "data": nothing to play.
    Writer head;
    head.Add("fmt ", kestwave::FmtPcm(1, 44100, 16));
    Opened cut = OpenBytes(head.Build(5000));
    EXPECT_EQ(cut.result, 0);
    EXPECT_FALSE(cut.wave->IsPlayable());
    EXPECT_NE(cut.wave->GetFormatBlock(), nullptr);
}

TEST(WavStream, DamagedFilesAreRefusedWithAReason) {
    const Bytes fmt = kestwave::FmtPcm(1, 44100, 16);
    auto riff = [](Bytes file, const char* tag, size_t at) {
        std::copy_n(tag, 4, file.begin() + static_cast<std::ptrdiff_t>(at));
        return file;
    };
    const Bytes good = kestwave::PcmWave16(std::vector<int16_t>(10, 0), 1, 44100);
    struct Case {
        const char* name;
        Bytes file;
        const char* reason;
    } cases[] = {
        {"no RIFF", riff(good, "RIFX", 0), "not a RIFF WAVE file"},
        {"no WAVE", riff(good, "AVI ", 8), "not a RIFF WAVE file"},
        {"short file", Bytes{'R', 'I', 'F', 'F', 4, 0}, "not a RIFF WAVE file"},
        {"fmt of 13 bytes", Writer().Add("fmt ", Bytes(fmt.begin(), fmt.begin() + 13)).Build(),
         "\"fmt \" chunk of 13 bytes (a format takes 14 to 65536)"},
        {"fmt over 64 KiB", Writer().Add("fmt ", Bytes(65537, 1)).Build(),
         "\"fmt \" chunk of 65537 bytes (a format takes 14 to 65536)"},
    };
    for (const Case& c : cases) {
        Opened o = OpenBytes(c.file);
        EXPECT_EQ(o.result, 0) << c.name;
        EXPECT_FALSE(o.wave->IsPlayable()) << c.name;
        EXPECT_EQ(o.wave->LastError(), c.reason) << c.name;
    }
}

// A damaged cue list costs only what it lacks: the points and labels the chunks really hold
// are read, the rest (and a point outside the sound) is dropped with one line in the system log
// naming it, and the sound plays.
TEST(WavStream, ADamagedCueListKeepsTheSoundAndThePointsItHolds) {
    kest_test::TempDir dir;
    kp::SetGameDir(dir.str());
    Bytes cueOverrun = kestwave::Cue({{1, 5}});
    cueOverrun[0] = 2;  // two points in a chunk that holds one
    Bytes lablOverrun = kestwave::AdtlLabels({{1, "loop"}});
    lablOverrun[8] = 200;  // the "labl" claims more than its list holds
    const Bytes cue = kestwave::Cue({{1, 5}});
    const Bytes loop = kestwave::AdtlLabels({{1, "loop"}});
    struct Case {
        const char* name;
        Bytes cue, list;
        int32_t loop;
        const char* logged;
    } cases[] = {
        {"cue count overruns", cueOverrun, loop, 5, "\"cue \" point count 2 overruns its chunk (room for 1)"},
        {"cue without its count", Bytes{1, 0}, loop, -1, "\"cue \" chunk without its point count"},
        {"labl past its list", cue, lablOverrun, 5, "\"labl\" runs past its list"},
        // A position is a sample of the sound: a loop point at its end would wrap to nothing,
        // and one of 2^31 or more is no signed 32-bit position.
        {"loop at the end", kestwave::Cue({{1, 10}}), loop, -1, "the \"loop\" label at 10 lies past the sound's 10 frames"},
        {"loop at 3,000,000,000", kestwave::Cue({{1, 3000000000u}}), loop, -1,
         "the label \"loop\" at 3000000000 lies past any sound (a position is below 2^31)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KestSystemLog().Close();
        std::filesystem::remove(dir / "log_system.txt");
        Writer w;
        w.Add("fmt ", kestwave::FmtPcm(1, 44100, 16)).Add("cue ", c.cue).Add("LIST", c.list);
        w.Add("data", kestwave::Pcm16(Ramp(10, 1)));
        const Bytes file = w.Build();
        Opened o = OpenBytes(file);
        EXPECT_EQ(o.result, 1);
        EXPECT_TRUE(o.wave->IsPlayable());
        EXPECT_EQ(o.wave->GetDataSize(), 20u);
        EXPECT_EQ(o.wave->FindLabel("loop"), c.loop);
        EXPECT_EQ(o.wave->Dropped(), c.logged);
        OpenDecoder(file, 0);  // the decoder takes the sound too (PCM: passed through)
        KestSystemLog().Close();
        const std::string log = kest_test::ReadFile(dir / "log_system.txt");
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << "one line for each of the two opens: " << log;
    }
    kp::SetGameDir("");
}

TEST(WavStream, AChunkSizeNear4GiBEndsTheWalkWithoutWrapping) {
    // 32-bit arithmetic would wrap the next position back into the file.
    Writer w;
    w.Add("fmt ", kestwave::FmtPcm(1, 44100, 16)).Add("junk", Bytes(4, 0), 0xFFFFFFF0u);
    w.Add("data", Bytes(100, 0));
    Opened o = OpenBytes(w.Build());
    EXPECT_EQ(o.result, 1);
    EXPECT_FALSE(o.wave->HasData());
    // A "data" chunk that claims that much is clamped to the file.
    Writer d;
    d.Add("fmt ", kestwave::FmtPcm(1, 44100, 16)).Add("data", Bytes(100, 0), 0xFFFFFFFEu);
    Opened big = OpenBytes(d.Build());
    EXPECT_EQ(big.result, 1);
    EXPECT_EQ(big.wave->GetDataSize(), 100u);
}

}  // namespace
