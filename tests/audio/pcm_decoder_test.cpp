// The PCM decoder: pass-through with loops and seeks, IMA ADPCM through the system codec
// (block decoding, the end at the "fact" count, loops at block starts), Ogg Vorbis through
// the local driver, sizes, and the failures of the codec calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "audio/pcm_decorder.h"
#include "core/report.h"
#include "data/le_bytes.h"
#include "platform/acm.h"
#include "platform/path.h"
#include "support/support.h"
#include "tests/audio/wave_fixture.h"

namespace {
using namespace audio_test;
using kestwave::Bytes;

// Decodes until a call gives less than asked; all 16-bit samples.
std::vector<int16_t> DecodeAll(KestPcmDecorder& d, int32_t piece = 10000) {
    std::vector<int16_t> out;
    std::vector<uint8_t> buf(static_cast<size_t>(piece));
    for (;;) {
        const int32_t got = d.Decode(buf.data(), piece);
        const size_t at = out.size();
        out.resize(at + static_cast<size_t>(got) / 2);
        std::memcpy(out.data() + at, buf.data(), static_cast<size_t>(got) / 2 * 2);
        if (got < piece) return out;
    }
}

std::vector<int16_t> DecodeSamples(KestPcmDecorder& d, size_t samples) {
    std::vector<int16_t> out(samples);
    EXPECT_EQ(d.Decode(out.data(), static_cast<int32_t>(samples * 2)), static_cast<int32_t>(samples * 2));
    return out;
}

// What the system codec makes of IMA ADPCM data: whole blocks through the block decoder.
std::vector<int16_t> ImaReference(const Bytes& file, uint16_t channels, uint16_t spb) {
    const uint16_t align = kestwave::ImaBlockAlign(channels, spb);
    // The data chunk is last in ImaFile, its size at 8 bytes before its contents.
    const size_t dataSize = (file.size() - 44) / align * align;
    const uint8_t* data = file.data() + file.size() - dataSize;
    std::vector<int16_t> out(dataSize / align * spb * channels);
    kp::DecodeImaAdpcmBlocks(data, static_cast<uint32_t>(dataSize / align), align, channels, spb, out.data());
    return out;
}

TEST(PcmDecoder, PassThroughLoopsFromTheLoopLabelOrTheStart) {
    const std::vector<int16_t> samples = Ramp(3000, 2);  // 16-bit stereo: 4 bytes a frame
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, uint32_t>> labels;
        size_t restartSample;
    } cases[] = {
        {"loop label at 1000: byte 4000", {{"loop", 1000}}, 2000},
        {"no label: the first sample", {}, 0},
    };
    for (const Case& c : cases) {
        ref_ptr<KestPcmDecorder> d = OpenDecoder(PcmWithLabels(samples, 2, c.labels), 0);
        d->SetLoopFromLabel(true);
        const std::vector<int16_t> out = DecodeSamples(*d, samples.size() + 8);
        EXPECT_TRUE(std::equal(samples.begin(), samples.end(), out.begin())) << c.name;
        for (size_t i = 0; i < 8; ++i) EXPECT_EQ(out[samples.size() + i], samples[c.restartSample + i]) << c.name;
    }
}

TEST(PcmDecoder, WithoutLoopTheLastCallGivesWhatIsLeftThenNothing) {
    ref_ptr<KestPcmDecorder> d = OpenDecoder(kestwave::PcmWave16(Ramp(100, 1), 1, 44100), 0);
    uint8_t buf[1000];
    EXPECT_EQ(d->Decode(buf, 150), 150);
    EXPECT_EQ(d->Decode(buf, 1000), 50);
    EXPECT_EQ(d->Decode(buf, 1000), 0);
    // Seek to a frame: bits × channels × frame ÷ 8, whole blocks.
    d->Seek(60);
    EXPECT_EQ(d->Decode(buf, 1000), 80);
    EXPECT_EQ(buf[0], 60);
}

TEST(PcmDecoder, NoCallLoopsForEverOnEmptyData) {
    const Bytes emptyPcm = kestwave::PcmWave16({}, 1, 44100);
    kestwave::Writer ima;
    ima.Add("fmt ", kestwave::FmtIma(1, 22050, 1017)).Add("fact", kestwave::Fact(0)).Add("data", {});
    struct Case {
        const char* name;
        Bytes file;
        HRESULT open;
    } cases[] = {{"PCM", emptyPcm, 0}, {"IMA ADPCM", ima.Build(), 1}};
    for (const Case& c : cases) {
        ref_ptr<KestPcmDecorder> d = OpenDecoder(c.file, c.open);
        d->SetLoop(true, 0);
        uint8_t buf[64];
        EXPECT_EQ(d->Decode(buf, 64), 0) << c.name;
    }
    // A loop point past the end wraps to nothing: the call ends with what it has.
    ref_ptr<KestPcmDecorder> d = OpenDecoder(kestwave::PcmWave16(Ramp(10, 1), 1, 44100), 0);
    d->SetLoop(true, 500);
    uint8_t buf[64];
    EXPECT_EQ(d->Decode(buf, 64), 20);
}

