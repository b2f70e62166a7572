// The codec family under the decoder: IMA ADPCM blocks decoded by hand, Ogg Vorbis through
// the local driver (exact frame counts, restarts), the ring buffer, and the fault switches
// of the codec calls.
#include <gtest/gtest.h>

#include <cstring>

#include "audio/pcm_decorder.h"
#include "platform/acm.h"
#include "tests/audio/wave_fixture.h"

namespace {
using namespace audio_test;
using kestwave::Bytes;

// Reads until a call delivers less than the 16384 bytes asked for; that short read marks the end.
// A stream that ends exactly on a buffer boundary takes one more call, which returns 0. A looping
// decoder that keeps filling the buffer would never leave this loop, so callers use it on sounds
// that are not looping. The result is in frames, while out receives interleaved samples.
size_t DecodeFrames(KestPcmDecorder& d, uint32_t channels, std::vector<int16_t>* out = nullptr) {
    std::vector<int16_t> buf(8192);
    size_t samples = 0;
    for (;;) {
        const int32_t got = d.Decode(buf.data(), 16384);
        if (out) out->insert(out->end(), buf.begin(), buf.begin() + got / 2);
        samples += static_cast<size_t>(got) / 2;
        if (got < 16384) return samples / channels;
    }
}

TEST(ImaAdpcm, BlocksDecodeAsComputedByHand) {
    // Step table: index 0 -> 7, 8 -> 16, 16 -> 34, 24 -> 73, 32 -> 157, 40 -> 337, 48 -> 724,
    // 56 -> 1552, 87 -> 29794, 88 -> 32767. Code 7 adds step/8 + step/4 + step/2 + step and
    // moves the index up 8; code 0 adds step/8 and moves it down 1; bit 8 subtracts.
    struct Case {
        const char* name;
        uint16_t channels;
        // Each channel starts with a 4-byte header: the first sample as a little-endian 16-bit
        // value, the step index, and a spare byte. 0xF8, 0x7F is 32760. In the first case step 7
        // adds 0 + 1 + 3 + 7 = 11 and moves the index to 8; step 16 then adds 2 + 4 + 8 + 16 = 30,
        // giving 41.
        Bytes block;
        std::vector<int16_t> expected;
    } cases[] = {
        {"code 7 from 0 climbs the table", 1, {0, 0, 0, 0, 0x77, 0x77, 0x77, 0x77},
         {0, 11, 41, 104, 240, 533, 1164, 2521, 5431}},
        {"low nibble first", 1, {0, 0, 0, 0, 0x70, 0, 0, 0}, {0, 0, 11, 13, 14, 15, 16, 17, 18}},
        {"predictor clamps at 32767, index at 88", 1, {0xF8, 0x7F, 88, 0, 0xF7, 0x00, 0, 0},
         {32760, 32767, -28669, -24574, -20850, -17465, -14388, -11590, -9047}},
        {"a header index past 88 is clamped", 1, {0xF8, 0x7F, 200, 0, 0xF7, 0x00, 0, 0},
         {32760, 32767, -28669, -24574, -20850, -17465, -14388, -11590, -9047}},
        {"stereo: 8-sample groups per channel", 2,
         {0, 0, 0, 0, 100, 0, 0, 0, 0x77, 0x77, 0x77, 0x77, 0xFF, 0xFF, 0xFF, 0xFF},
         {0, 100, 11, 89, 41, 59, 104, -4, 240, -140, 533, -433, 1164, -1064, 2521, -2421, 5431, -5331}},
    };
    for (const Case& c : cases) {
        std::vector<int16_t> out(c.expected.size());
        // Nine frames a block: one from the header and eight from the 4 code bytes each channel
        // has, two codes a byte.
        kp::DecodeImaAdpcmBlocks(c.block.data(), 1, static_cast<uint32_t>(c.block.size()), c.channels, 9, out.data());
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

TEST(ImaAdpcm, EncoderAndDecoderFollowASine) {
    std::vector<int16_t> source;
    const Bytes file = ImaFile(3000, 2, 505, 3000, &source);
    ref_ptr<KestPcmDecorder> d = OpenDecoder(file, 1);
    std::vector<int16_t> out;
    ASSERT_EQ(DecodeFrames(*d, 2, &out), 3000u);
    // The step adapts from index 0 during the first frames; after that the codes follow.
    int32_t worst = 0;
    // The samples are interleaved, so starting at 64 skips the first 32 stereo frames. The codec
    // is lossy, hence a bound on the error and not equality.
    for (size_t i = 64; i < out.size(); ++i) worst = std::max(worst, std::abs(out[i] - source[i]));
    EXPECT_LT(worst, 1200);
}

struct VorbisFixture {
    std::vector<int16_t> samples;
    Bytes ogg;
};
const VorbisFixture& Vorbis() {
    // Encoded on the first call and kept for the whole process, so the tests that need a Vorbis
    // stream share one encoding.
    static const VorbisFixture f = [] {
        VorbisFixture v;
        v.samples = kestwave::Sine(30011, 2, 22050, 330.0, 9000.0);
        v.ogg = kestwave::VorbisEncode(v.samples, 2, 22050, 0.2f);
        return v;
    }();
    return f;
}

TEST(VorbisCodec, DecodesExactlyTheEncodedFramesAndRestartsWhenLooping) {
    const VorbisFixture& v = Vorbis();
    ASSERT_FALSE(v.ogg.empty());
    for (uint16_t tag : {0x674F, 0x6750, 0x6751, 0x676F, 0x6770, 0x6771}) {
        ref_ptr<KestPcmDecorder> d = OpenDecoder(kestwave::VorbisWave(v.ogg, 2, 22050, 30011, tag), 1);
        EXPECT_EQ(d->GetFormat()->nChannels, 2) << tag;
        EXPECT_EQ(d->GetFormat()->nSamplesPerSec, 22050u) << tag;
        std::vector<int16_t> out;
        EXPECT_EQ(DecodeFrames(*d, 2, &out), 30011u) << tag;
        // Whole milliseconds, rounded down: 30011000 / 22050 gives 1361.
        EXPECT_EQ(d->GetLength(), 30011u * 1000 / 22050) << tag;
        int32_t worst = 0;
        // Compares frames 1000 to 19999 only, leaving out the start and the tail of the stream.
        for (size_t i = 2000; i < out.size() && i < 40000; ++i) worst = std::max(worst, std::abs(out[i] - v.samples[i]));
        EXPECT_LT(worst, 3000) << tag;
    }
    // Looping restarts at the beginning whatever the "loop" label says; Seek does the same.
    kestwave::Writer w;
    // Average bytes a second: the stream's size divided by its duration. The ull suffix makes the
    // product 64 bits wide before the division.
    const uint32_t avg = static_cast<uint32_t>(v.ogg.size() * 22050ull / 30011);
    w.Add("fmt ", kestwave::FmtVorbis(0x6771, 2, 22050, avg)).Add("cue ", kestwave::Cue({{1, 20000}}));
    w.Add("LIST", kestwave::AdtlLabels({{1, "loop"}})).Add("data", v.ogg);
    ref_ptr<KestPcmDecorder> d = OpenDecoder(w.Build(), 1);
    // One whole pass of 30011 frames plus 1000 more, so the buffer can only be filled if the
    // decoder wraps.
    std::vector<int16_t> first(2000), more((30011 + 1000) * 2);
    ASSERT_EQ(d->Decode(first.data(), 4000), 4000);
    // After this seek the next read must match the opening frames, not those at 12345.
    d->Seek(12345);
    d->SetLoopFromLabel(true);
    ASSERT_EQ(d->Decode(more.data(), static_cast<int32_t>(more.size() * 2)), static_cast<int32_t>(more.size() * 2));
    EXPECT_TRUE(std::equal(first.begin(), first.end(), more.begin()));
    // The frames after the first pass are again those from the start, not those from the label at
    // 20000.
    EXPECT_TRUE(std::equal(first.begin(), first.end(), more.begin() + 30011 * 2));
}

TEST(VorbisCodec, DataThatIsNotOggOrDisagreesWithFmtDecodesNothing) {
    const VorbisFixture& v = Vorbis();
    struct Case {
        const char* name;
        Bytes file;
    } cases[] = {
        {"not Ogg", kestwave::VorbisWave(Bytes(100000, 0x5A), 2, 22050, 30011)},
        {"channels disagree", kestwave::VorbisWave(v.ogg, 1, 22050, 30011)},
        {"rate disagrees", kestwave::VorbisWave(v.ogg, 2, 44100, 30011)},
        // An empty data chunk: the Ogg reader finds nothing queued and copies nothing (never
        // from the empty queue's null buffer).
        {"no data", kestwave::Writer().Add("fmt ", kestwave::FmtVorbis(0x6771, 2, 22050, 16300)).Add("data", Bytes()).Build()},
    };
    for (const Case& c : cases) {
        // Opening succeeds in each of these cases; the mismatch shows only when Decode returns 0.
        ref_ptr<KestPcmDecorder> d = OpenDecoder(c.file, 1);
        std::vector<uint8_t> buf(50000);
        EXPECT_EQ(d->Decode(buf.data(), 50000), 0) << c.name;
    }
    // An average rate of 0 cannot size the chunks; one of 1 byte a second must not make the
    // decoder allocate without bound.
    OpenDecoder(kestwave::VorbisWave(v.ogg, 2, 22050, 0), E_FAIL);
    // By the average computed above (bytes × rate ÷ frames), this frame count cancels out to 1
    // byte a second.
    ref_ptr<KestPcmDecorder> thin = OpenDecoder(kestwave::VorbisWave(v.ogg, 2, 22050, v.ogg.size() * 22050), 1);
    EXPECT_EQ(thin->GetSourceChunk(), 4096u);
    // At that rate 4096 source bytes would stand for 4096 seconds, or about 361 MB of 16-bit
    // stereo output, so the chunk has to be capped. The full frame count below shows that the cap
    // loses no sound.
    EXPECT_LE(thin->GetOutputChunk(), 4u << 20);
    EXPECT_EQ(DecodeFrames(*thin, 2), 30011u);
}

class CodecFaults : public ::testing::Test {
protected:
    // The faults are global to the codec calls, so they are reset here or they would carry over
    // into later tests.
    void TearDown() override { kp::SetAcmFaults({}); }
};

TEST_F(CodecFaults, TheLocalDriverFallsBackToTheSystemCodecs) {
    const Bytes ima = ImaFile(3000, 1, 1017, 3000);
    const Bytes vorbis = kestwave::VorbisWave(Vorbis().ogg, 2, 22050, 30011);
    struct Case {
        const char* name;
        // After the flag come driver masks for suggest, open and size, then the conversion count.
        // The table shows which driver serves what: IMA survives the loss of the local driver but
        // not of the system one, and Vorbis the reverse.
        kp::AcmFaults faults;
        HRESULT ima, vorbis;
    } cases[] = {
        {"no faults", {}, 1, 1},
        {"local suggest fails", {false, kp::kAcmLocal, 0, 0, 0}, 1, E_FAIL},
        {"local open fails", {false, 0, kp::kAcmLocal, 0, 0}, 1, E_FAIL},
        {"both open fail", {false, 0, kp::kAcmLocal | kp::kAcmSystem, 0, 0}, E_FAIL, E_FAIL},
        {"system suggest fails", {false, kp::kAcmSystem, 0, 0, 0}, E_FAIL, 1},
        {"size fails", {false, 0, 0, kp::kAcmLocal | kp::kAcmSystem, 0}, E_FAIL, E_FAIL},
    };
    for (const Case& c : cases) {
        // Set before Open, because suggesting, opening and sizing a codec all happen inside it.
        kp::SetAcmFaults(c.faults);
        ref_ptr<KestPcmDecorder> a(new KestPcmDecorder()), b(new KestPcmDecorder());
        EXPECT_EQ(a->Open(StreamOf(ima).get()), c.ima) << c.name;
        EXPECT_EQ(b->Open(StreamOf(vorbis).get()), c.vorbis) << c.name;
    }
}

TEST_F(CodecFaults, WithoutTheLocalDriverImaStillConverts) {
    // The holder is made once per process: the switch must be on before the first decoder.
    kp::AcmFaults f;
    f.noLocalDriver = true;
    kp::SetAcmFaults(f);
    OpenDecoder(ImaFile(3000, 1, 1017, 3000), 1);
    // Vorbis has no system codec to fall back on, so without the local driver it cannot open.
    OpenDecoder(kestwave::VorbisWave(Vorbis().ogg, 2, 22050, 30011), E_FAIL);
}

TEST_F(CodecFaults, AFailedConversionEndsDecodeWithZero) {
    ref_ptr<KestPcmDecorder> d = OpenDecoder(ImaFile(200000, 1, 1017, 200000), 1);
    kp::AcmFaults f;
    f.convertFailsAt = 3;
    kp::SetAcmFaults(f);
    // 99666 bytes are 49 blocks of 1017 mono 16-bit samples, so each read takes one conversion and
    // the third read meets the fault. The sound's 200000 frames outlast three reads of 49833, so
    // the 0 is not the end of the data.
    std::vector<uint8_t> buf(99666);
    EXPECT_EQ(d->Decode(buf.data(), 99666), 99666);
    EXPECT_EQ(d->Decode(buf.data(), 99666), 99666);
    EXPECT_EQ(d->Decode(buf.data(), 99666), 0);
}

TEST(RingBuffer, WrapsInTwoPiecesAndWarnsWhenFull) {
    KestRingBuffer ring(8);
    const uint8_t in[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    uint8_t out[16] = {};
    EXPECT_EQ(ring.AddData(in, 6), 6);
    EXPECT_EQ(ring.GetData(out, 4), 4);
    EXPECT_EQ(ring.AddData(in + 6, 5), 5);  // written at 6, 7, then 0, 1, 2
    // Asking for more than is held returns what there is: the 2 bytes left from the first write
    // and the 5 new ones.
    EXPECT_EQ(ring.GetData(out, 16), 7);
    EXPECT_EQ(Bytes(out, out + 7), (Bytes{5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(ring.GetData(out, 4), 0);
    kp::headless::ClearMessageBoxes();
    // A write that fits only in part stores the first 8 bytes and shows no warning; the warning
    // comes when nothing fits at all.
    EXPECT_EQ(ring.AddData(in, 11), 8);
    EXPECT_EQ(WarningsShown("KestRingBuffer::AddData :Buffer Overflow"), 0u);
    EXPECT_EQ(ring.AddData(in, 1), 0);
    EXPECT_EQ(WarningsShown("KestRingBuffer::AddData :Buffer Overflow"), 1u);
    ring.Clear();
    EXPECT_EQ(ring.GetFill(), 0);
}

TEST(RingBuffer, WritesInPlaceOnlyWhenEmptyAndStartsAtTheFront) {
    KestRingBuffer ring(8);
    const uint8_t in[] = {1, 2, 3, 4, 5};
    uint8_t out[8] = {};
    ring.AddData(in, 5);
    EXPECT_EQ(ring.BeginWrite(1), nullptr);  // holding data
    ring.GetData(out, 5);                     // read position now 5
    EXPECT_EQ(ring.BeginWrite(9), nullptr);  // more than the capacity
    // With the read position at 5, only 3 bytes remain before the end of the storage. Eight bytes
    // in one piece are possible because an empty ring starts again at the front.
    uint8_t* at = ring.BeginWrite(8);
    ASSERT_NE(at, nullptr);
    for (int i = 0; i < 6; ++i) at[i] = static_cast<uint8_t>(20 + i);
    // Fewer bytes may be committed than were reserved, and only the committed ones count as fill.
    ring.CommitWrite(6);
    EXPECT_EQ(ring.GetFill(), 6);
    EXPECT_EQ(ring.GetData(out, 8), 6);
    EXPECT_EQ(Bytes(out, out + 6), (Bytes{20, 21, 22, 23, 24, 25}));
    ASSERT_NE(ring.BeginWrite(8), nullptr);
    ring.CommitWrite(100);  // held to the capacity
    EXPECT_EQ(ring.GetFill(), 8);
}

}  // namespace
