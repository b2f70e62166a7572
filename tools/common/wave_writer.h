// Writers of WAVE files for fixtures, benchmarks and (later) the demo data: chunks in any
// order with their pad bytes, the usual chunk bodies ("fmt ", "fact", "cue ", "LIST"/"adtl"
// with "labl"), sizes that lie on purpose (damaged variants), a standard IMA ADPCM encoder
// and Ogg Vorbis through libvorbisenc.
//
//   kestwave::Writer w;
//   w.Add("fmt ", kestwave::FmtPcm(2, 44100, 16));
//   w.Add("data", pcmBytes);
//   w.Add("cue ", kestwave::Cue({{1, 44100}}));
//   w.Add("LIST", kestwave::AdtlLabels({{1, "loop"}}));
//   std::vector<uint8_t> file = w.Build();
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kestwave {

using Bytes = std::vector<uint8_t>;

class Writer {
public:
    // A chunk: identifier (4 characters), body, and the size written in its header when it
    // should lie (the body is written whole either way, then a pad byte when odd).
    Writer& Add(const std::string& id, const Bytes& body, std::optional<uint32_t> declaredSize = std::nullopt);
    // Bytes placed as they are after the chunks so far (no header, no pad).
    Writer& AddRaw(const Bytes& bytes);
    // Labels (text, sample position) as the engine reads them: a "cue " chunk with point i + 1
    // at the i-th position, then a "LIST"/"adtl" chunk with its "labl" texts; nothing for none.
    Writer& AddLabels(const std::vector<std::pair<std::string, uint32_t>>& labels);
    // The file: "RIFF", the size (the true one unless given), "WAVE", the chunks.
    Bytes Build(std::optional<uint32_t> riffSize = std::nullopt) const;

private:
    Bytes body_;
};

// "fmt " bodies. PCM: 16 bytes. IMA ADPCM: 20 bytes (extra size 2, samples per block).
// Vorbis: 18 bytes, block align 1, the given tag and average bytes per second.
Bytes FmtPcm(uint16_t channels, uint32_t rate, uint16_t bits);
Bytes FmtIma(uint16_t channels, uint32_t rate, uint16_t samplesPerBlock);
Bytes FmtVorbis(uint16_t tag, uint16_t channels, uint32_t rate, uint32_t avgBytesPerSecond);
// The IMA ADPCM block align for samples per block and channels.
uint16_t ImaBlockAlign(uint16_t channels, uint16_t samplesPerBlock);

Bytes Fact(uint32_t frames);
// "cue " body: the count, then 24-byte points (identifier, position, "data", 0, 0, position).
Bytes Cue(const std::vector<std::pair<uint32_t, uint32_t>>& points);
// "LIST" body of type "adtl" with one "labl" sub-chunk per (cue identifier, text), each
// text NUL-terminated and padded.
Bytes AdtlLabels(const std::vector<std::pair<uint32_t, std::string>>& labels);

// 16-bit little-endian bytes of samples.
Bytes Pcm16(const std::vector<int16_t>& samples);
// A whole 16-bit PCM WAVE file: "fmt ", "data" (at byte 44), then the labels (AddLabels).
Bytes PcmWave16(const std::vector<int16_t>& samples, uint16_t channels, uint32_t rate,
                const std::vector<std::pair<std::string, uint32_t>>& labels = {});

// Standard IMA ADPCM (4-byte header per channel, low nibble first, stereo in 8-sample
// groups per channel). frames × channels interleaved samples; the last block is padded
// with its last sample. The result is whole blocks.
Bytes ImaEncode(const std::vector<int16_t>& samples, uint16_t channels, uint16_t samplesPerBlock);

// A complete Ogg Vorbis stream of interleaved samples at a quality (-0.1 to 1.0); empty when
// the encoder refuses the parameters.
Bytes VorbisEncode(const std::vector<int16_t>& samples, uint16_t channels, uint32_t rate, float quality);
// A WAVE file carrying an Ogg Vorbis stream (tag 0x6771 unless given), with the true average
// bytes per second for the given frame count.
Bytes VorbisWave(const Bytes& ogg, uint16_t channels, uint32_t rate, uint64_t frames, uint16_t tag = 0x6771);

// Test signals: a sine of `hz` at `amplitude`, frames × channels interleaved (every channel
// the same wave, the right one a quarter period later).
std::vector<int16_t> Sine(uint32_t frames, uint16_t channels, uint32_t rate, double hz, double amplitude);

}  // namespace kestwave
