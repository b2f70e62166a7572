// Picture codecs through libpng and libjpeg, memory to pixels and pixels to memory.
//
// Pixels are 32-bit words 0xAARRGGBB (in memory blue, green, red, alpha), top row first, rows
// packed (width words each). A picture without an alpha channel holds 0 in every alpha byte,
// as an engine surface without alpha does.
//
// Every decoder checks the data it is given and refuses a damaged or hostile file (false,
// with a one-line reason): sizes above kMaxPictureSide per side or beyond what a surface may
// hold, truncated data, bad chunks, the libraries' own errors (caught through their error
// handlers). Nothing here keeps process-wide state: the picture-loader module compiles this
// file into itself.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kp {

// The largest width or height of a picture the engine uses: files declaring more are refused
// before their pixels are allocated, and no surface is made larger. A fixed bound rather than
// the display's largest texture, so that a game folder loads the same pictures headless and
// windowed on every machine; 8192 is ten times the 800 x 600 frame a side (a 256 MiB picture).
constexpr int32_t kMaxPictureSide = 8192;

struct PictureData {
    int32_t width = 0;
    int32_t height = 0;
    bool alpha = false;
    std::vector<uint32_t> pixels;  // width * height words
};

// True when width and height are 1..kMaxPictureSide.
bool IsPictureSizeAllowed(int64_t width, int64_t height);

// Signatures: the 8-byte PNG signature; JPEG's start-of-image marker followed by a marker.
bool IsPngSignature(const uint8_t* data, size_t size);
bool IsJpegSignature(const uint8_t* data, size_t size);

// PNG of any colour type and depth: palette and grey expanded, transparency (tRNS) and alpha
// channels become alpha, 16-bit samples reduced to 8, interlacing undone. The gamma chunk is
// not applied: the samples are taken as they are stored. alpha is true when the file has an
// alpha channel or a transparency chunk.
bool DecodePng(const uint8_t* data, size_t size, PictureData& out, std::string* error = nullptr);

// Baseline and progressive JPEG, grey or colour (no CMYK); never has alpha.
bool DecodeJpeg(const uint8_t* data, size_t size, PictureData& out, std::string* error = nullptr);

// An 8-bit RGBA PNG when picture.alpha, else RGB. False on a bad size or a library error.
bool EncodePng(const PictureData& picture, std::vector<uint8_t>& out);

// A colour JPEG of the given quality (1..100); alpha is dropped.
bool EncodeJpeg(const PictureData& picture, int32_t quality, std::vector<uint8_t>& out);

}  // namespace kp
