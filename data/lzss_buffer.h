// LZSS to and from reference-counted buffers (KestBuffer), for the writers and readers of
// packed data (glyph fonts, rule maps, save files).
#pragma once
#include <cstdint>

#include "core/object.h"
#include "data/buffer.h"
#include "platform/types.h"

// A new buffer of exactly the packed size holding the packed data. E_FAIL (out empty) for an
// empty input or when no buffer can be made.
HRESULT KestLZSSEncodeToBuffer(ref_ptr<IKBuffer>& out, const void* data, uint32_t size);

// A new buffer of plainSize bytes (0: the size the packed data expands to), filled by expanding
// the data until the end of either buffer. Bytes the input does not reach are 0; the result is
// then E_FAIL, with the buffer still given out. When no size can be found, out is empty and
// the result is E_FAIL.
HRESULT KestLZSSDecodeToBuffer(ref_ptr<IKBuffer>& out, const void* data, uint32_t size, uint32_t plainSize);
