// WAVE chunks and bodies for fixtures.
#include "tools/common/wave_writer.h"

#include <cmath>

#include "data/le_bytes.h"

namespace kestwave {

namespace {

// Builds WAVE files in memory, with every number stored low byte first. The Fmt, Fact, Cue and
// AdtlLabels functions return bare chunk bodies; Writer::Add puts an identifier and size before a
// body and collects the chunks in body_. Build then sets the RIFF header in front of a copy, so a
// Writer can be built more than once or extended afterwards. Chunks appear in the order they were
// added.
void Put16(Bytes& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(Bytes& out, uint32_t v) { KestAppendLe32(out, v); }
void PutId(Bytes& out, const std::string& id) {
    // Always writes four bytes: a shorter identifier is filled with spaces and a longer one is
    // cut, so the size field after it stays in place.
    for (size_t i = 0; i < 4; ++i) out.push_back(i < id.size() ? static_cast<uint8_t>(id[i]) : ' ');
}

}  // namespace

Writer& Writer::Add(const std::string& id, const Bytes& body, std::optional<uint32_t> declaredSize) {
    PutId(body_, id);
    Put32(body_, declaredSize ? *declaredSize : static_cast<uint32_t>(body.size()));
    body_.insert(body_.end(), body.begin(), body.end());
    // The pad byte is not counted in the size: a 5-byte body declares 5 but takes 6, which keeps
    // the next chunk on an even offset.
    if (body.size() & 1) body_.push_back(0);
    return *this;
}

Writer& Writer::AddRaw(const Bytes& bytes) {
    body_.insert(body_.end(), bytes.begin(), bytes.end());
    return *this;
}

Writer& Writer::AddLabels(const std::vector<std::pair<std::string, uint32_t>>& labels) {
    if (labels.empty()) return *this;
    std::vector<std::pair<uint32_t, uint32_t>> points;
    std::vector<std::pair<uint32_t, std::string>> texts;
    for (const auto& [text, position] : labels) {
        // Numbered from 1 in list order; the same number goes into both lists, as it is the only
        // link between a text and its position.
        const uint32_t id = static_cast<uint32_t>(points.size() + 1);
        points.emplace_back(id, position);
        texts.emplace_back(id, text);
    }
    return Add("cue ", Cue(points)).Add("LIST", AdtlLabels(texts));
}

Bytes Writer::Build(std::optional<uint32_t> riffSize) const {
    Bytes out;
    PutId(out, "RIFF");
    // The 4 counts the "WAVE" identifier; "RIFF" and the size field itself are left out. A 40-byte
    // body gives 44 in a file of 52 bytes.
    Put32(out, riffSize ? *riffSize : static_cast<uint32_t>(body_.size() + 4));
    PutId(out, "WAVE");
    out.insert(out.end(), body_.begin(), body_.end());
    return out;
}

Bytes FmtPcm(uint16_t channels, uint32_t rate, uint16_t bits) {
    Bytes b;
    // Bytes per frame: 2 channels of 16 bits give 4, and at 44100 Hz the byte rate below is
    // 176400.
    const uint16_t align = static_cast<uint16_t>(channels * bits / 8);
    Put16(b, 1);
    Put16(b, channels);
    Put32(b, rate);
    Put32(b, rate * align);
    Put16(b, align);
    Put16(b, bits);
    return b;
}

uint16_t ImaBlockAlign(uint16_t channels, uint16_t samplesPerBlock) {
    // Each channel has a 4-byte header holding its first sample, then half a byte for each further
    // one. 505 samples give 4 + 252 = 256 bytes in mono and 8 + 504 = 512 in stereo.
    return static_cast<uint16_t>(4 * channels + (samplesPerBlock - 1) * channels / 2);
}

Bytes FmtIma(uint16_t channels, uint32_t rate, uint16_t samplesPerBlock) {
    Bytes b;
    const uint16_t align = ImaBlockAlign(channels, samplesPerBlock);
    Put16(b, 0x11);
    Put16(b, channels);
    Put32(b, rate);
    // Mono at 22050 Hz with 256-byte blocks of 505 samples gives 11177, rounded down. The product
    // is widened to 64 bits so that a high rate cannot overflow it.
    Put32(b, static_cast<uint32_t>(uint64_t{rate} * align / samplesPerBlock));
    Put16(b, align);
    Put16(b, 4);
    // Counts the extra bytes after this field, here just the 16-bit samples per block.
    Put16(b, 2);
    Put16(b, samplesPerBlock);
    return b;
}

Bytes FmtVorbis(uint16_t tag, uint16_t channels, uint32_t rate, uint32_t avgBytesPerSecond) {
    Bytes b;
    Put16(b, tag);
    Put16(b, channels);
    Put32(b, rate);
    Put32(b, avgBytesPerSecond);
    Put16(b, 1);
    Put16(b, 16);
    Put16(b, 0);
    return b;
}

Bytes Fact(uint32_t frames) {
    Bytes b;
    Put32(b, frames);
    return b;
}

Bytes Cue(const std::vector<std::pair<uint32_t, uint32_t>>& points) {
    Bytes b;
    Put32(b, static_cast<uint32_t>(points.size()));
    for (const auto& [id, position] : points) {
        Put32(b, id);
        Put32(b, position);
        PutId(b, "data");
        Put32(b, 0);
        Put32(b, 0);
        Put32(b, position);
    }
    return b;
}

Bytes AdtlLabels(const std::vector<std::pair<uint32_t, std::string>>& labels) {
    Bytes b;
    PutId(b, "adtl");
    for (const auto& [id, text] : labels) {
        // Covers the identifier, the text and its NUL, but not the pad: "loop" gives 9 and takes
        // 10 bytes. Sub-chunks do not pass through Writer::Add, so they are padded here.
        const uint32_t size = static_cast<uint32_t>(4 + text.size() + 1);
        PutId(b, "labl");
        Put32(b, size);
        Put32(b, id);
        b.insert(b.end(), text.begin(), text.end());
        b.push_back(0);
        if (size & 1) b.push_back(0);
    }
    return b;
}

Bytes Pcm16(const std::vector<int16_t>& samples) {
    Bytes b;
    b.reserve(samples.size() * 2);
    for (int16_t s : samples) Put16(b, static_cast<uint16_t>(s));
    return b;
}

Bytes PcmWave16(const std::vector<int16_t>& samples, uint16_t channels, uint32_t rate,
                const std::vector<std::pair<std::string, uint32_t>>& labels) {
    return Writer().Add("fmt ", FmtPcm(channels, rate, 16)).Add("data", Pcm16(samples)).AddLabels(labels).Build();
}

std::vector<int16_t> Sine(uint32_t frames, uint16_t channels, uint32_t rate, double hz, double amplitude) {
    std::vector<int16_t> s(size_t{frames} * channels);
    const double w = 2.0 * 3.14159265358979323846 * hz / rate;
    for (uint32_t f = 0; f < frames; ++f) {
        for (uint16_t c = 0; c < channels; ++c) {
            // The phase moves on by a quarter turn per channel. The amplitude must stay within
            // 32767, or the rounded value does not fit the 16-bit sample.
            s[size_t{f} * channels + c] = static_cast<int16_t>(std::lround(amplitude * std::sin(w * f + c * 1.5707963)));
        }
    }
    return s;
}

}  // namespace kestwave
