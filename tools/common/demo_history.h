// The demo game's voices of its history pages: two short voices, so that the history mode has
// voiced pages to play again. Fixed synthesis, so every run makes the same bytes.
#pragma once
#include <string>
#include <vector>

#include "tools/common/demo_media.h"

// Appends "q47_h01.wav" and "q47_h02.wav" (mono 16-bit PCM, 44100 Hz, 800 ms) of the group
// "voice" to `out`.
bool KestDemoMakeHistoryVoices(std::vector<KestDemoFile>& out, std::string& error);

// The length of each history voice in milliseconds, for tests.
inline constexpr int kDemoHistoryVoiceMs = 800;
