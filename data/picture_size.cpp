// The declared size of a picture file (see picture_size.h).
#include "data/picture_size.h"

#include <cstring>

#include "data/le_bytes.h"
#include "data/stream.h"

namespace {

uint32_t GetBe32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
uint32_t GetBe16(const uint8_t* p) { return (uint32_t{p[0]} << 8) | p[1]; }

// Start-of-frame markers: 0xC0..0xCF without DHT (0xC4), JPG (0xC8) and DAC (0xCC).
bool IsFrameMarker(uint8_t m) { return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC; }

// Walks the JPEG segments after the start-of-image marker (at start) to the first frame
// header. Each step moves forward by at least two bytes, so the walk ends at the stream's end.
bool ReadJpegSize(IKStream* stream, uint32_t start, int64_t& width, int64_t& height) {
    const uint32_t size = stream->GetSize();
    uint32_t at = start + 2;
    uint8_t b[9];
    while (at < size && size - at >= 4) {
        stream->Seek(at);
        if (stream->Read(b, 4) != 4 || b[0] != 0xFF) return false;
        const uint8_t marker = b[1];
        if (marker == 0xFF) {  // a fill byte before the marker
            ++at;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) return false;  // the image ends or its data begins
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // markers without a length
            at += 2;
            continue;
        }
        const uint32_t length = GetBe16(b + 2);
        if (length < 2) return false;
        if (IsFrameMarker(marker)) {
            if (length < 7 || size - at < 9) return false;
            stream->Seek(at);
            if (stream->Read(b, 9) != 9) return false;
            height = GetBe16(b + 5);
            width = GetBe16(b + 7);
            return true;
        }
        at += 2 + length;
    }
    return false;
}

bool ReadSize(IKStream* stream, uint32_t start, int64_t& width, int64_t& height) {
    uint8_t head[32] = {};
    const uint32_t got = stream->Read(head, sizeof head);
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (got >= 24 && std::memcmp(head, kPng, 8) == 0 && std::memcmp(head + 12, "IHDR", 4) == 0) {
        width = GetBe32(head + 16);
        height = GetBe32(head + 20);
        return true;
    }
    if (got >= 16 && std::memcmp(head, "KPGX", 4) == 0) {
        width = KestGetLe32(head + 8);
        height = KestGetLe32(head + 12);
        return true;
    }
    if (got >= 26 && head[0] == 'B' && head[1] == 'M') {
        width = static_cast<int32_t>(KestGetLe32(head + 18));
        const int64_t rows = static_cast<int32_t>(KestGetLe32(head + 22));
        height = rows < 0 ? -rows : rows;
        return true;
    }
    if (got >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) {
        return ReadJpegSize(stream, start, width, height);
    }
    return false;
}

}  // namespace

bool KestReadPictureSize(IKStream* stream, int64_t& width, int64_t& height) {
    if (stream == nullptr) return false;
    const uint32_t start = stream->Tell();
    const bool found = ReadSize(stream, start, width, height);
    stream->Seek(start);
    return found;
}
