// Fuzz target for the WAVE reader and the PCM decoder with all three codecs. The first byte
// chooses how the rest is used: as a whole file, or as the data of a PCM, IMA ADPCM or Ogg
// Vorbis file whose format fields come from the next bytes. A file the reader accepts is
// written again by the tools' WAVE writer and must read back with the same data and labels;
// a file the decoder opens is decoded once through, then looping, and the codec's work must
// stay within a few times what was given (a loop shorter than a block, up to the largest
// blocks a chunk holds, 49,993 samples, is decoded once, not at every wrap).
//
// An input costs what its sound holds, so that the readers are searched as deeply as the other
// targets' (some 700 inputs a second where a fixed quarter of a megabyte of output from two
// decoders gave 60): the looping pass asks for three times the pass through, one decoder serves
// both passes, and the shaped formats that cost most (blocks of tens of thousands of samples, a
// Vorbis rate of a few bytes a second, which makes the decoder's chunks megabytes) are a
// quarter of their kind.
//   scripts/fuzz wave [seconds]
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "audio/pcm_decorder.h"
#include "audio/wav_stream.h"
#include "data/le_bytes.h"
#include "data/mem_stream.h"
#include "platform/acm.h"
#include "platform/headless.h"
#include "tools/common/wave_writer.h"

namespace {

using kestwave::Bytes;

Bytes Shaped(const uint8_t* data, size_t size) {
    if (size < 1) return {};
    const uint8_t mode = data[0] % 4;
    Bytes rest(data + 1, data + size);
    if (mode == 0 || rest.size() < 6) return rest;
    const uint16_t channels = static_cast<uint16_t>(1 + rest[0] % 8);
    const uint32_t rate = 100 + KestGetLe16(&rest[1]) * 3;
    Bytes body(rest.begin() + 6, rest.end());
    kestwave::Writer w;
    if (mode == 1) {
        const uint16_t bits = static_cast<uint16_t>(8 * (1 + rest[3] % 4));
        w.Add("fmt ", kestwave::FmtPcm(channels, rate, bits));
    } else if (mode == 2) {
        // Up to 8,191 groups of 8 samples: the high bits come from the first byte's bits 1-5 when
        // its bits 6 and 7 are set. Every pass decodes a whole block, so blocks of tens of
        // thousands of samples (in reach, and refused past what a chunk holds) are a quarter of
        // the inputs, not nearly all of them.
        const uint32_t high = (rest[0] & 0xC0u) == 0xC0u ? (rest[0] >> 1 & 0x1Fu) << 8 : 0u;
        const uint32_t groups = rest[3] | high;
        const uint16_t spb = static_cast<uint16_t>(1 + 8 * groups);
        w.Add("fmt ", kestwave::FmtIma(static_cast<uint16_t>(1 + rest[0] % 2), rate, spb));
        if (rest[4] & 1) w.Add("fact", kestwave::Fact(KestGetLe16(&rest[4]) * 7u));
    } else {
        // The rate a Vorbis stream gives sizes the decoder's chunks: mostly a stream's own (a
        // half to a thirty-first of its PCM), and with the two top bits any small number, which
        // makes the codec's chunk its largest (megabytes, costly to allocate under the sanitizer).
        const uint32_t v = KestGetLe16(&rest[4]);
        const uint32_t pcmRate = rate * channels * 2;
        w.Add("fmt ", kestwave::FmtVorbis(0x6771, channels, rate,
                                          (v & 0xC000u) == 0xC000u ? 1 + (v & 0x3FFFu) : pcmRate / (2 + v % 30)));
    }
    if (rest[5] & 1) {
        w.Add("cue ", kestwave::Cue({{1, KestGetLe16(&rest[4])}})).Add("LIST", kestwave::AdtlLabels({{1, "loop"}}));
    }
    w.Add("data", body);
    return w.Build();
}

ref_ptr<IKStream> StreamOf(const Bytes& b) {
    ref_ptr<KestMemStream> s(new KestMemStream());
    s->Write(b.data(), static_cast<uint32_t>(b.size()));
    s->Seek(0);
    return s;
}

void ReadAndRewrite(const Bytes& file) {
    ref_ptr<KestWavStream> w(new KestWavStream());
    w->Open(StreamOf(file).get());
    if (!w->IsPlayable()) return;
    Bytes data(w->GetDataSize());
    if (w->Read(data.data(), w->GetDataSize()) != w->GetDataSize()) __builtin_trap();
    kestwave::Writer again;
    again.Add("fmt ", Bytes(w->GetFormatBlock(), w->GetFormatBlock() + w->GetFormatSize()));
    if (w->HasFact()) again.Add("fact", kestwave::Fact(w->GetFactCount()));
    again.AddLabels({w->GetLabels().begin(), w->GetLabels().end()}).Add("data", data);
    const Bytes rebuilt = again.Build();
    ref_ptr<KestWavStream> back(new KestWavStream());
    if (back->Open(StreamOf(rebuilt).get()) != 1 || back->GetLabels() != w->GetLabels()) __builtin_trap();
    Bytes data2(back->GetDataSize());
    if (back->Read(data2.data(), back->GetDataSize()) != data.size() || data2 != data) __builtin_trap();
}

// The bytes one Decode call asks for: a loop of one frame still wraps a thousand times and more
// inside a call.
constexpr int32_t kCallBytes = 8192;
// The most one pass decodes: a longer sound is decoded this far.
constexpr uint64_t kMostPassBytes = uint64_t{1} << 18;

// One pass of the decoder, from where it stands, until the sound ends or `upTo` bytes were
// given, then a little after a seek; the bytes given before the seek. A looping pass asks for
// three times the sound: the pass itself, one that records a loop shorter than a block and one
// that replays it (a fixed quarter of a megabyte cost a loop of a frame some 60,000 wraps).
uint64_t Pass(KestPcmDecorder& d, bool loop, uint64_t upTo) {
    d.SetLoopFromLabel(loop);
    std::vector<uint8_t> buf(kCallBytes);
    const uint64_t before = kp::AcmWorkDone().outputBytes;
    uint64_t given = 0;
    while (given < upTo) {
        const int32_t got = d.Decode(buf.data(), kCallBytes);
        if (got < 0 || got > kCallBytes) __builtin_trap();
        given += static_cast<uint32_t>(got);
        if (got < kCallBytes) break;
    }
    const uint64_t pass = given;
    d.Seek(1000);
    const int32_t got = d.Decode(buf.data(), 4096);
    given += static_cast<uint32_t>(std::max(got, 0));
    // Each pass decoded in full (the first, the one whose loop is kept, the one after the
    // seek) wastes at most a chunk, and the ring holds at most two chunks not yet given.
    if (kp::AcmWorkDone().outputBytes - before > 2 * given + 6 * uint64_t{d.GetOutputChunk()}) __builtin_trap();
    return pass;
}

// The sound once through on the opened decoder, then from its start again, looping.
void Decode(const Bytes& file) {
    ref_ptr<KestPcmDecorder> d(new KestPcmDecorder());
    if (FAILED(d->Open(StreamOf(file).get()))) return;
    d->GetLength();
    d->GetBufferBytes(4);
    const uint64_t once = Pass(*d, false, kMostPassBytes);
    d->Seek(0);
    Pass(*d, true, std::min(kMostPassBytes, 3 * once + kCallBytes));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("KEST_PLATFORM", "headless", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Bytes file = Shaped(data, size);
    ReadAndRewrite(file);
    Decode(file);
    kp::headless::ClearMessageBoxes();
    return 0;
}