TEST(PcmDecoder, LengthAndBufferBytes) {
    ref_ptr<KestPcmDecorder> d = OpenDecoder(kestwave::PcmWave16(std::vector<int16_t>(441000 * 2), 2, 44100), 0);
    EXPECT_EQ(d->GetLength(), 10000u);
    EXPECT_EQ(d->GetBufferBytes(4), 705600u);
    kestwave::Writer zero;
    Bytes fmt = kestwave::FmtPcm(2, 44100, 16);
    std::fill(fmt.begin() + 8, fmt.begin() + 12, 0);  // average bytes per second 0
    ref_ptr<KestPcmDecorder> z = OpenDecoder(zero.Add("fmt ", fmt).Add("data", Bytes(400, 0)).Build(), 0);
    EXPECT_EQ(z->GetLength(), 0u);
    ref_ptr<KestPcmDecorder> closed(new KestPcmDecorder());
    EXPECT_EQ(closed->GetLength(), 0u);
}

TEST(PcmDecoder, ImaChunkSizesFollowTheBlocks) {
    // Mono at 1017 samples a block (512-byte blocks): 100000 output bytes need 49 blocks.
    ref_ptr<KestPcmDecorder> d = OpenDecoder(ImaFile(5000, 1, 1017, 5000), 1);
    EXPECT_EQ(d->GetSourceChunk(), 25088u);
    EXPECT_EQ(d->GetOutputChunk(), 99666u);
    EXPECT_EQ(d->GetFormat()->wBitsPerSample, 16);
    EXPECT_EQ(d->GetFormat()->nSamplesPerSec, 22050u);
    // Four seconds of 22050 Hz mono output, rounded to whole blocks through the codec.
    EXPECT_EQ(d->GetBufferBytes(4), 176400u / 2034u * 2034u);
}

TEST(PcmDecoder, ImaOutputEndsAtTheFactCountOrTheEndOfTheData) {
    struct Case {
        const char* name;
        uint32_t frames;  // encoded (whole blocks of 1017 follow)
        int64_t fact;     // -1: no "fact"
        size_t expected;
    } cases[] = {
        {"fact 4000 in four blocks", 4000, 4000, 4000},
        {"fact a multiple of the block", 2034, 2034, 2034},
        {"no fact: all the data", 4000, -1, 4 * 1017},
        {"fact past the data", 3000, 10000, 3 * 1017},
        {"fact inside the first chunk of many", 60000, 1500, 1500},
        {"fact past one chunk", 60000, 51000, 51000},
    };
    for (const Case& c : cases) {
        std::vector<int16_t> source;
        const Bytes file = ImaFile(c.frames, 1, 1017, c.fact, &source);
        ref_ptr<KestPcmDecorder> d = OpenDecoder(file, 1);
        const std::vector<int16_t> out = DecodeAll(*d, 7000);
        EXPECT_EQ(out.size(), c.expected) << c.name;
        const std::vector<int16_t> reference = ImaReference(file, 1, 1017);
        EXPECT_TRUE(std::equal(out.begin(), out.end(), reference.begin())) << c.name;
    }
}

TEST(PcmDecoder, ImaLoopsAndSeeksStartAtTheBlockHoldingTheSample) {
    const Bytes file = ImaFile(4000, 2, 1017, 4000);
    const std::vector<int16_t> reference = ImaReference(file, 2, 1017);
    ref_ptr<KestPcmDecorder> d = OpenDecoder(file, 1);
    d->SetLoop(true, 2500);  // restarts at block 2: sample 2034
    const std::vector<int16_t> out = DecodeSamples(*d, (4000 + 100) * 2);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 8000, reference.begin()));
    EXPECT_TRUE(std::equal(out.begin() + 8000, out.end(), reference.begin() + 2034 * 2));
    d->Seek(1017 + 5);
    const std::vector<int16_t> after = DecodeSamples(*d, 20);
    EXPECT_TRUE(std::equal(after.begin(), after.end(), reference.begin() + 1017 * 2));
}

