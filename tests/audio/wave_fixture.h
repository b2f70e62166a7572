// Fixtures of the audio tests: WAVE files made by the tools' writer, held in memory streams.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/pcm_decorder.h"
#include "data/mem_stream.h"
#include "platform/headless.h"
#include "platform/text.h"
#include "tools/common/wave_writer.h"

namespace audio_test {

inline ref_ptr<IKStream> StreamOf(const kestwave::Bytes& bytes) {
    ref_ptr<KestMemStream> s(new KestMemStream());
    s->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    s->Seek(0);
    return s;
}

// frames of 16-bit samples numbered 0, 1, 2 ... per channel, so a position shows in the data.
inline std::vector<int16_t> Ramp(uint32_t frames, uint16_t channels) {
    std::vector<int16_t> s(size_t{frames} * channels);
    for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<int16_t>(i / channels + (i % channels) * 10000);
    return s;
}

// A 16-bit PCM file with optional labels (cue identifier i + 1 for the i-th label).
inline kestwave::Bytes PcmWithLabels(const std::vector<int16_t>& samples, uint16_t channels,
                                     const std::vector<std::pair<std::string, uint32_t>>& labels) {
    kestwave::Writer w;
    w.Add("fmt ", kestwave::FmtPcm(channels, 44100, 16)).Add("data", kestwave::Pcm16(samples)).AddLabels(labels);
    return w.Build();
}

// An IMA ADPCM file of `frames` frames (a sine), with a "fact" chunk when fact >= 0.
inline kestwave::Bytes ImaFile(uint32_t frames, uint16_t channels, uint16_t spb, int64_t fact,
                               std::vector<int16_t>* source = nullptr) {
    std::vector<int16_t> s = kestwave::Sine(frames, channels, 22050, 441.0, 12000.0);
    if (source) *source = s;
    kestwave::Writer w;
    w.Add("fmt ", kestwave::FmtIma(channels, 22050, spb));
    if (fact >= 0) w.Add("fact", kestwave::Fact(static_cast<uint32_t>(fact)));
    w.Add("data", kestwave::ImaEncode(s, channels, spb));
    return w.Build();
}

// A decoder opened on the file, checked for the expected result of Open.
inline ref_ptr<KestPcmDecorder> OpenDecoder(const kestwave::Bytes& file, HRESULT expected) {
    ref_ptr<KestPcmDecorder> d(new KestPcmDecorder());
    EXPECT_EQ(d->Open(StreamOf(file).get()), expected) << d->LastError();
    return d;
}

inline size_t WarningsShown(const std::string& utf8) {
    size_t n = 0;
    for (const auto& box : kp::headless::MessageBoxes()) n += box.text == kp::Lit(utf8.c_str());
    return n;
}

}  // namespace audio_test
