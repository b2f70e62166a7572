// What a looping converted sound costs to decode: the codec's output bytes (the work, whole
// blocks kept or not) stay within a few times what the sound plays, whatever its block size
// and loop length, and the bytes played are those of decoding every pass anew.
#include <gtest/gtest.h>

#include <cstring>

#include "audio/pcm_decorder.h"
#include "platform/acm.h"
#include "tests/audio/wave_fixture.h"

namespace {
using namespace audio_test;
using kestwave::Bytes;

// The file decoded once without its loop: every sample it gives, interleaved.
std::vector<int16_t> Once(const Bytes& file, HRESULT opened) {
    ref_ptr<KestPcmDecorder> d = OpenDecoder(file, opened);
    std::vector<int16_t> out;
    std::vector<int16_t> piece(8192);
    for (;;) {
        const int32_t got = d->Decode(piece.data(), 16384);
        out.insert(out.end(), piece.begin(), piece.begin() + got / 2);
        if (got < 16384) return out;
    }
}

// What a loop plays: the whole sound, then its samples from `restart` on, again and again.
std::vector<int16_t> Looped(const std::vector<int16_t>& whole, size_t restart, size_t samples) {
    std::vector<int16_t> out(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(std::min(samples, whole.size())));
    while (out.size() < samples) {
        const size_t n = std::min(samples - out.size(), whole.size() - restart);
        out.insert(out.end(), whole.begin() + static_cast<std::ptrdiff_t>(restart),
                   whole.begin() + static_cast<std::ptrdiff_t>(restart + n));
    }
    return out;
}

// A one-frame IMA ADPCM sound: a 4-byte block header and nothing else, in a format of
// `spb` samples a block (60 bytes with its "fact").
Bytes OneFrameIma(uint16_t spb) {
    return kestwave::Writer()
        .Add("fmt ", kestwave::FmtIma(1, 22050, spb))
        .Add("fact", kestwave::Fact(1))
        .Add("data", Bytes{0x34, 0x12, 0, 0})
        .Build();
}

TEST(LoopCost, ALoopCostsAboutWhatItPlaysWhateverItsBlockAndLength) {
    const std::vector<int16_t> tiny = kestwave::Sine(100, 2, 22050, 330.0, 9000.0);
    const Bytes tinyOgg = kestwave::VorbisEncode(tiny, 2, 22050, 0.2f);
    ASSERT_FALSE(tinyOgg.empty());
    struct Case {
        const char* name;
        Bytes file;
        HRESULT opened;
        uint32_t loopStart;
        size_t restartSample;  // where each pass starts again (a block start; Vorbis: 0)
        size_t playSamples;    // interleaved
    } cases[] = {
        {"one frame in a block of 49,993 samples", OneFrameIma(49993), 1, 0, 0, 220500},
        {"five stereo frames in a block of 20,001", ImaFile(5, 2, 20001, 5), 1, 0, 0, 441000},
        {"a loop inside the last block of 1,017", ImaFile(3000, 1, 1017, 3000), 1, 2500, 2034, 220500},
        {"a stereo loop longer than what is kept", ImaFile(300000, 2, 1017, 300000), 1, 1000, 0, 3000000},
        {"a Vorbis stream of 100 frames", kestwave::VorbisWave(tinyOgg, 2, 22050, 100), 1, 4000, 0, 4410000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int16_t> whole = Once(c.file, c.opened);
        ASSERT_FALSE(whole.empty());
        ref_ptr<KestPcmDecorder> d = OpenDecoder(c.file, c.opened);
        d->SetLoop(true, c.loopStart);
        // Output: two passes decoded in full and a chunk of look-ahead at most, beside what is
        // played. Source: a pass of a small loop must not take more than it plays, setting up a
        // Vorbis stream (its headers) or reading a whole block at every wrap.
        const uint64_t played16 = c.playSamples * 2;
        const kp::AcmWork budget{played16 + 4 * uint64_t{d->GetSourceChunk()},
                                 2 * played16 + 4 * uint64_t{d->GetOutputChunk()}};
        const kp::AcmWork before = kp::AcmWorkDone();
        auto within = [&] {
            const kp::AcmWork now = kp::AcmWorkDone();
            return now.sourceBytes - before.sourceBytes <= budget.sourceBytes &&
                   now.outputBytes - before.outputBytes <= budget.outputBytes;
        };
        std::vector<int16_t> played;
        std::vector<int16_t> piece(2205);  // a refill of 50 ms of 22050 Hz stereo
        while (played.size() < c.playSamples && within()) {
            const int32_t got = d->Decode(piece.data(), static_cast<int32_t>(piece.size() * 2));
            ASSERT_EQ(got, static_cast<int32_t>(piece.size() * 2));
            played.insert(played.end(), piece.begin(), piece.end());
        }
        const kp::AcmWork after = kp::AcmWorkDone();
        EXPECT_LE(after.sourceBytes - before.sourceBytes, budget.sourceBytes);
        EXPECT_LE(after.outputBytes - before.outputBytes, budget.outputBytes);
        if (played.size() < c.playSamples) continue;  // stopped at the budget
        EXPECT_TRUE(played == Looped(whole, c.restartSample, played.size()));
    }
}

// A kept loop serves only the loop it was decoded for: a seek plays from its block and comes
// back to the same loop, a new loop point takes effect at the end of the pass under way.
TEST(LoopCost, SeeksAndNewLoopPointsPlayAsIfEveryPassWereDecoded) {
    const Bytes file = ImaFile(3000, 1, 1017, 3000);
    const std::vector<int16_t> whole = Once(file, 1);
    ASSERT_EQ(whole.size(), 3000u);
    size_t at = 0, restart = 2034;  // the model: a position in the sound and the loop's start
    auto expect = [&](size_t n) {
        std::vector<int16_t> out;
        while (out.size() < n) {
            if (at == whole.size()) at = restart;
            out.push_back(whole[at++]);
        }
        return out;
    };
    ref_ptr<KestPcmDecorder> d = OpenDecoder(file, 1);
    d->SetLoop(true, 2500);
    struct Step {
        const char* name;
        int64_t seek;       // -1: none
        int64_t loopStart;  // -1: unchanged
        size_t samples;
    } steps[] = {
        {"the sound, then its loop kept and given again", -1, -1, 9000},
        {"a seek into block 1", 1100, -1, 4000},
        {"a new loop point in block 0", -1, 10, 5000},
        {"a seek back into the last block", 2990, -1, 7000},
        {"the loop point back in block 2", -1, 2100, 6000},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        if (s.seek >= 0) {
            d->Seek(static_cast<uint32_t>(s.seek));
            at = static_cast<size_t>(s.seek) / 1017 * 1017;
        }
        if (s.loopStart >= 0) {
            d->SetLoop(true, static_cast<uint32_t>(s.loopStart));
            restart = static_cast<size_t>(s.loopStart) / 1017 * 1017;
        }
        std::vector<int16_t> got(s.samples);
        ASSERT_EQ(d->Decode(got.data(), static_cast<int32_t>(s.samples * 2)), static_cast<int32_t>(s.samples * 2));
        EXPECT_TRUE(got == expect(s.samples));
    }
}

}  // namespace
