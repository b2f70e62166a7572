// The drawn and synthesised parts of the demo game's data: its backgrounds, its glyph fonts
// over the whole code page and its sounds. Integer drawing and fixed encoder settings, so
// every run makes the same bytes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// One file of the demo data: the "archive/" folder it belongs to and its name inside it.
struct KestDemoFile {
    std::string group;
    std::string name;  // CP932, "/" separated
    std::vector<uint8_t> bytes;
};

// Background 1, 2 or 3 of the background table as a PNG file (800 x 600).
bool KestDemoEncodeBackground(int32_t number, std::vector<uint8_t>& out);
// A ".ft" glyph font of the IPA gothic face at that height; false (with the package to
// install) without the face.
bool KestDemoMakeFont(int32_t height, std::vector<uint8_t>& out, std::string& error);
// The system sounds (PCM), the music (Vorbis in WAVE with its "loop" label) and the voice
// (IMA ADPCM), appended to `out`.
bool KestDemoMakeSounds(std::vector<KestDemoFile>& out, std::string& error);
