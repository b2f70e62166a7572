// kesttool sound info <file.wav>             format, sizes, length, decoder output and labels
// kesttool sound decode <in.wav> <out.wav>   the whole sound once, as 16-bit PCM WAVE
#include <cstdio>
#include <string>
#include <vector>

#include "audio/pcm_decorder.h"
#include "data/le_bytes.h"
#include "data/mem_stream.h"
#include "tools/common/wave_writer.h"
#include "tools/kesttool/command.h"

namespace {

// Opens the file's bytes in a decoder; the reason on failure.
bool OpenSound(const std::string& path, std::vector<uint8_t>& bytes, ref_ptr<KestPcmDecorder>& decoder,
               ref_ptr<KestMemStream>& stream, std::string& error) {
    if (!kesttool::ReadFile(path, bytes)) {
        error = "cannot read " + path;
        return false;
    }
    stream = new KestMemStream(bytes.data(), static_cast<uint32_t>(bytes.size()));
    decoder = new KestPcmDecorder();
    if (FAILED(decoder->Open(stream.get()))) {
        error = path + ": " + decoder->LastError();
        return false;
    }
    return true;
}

int Info(const std::string& path) {
    std::vector<uint8_t> bytes;
    ref_ptr<KestPcmDecorder> decoder;
    ref_ptr<KestMemStream> stream;
    std::string error;
    if (!OpenSound(path, bytes, decoder, stream, error)) return kesttool::Fail(error);
    const KestWavStream* w = decoder->GetWavStream();
    const uint8_t* f = w->GetFormatBlock();
    const uint16_t tag = KestGetLe16(f);
    std::printf("tag: 0x%04x\n", tag);
    std::printf("channels: %u\n", KestGetLe16(f + 2));
    std::printf("rate: %u\n", KestGetLe32(f + 4));
    std::printf("bits: %u\n", KestGetLe16(f + 14));
    std::printf("block align: %u\n", KestGetLe16(f + 12));
    std::printf("samples per block: %u\n", tag == 0x11 ? KestGetLe16(f + 18) : 0u);
    if (w->HasFact()) {
        std::printf("fact: %u\n", w->GetFactCount());
    } else {
        std::printf("fact: none\n");
    }
    std::printf("data size: %u\n", w->GetDataSize());
    std::printf("data offset: %u\n", w->GetDataOffset());
    std::printf("length ms: %u\n", decoder->GetLength());
    const kp::WAVEFORMATEX* out = decoder->GetFormat();
    std::printf("output: %u Hz, %u bits, %u channels\n", out->nSamplesPerSec, out->wBitsPerSample, out->nChannels);
    if (!w->LastError().empty()) std::printf("warning: %s\n", w->LastError().c_str());
    for (const auto& [text, position] : w->GetLabels()) std::printf("label: \"%s\" %d\n", text.c_str(), position);
    return 0;
}

int Decode(const std::string& in, const std::string& outPath) {
    std::vector<uint8_t> bytes;
    ref_ptr<KestPcmDecorder> decoder;
    ref_ptr<KestMemStream> stream;
    std::string error;
    if (!OpenSound(in, bytes, decoder, stream, error)) return kesttool::Fail(error);
    const kp::WAVEFORMATEX out = *decoder->GetFormat();
    const uint32_t bytesPerSample = out.wBitsPerSample / 8u;
    if (out.nChannels == 0 || bytesPerSample == 0 || bytesPerSample > 4) {
        return kesttool::Fail(in + ": the decoded format has no samples");
    }
    std::vector<int16_t> samples;
    std::vector<uint8_t> chunk(65536 - 65536 % (bytesPerSample * out.nChannels));
    for (;;) {
        const int32_t got = decoder->Decode(chunk.data(), static_cast<int32_t>(chunk.size()));
        if (got <= 0) break;
        for (int32_t i = 0; i + static_cast<int32_t>(bytesPerSample) <= got; i += static_cast<int32_t>(bytesPerSample)) {
            samples.push_back(kp::SampleAs16(chunk.data() + i, bytesPerSample));
        }
        if (got < static_cast<int32_t>(chunk.size())) break;
    }
    const kestwave::Bytes file = kestwave::PcmWave16(samples, out.nChannels, out.nSamplesPerSec);
    if (!kesttool::WriteFile(outPath, file.data(), file.size())) return kesttool::Fail("cannot write " + outPath);
    const uint64_t frames = samples.size() / out.nChannels;
    std::printf("frames: %llu\n", static_cast<unsigned long long>(frames));
    std::printf("ms: %llu\n", static_cast<unsigned long long>(out.nSamplesPerSec ? frames * 1000 / out.nSamplesPerSec : 0));
    return 0;
}

int RunSound(const kesttool::Args& a) {
    if (a.size() == 2 && a[0] == "info") return Info(a[1]);
    if (a.size() == 3 && a[0] == "decode") return Decode(a[1], a[2]);
    return kesttool::UsageError("sound");
}

}  // namespace

KESTTOOL_COMMAND("sound", "sound info <file.wav> | sound decode <in.wav> <out.wav>", RunSound);
