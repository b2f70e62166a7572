// The configuration page's samples: the sound effect of the "se" sample and the sample voices
// of the speakers (files under "voice/"). The general "voice" sample draws one of the first
// five by the millisecond tick count.
#pragma once
#include <cstdint>

inline constexpr const char* AVG_SAMPLE_SE_FILE = "se/knock_schoool_toilet.wav";

struct AvgSampleVoice {
    const char* name;     // the sample name a row requests
    const char* file;     // under "voice/"
    const char* speaker;  // UTF-8; the speaker whose volume applies
};

// The title character, heroines 4, 3, 2 and 1, then the other female and male characters.
inline constexpr AvgSampleVoice AVG_SAMPLE_VOICES[7] = {
    {"dravin", "sample_dravin.wav", "ヌエリ"},    {"lusane", "sample_lusane.wav", "ルサネ"},
    {"mirado", "sample_mirado.wav", "ミラド"},    {"pelice", "sample_pelice.wav", "ペリセ"},
    {"tovane", "sample_tovane.wav", "トバネ"},    {"etc", "sample_etc.wav", "その他女性"},
    {"etc_m", "sample_etc_m.wav", "その他男性"},
};
inline constexpr int32_t AVG_SAMPLE_RANDOM_VOICES = 5;
// The speaker of the general "voice" sample, whose own volume the page holds at 0.
inline constexpr const char* AVG_SAMPLE_MASTER_SPEAKER = "マスターボリューム";
