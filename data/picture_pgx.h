// The ".pgx" picture file: the engine's own picture format (layout in modules/loader/PGX.md).
//
//   offset size
//   0      4    magic "KPGX"
//   4      4    version (1)
//   8      4    width, 1..8192 (kp::kMaxPictureSide)
//   12     4    height, 1..8192
//   16     4    flags: bit 0 the picture has an alpha channel; other bits 0
//   20     4    size of the description image (0: no description)
//   24     4    size of the packed pixels
//   28     4    reserved, 0
//   32          the description: a "CDBD" configuration-database image of the root node
//   ...         the pixels, width * height words 0xAARRGGBB little-endian, top row first,
//               packed with the engine's LZSS codec
//
// All numbers are unsigned 32-bit little-endian. A picture without alpha stores 0 in every
// alpha byte. Nothing here keeps process-wide state: the loader module compiles this file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/picture_codec.h"
#include "platform/types.h"

constexpr uint32_t kKestPgxVersion = 1;
constexpr uint32_t kKestPgxHeaderSize = 32;
constexpr uint32_t KEST_PGX_FLAG_ALPHA = 1;

struct KestPgxHeader {
    uint32_t version = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint32_t flags = 0;
    uint32_t infoSize = 0;
    uint32_t pixelSize = 0;
};

// True when data begins with the magic.
bool KestIsPgxSignature(const uint8_t* data, size_t size);

// Reads and checks the header from the first kKestPgxHeaderSize bytes: the magic, the version,
// the size, the flags, and that the packed pixels could expand to the picture (the codec
// expands at most 9 to 1). E_FAIL when any of them is wrong or the data is shorter, with the
// cause in `why` when given, naming the field and its value ("its size is 0 x 4 (1 to 8192
// each)").
HRESULT KestReadPgxHeader(const uint8_t* data, size_t size, KestPgxHeader& out, std::string* why = nullptr);

// Decodes a whole file held in memory. The pixels go to `picture`; *info and *infoSize (when
// not null) describe the description image inside `data` (null and 0 without one). E_FAIL for
// a damaged file (a section past the end, pixels that do not expand to exactly the picture's
// size, a description that does not begin like a "CDBD" image); E_OUTOFMEMORY when the
// pixels cannot be allocated. The description image itself is checked by whoever loads it.
HRESULT KestDecodePgx(const uint8_t* data, size_t size, kp::PictureData& picture, const uint8_t** info,
                      uint32_t* infoSize);
// The same, with the cause of an E_FAIL in `why`, naming the field and its value (the loaders'
// table takes the form above).
HRESULT KestDecodePgx(const uint8_t* data, size_t size, kp::PictureData& picture, const uint8_t** info,
                      uint32_t* infoSize, std::string& why);

// Builds a file from a picture and an optional description image (infoSize 0: none). The
// alpha bytes of a picture without alpha are written as 0. E_INVALIDARG for a picture of a
// size the format does not allow or whose pixel count does not match.
HRESULT KestEncodePgx(const kp::PictureData& picture, const uint8_t* info, uint32_t infoSize,
                      std::vector<uint8_t>& out);
