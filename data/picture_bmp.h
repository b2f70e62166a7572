// ".bmp" pictures: uncompressed 24 and 32-bit device-independent bitmaps, bottom-up (positive
// height) or top-down (negative height).
//
// Accepted: a 14-byte file header "BM" with the pixel offset; an information header of 40,
// 52, 56, 108 or 124 bytes; one plane; 24 or 32 bits per pixel; compression none, or bit
// fields with the standard masks (red 0x00FF0000, green 0x0000FF00, blue 0x000000FF) for
// 32 bits. A 32-bit picture has alpha when its header carries the alpha mask 0xFF000000 (a
// header of 56 bytes or more); otherwise the fourth byte of each pixel is unused. Every other
// form is refused. Nothing here keeps process-wide state: the loader module compiles this file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/picture_codec.h"
#include "platform/types.h"

// True when data begins with "BM".
bool KestIsBmpSignature(const uint8_t* data, size_t size);

// Checks the headers (the form above, the size, the pixel rows inside the data when
// checkRows): E_FAIL when any is wrong. Fills width, height and alpha.
HRESULT KestReadBmpHeader(const uint8_t* data, size_t size, bool checkRows, int32_t& width, int32_t& height,
                          bool& alpha);

// Decodes a whole file held in memory; E_FAIL for a damaged or unsupported file,
// E_OUTOFMEMORY when the pixels cannot be allocated.
HRESULT KestDecodeBmp(const uint8_t* data, size_t size, kp::PictureData& picture);

// Writes a file: bitCount 24, or 32 (with the alpha mask in a 108-byte header when the picture
// has alpha, else a 40-byte header and the fourth bytes 0). Rows bottom-up unless topDown.
HRESULT KestEncodeBmp(const kp::PictureData& picture, int32_t bitCount, bool topDown, std::vector<uint8_t>& out);