// A refusal names the number that is out of its range, with its value.
TEST(PcmDecoder, RefusesWhatItCannotDecode) {
    auto ima = [](uint16_t channels, uint16_t spb, size_t at, uint16_t value) {
        Bytes fmt = kestwave::FmtIma(channels, 22050, spb);
        KestPutLe16(&fmt[at], value);
        return fmt;
    };
    Bytes short18 = kestwave::FmtIma(1, 22050, 1017);
    short18.resize(18);
    Bytes unknownTag = kestwave::FmtPcm(1, 22050, 16);
    unknownTag[0] = 0x55;
    auto file = [](const Bytes& fmt) { return kestwave::Writer().Add("fmt ", fmt).Add("data", Bytes(1024, 0)).Build(); };
    struct Case {
        const char* name;
        Bytes file;
        const char* reason;
    } cases[] = {
        {"IMA block align", file(ima(1, 1017, 12, 513)),
         "not a valid IMA ADPCM format: block align 513 (a block of 1 channel and 1017 samples is 512 bytes)"},
        {"IMA samples per block 0", file(ima(1, 1017, 18, 0)),
         "not a valid IMA ADPCM format: 0 samples per block (IMA ADPCM has 1 + a multiple of 8)"},
        {"IMA samples per block 1000", file(ima(1, 1017, 18, 1000)),
         "not a valid IMA ADPCM format: 1000 samples per block (IMA ADPCM has 1 + a multiple of 8)"},
        // A block's output must fit the chunk the decoder converts at a time.
        {"IMA blocks of 50,001 samples", file(kestwave::FmtIma(1, 22050, 50001)),
         "not a valid IMA ADPCM format: 50001 samples per block (a block of 1 channel holds at most 49993)"},
        {"IMA stereo blocks of 25,001 samples", file(kestwave::FmtIma(2, 22050, 25001)),
         "not a valid IMA ADPCM format: 25001 samples per block (a block of 2 channels holds at most 24993)"},
        {"IMA format under 20 bytes", file(short18),
         "not a valid IMA ADPCM format: its \"fmt \" chunk ends before the samples per block (IMA ADPCM's takes 20 bytes)"},
        {"IMA with 3 channels", file(ima(1, 1017, 2, 3)), "not a valid IMA ADPCM format: 3 channels (IMA ADPCM has 1 or 2)"},
        {"IMA of 8 bits", file(ima(1, 1017, 14, 8)), "not a valid IMA ADPCM format: 8 bits a sample (IMA ADPCM has 4)"},
        {"Vorbis without a rate", file(kestwave::FmtVorbis(0x6771, 2, 22050, 0)),
         "0 average bytes a second (a compressed stream's rate is 1 or more)"},
        {"no codec for the tag", file(unknownTag), "no codec converts format tag 85"},
        {"no fmt", kestwave::Writer().Add("data", Bytes(10, 0)).Build(), "no \"fmt \" chunk"},
        {"no data", kestwave::Writer().Add("fmt ", kestwave::FmtPcm(1, 22050, 16)).Build(), "no \"data\" chunk"},
        {"cut before data", kestwave::Writer().Add("fmt ", kestwave::FmtPcm(1, 22050, 16)).Build(9000),
         "the file ends at 36 bytes, before the 9008 its RIFF size 9000 declares"},
        {"not a WAVE file", Bytes(100, 'x'), "not a RIFF WAVE file"},
    };
    for (const Case& c : cases) {
        ref_ptr<KestPcmDecorder> d(new KestPcmDecorder());
        EXPECT_EQ(d->Open(StreamOf(c.file).get()), E_FAIL) << c.name;
        EXPECT_EQ(d->LastError(), c.reason) << c.name;
    }
    // A file cut inside its data still plays what is there.
    const Bytes whole = kestwave::PcmWave16(Ramp(100, 1), 1, 44100);
    ref_ptr<KestPcmDecorder> cut = OpenDecoder(Bytes(whole.begin(), whole.end() - 50), 0);
    EXPECT_EQ(DecodeAll(*cut).size(), 75u);
}

