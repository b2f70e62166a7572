// The size a picture file declares in its header, read without decoding it: the picture
// manager names and refuses a picture larger than the engine draws before any loader
// allocates its pixels.
//
//   int32_t w = 0, h = 0;
//   if (KestReadPictureSize(stream, w, h) && !kp::IsPictureSizeAllowed(w, h)) ...refuse
//
// Formats: ".pgx" (its header), ".bmp" (the information header; a negative height counts as
// its size), PNG (the IHDR chunk, which must come first) and JPEG (the first frame header,
// found by walking the segments by their lengths). Nothing here keeps process-wide state.
#pragma once
#include <cstdint>

#include "platform/picture_codec.h"

class IKStream;

// True with the declared width and height when the stream, from its position, begins like
// one of the formats above and its header is present; the position is put back. False for
// anything else (the loaders judge such a file as they always did).
bool KestReadPictureSize(IKStream* stream, int64_t& width, int64_t& height);

// The largest picture file a reader takes (the largest picture stored without compression, plus
// headers), checked by its size before any of it is read (KestStreamSizeRefusal), with this
// name in the refusal.
constexpr uint64_t kKestMaxPictureFile =
    uint64_t(kp::kMaxPictureSide) * uint64_t(kp::kMaxPictureSide) * 4 + (uint64_t(1) << 20);
inline constexpr const char* kKestPictureBoundName = "any picture";