// The mixer's buffers take 1 to 8 channels at 100 to 200,000 Hz, of 8, 16, 24 or 32 bits in
// frames of one sample a channel, and a decoder's output keeps the file's channels and rate (and
// PCM its samples): any other format is refused at Open, with one line in the system log, instead
// of opening a sound that never plays.
TEST(PcmDecoder, RefusesAFormatTheMixerCannotPlayWithOneLogLine) {
    kest_test::TempDir dir;
    kp::SetGameDir(dir.str());
    auto pcm = [](uint16_t channels, uint32_t rate) {
        Bytes fmt = kestwave::FmtPcm(1, 44100, 16);
        KestPutLe16(&fmt[2], channels);
        KestPutLe32(&fmt[4], rate);
        KestPutLe16(&fmt[12], static_cast<uint16_t>(channels * 2));
        return kestwave::Writer().Add("fmt ", fmt).Add("data", Bytes(64, 0)).Build();
    };
    auto pcmBits = [](uint16_t channels, uint16_t bits, uint16_t align) {
        Bytes fmt = kestwave::FmtPcm(channels, 44100, 16);
        KestPutLe16(&fmt[12], align);
        KestPutLe16(&fmt[14], bits);
        return kestwave::Writer().Add("fmt ", fmt).Add("data", Bytes(48, 0)).Build();
    };
    Bytes imaNoChannels = kestwave::FmtIma(1, 22050, 1017);
    imaNoChannels[2] = 0;
    const Bytes vorbisNine = kestwave::Writer()
                                 .Add("fmt ", kestwave::FmtVorbis(0x6771, 9, 22050, 16000))
                                 .Add("data", Bytes(64, 0))
                                 .Build();
    struct Case {
        const char* name;
        Bytes file;
        const char* logged;  // null: opens
    } cases[] = {
        {"0 channels", pcm(0, 44100), "the mixer cannot play 0 channels (a sound has 1 to 8)"},
        {"65,535 channels at 4,294,967,295 Hz", pcm(65535, 0xFFFFFFFFu),
         "the mixer cannot play 65535 channels (a sound has 1 to 8)"},
        {"9 channels", pcm(9, 44100), "the mixer cannot play 9 channels (a sound has 1 to 8)"},
        {"IMA ADPCM of 0 channels",
         kestwave::Writer().Add("fmt ", imaNoChannels).Add("data", Bytes(512, 0)).Build(),
         "the mixer cannot play 0 channels (a sound has 1 to 8)"},
        {"Vorbis of 9 channels", vorbisNine, "the mixer cannot play 9 channels (a sound has 1 to 8)"},
        {"rate 0", pcm(2, 0), "the mixer cannot play 0 samples a second (a sound has 100 to 200000)"},
        {"rate 99", pcm(2, 99), "the mixer cannot play 99 samples a second (a sound has 100 to 200000)"},
        {"rate 200,001", pcm(2, 200001),
         "the mixer cannot play 200001 samples a second (a sound has 100 to 200000)"},
        {"rate 4,294,967,295", pcm(1, 0xFFFFFFFFu),
         "the mixer cannot play 4294967295 samples a second (a sound has 100 to 200000)"},
        // PCM passes through: its samples are the buffer's.
        {"PCM of 12 bits", pcmBits(2, 12, 4), "the mixer cannot play PCM of 12 bits a sample (a sound has 8, 16, 24 or 32)"},
        {"PCM of 0 bits", pcmBits(2, 0, 0), "the mixer cannot play PCM of 0 bits a sample (a sound has 8, 16, 24 or 32)"},
        {"PCM block align 3", pcmBits(2, 16, 3),
         "the mixer cannot play block align 3 (a frame of 2 channels of 16 bits is 4 bytes)"},
        {"PCM of 24 bits", pcmBits(1, 24, 3), nullptr},
        {"1 channel at 100 Hz", pcm(1, 100), nullptr},
        {"8 channels at 200,000 Hz", pcm(8, 200000), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KestSystemLog().Close();
        std::filesystem::remove(dir / "log_system.txt");
        ref_ptr<KestPcmDecorder> d(new KestPcmDecorder());
        const HRESULT opened = d->Open(StreamOf(c.file).get());
        KestSystemLog().Close();
        // The decoder's own line; a box it shows is in the log too, as every box is.
        const std::string log = kest_test::ReadLogWithoutBoxes(dir / "log_system.txt");
        if (c.logged == nullptr) {
            EXPECT_EQ(opened, 0) << d->LastError();
            EXPECT_EQ(log, "");
            continue;
        }
        EXPECT_EQ(opened, E_FAIL);
        EXPECT_EQ(d->LastError(), c.logged);
        EXPECT_EQ(log, std::string("KestPcmDecorder: ") + c.logged + "\n");
    }
    kp::SetGameDir("");
}

TEST(PcmDecoder, OpenFileFailsForAMissingName) {
    ref_ptr<KestPcmDecorder> d(new KestPcmDecorder());
    EXPECT_EQ(d->OpenFile("sound/none.wav"), E_FAIL);
}

}  // namespace
