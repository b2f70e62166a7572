// ".bmp" pictures: the reader and writer of uncompressed 24 and 32-bit bitmaps.
#include "data/picture_bmp.h"

#include <cstring>
#include <new>

#include "data/le_bytes.h"

namespace {

constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiBitfields = 3;
constexpr uint32_t kRedMask = 0x00FF0000u;
constexpr uint32_t kGreenMask = 0x0000FF00u;
constexpr uint32_t kBlueMask = 0x000000FFu;
constexpr uint32_t kAlphaMask = 0xFF000000u;

// Filled by ReadLayout after its checks have passed. Row r in file order starts at offset + stride
// * r, and topDown tells whether that row is also row r of the picture.
struct BmpLayout {
    int32_t width = 0;
    int32_t height = 0;  // rows, positive
    bool topDown = false;
    uint32_t bitCount = 0;
    bool alpha = false;
    uint32_t offset = 0;
    uint64_t stride = 0;
};

// Validates the headers from the front, checking that the bytes of each part are present before
// reading them. The result is collected in a local and copied to out at the end, so a refusal
// leaves out untouched.
bool ReadLayout(const uint8_t* data, size_t size, bool checkRows, BmpLayout& out) {
    if (!KestIsBmpSignature(data, size) || size < kFileHeaderSize + 40) return false;
    const uint8_t* info = data + kFileHeaderSize;
    const uint32_t infoSize = KestGetLe32(info);
    if (infoSize != 40 && infoSize != 52 && infoSize != 56 && infoSize != 108 && infoSize != 124) return false;
    if (size < uint64_t{kFileHeaderSize} + infoSize) return false;
    BmpLayout l;
    const int32_t width = static_cast<int32_t>(KestGetLe32(info + 4));
    const int32_t height = static_cast<int32_t>(KestGetLe32(info + 8));
    const uint16_t planes = KestGetLe16(info + 12);
    l.bitCount = KestGetLe16(info + 14);
    const uint32_t compression = KestGetLe32(info + 16);
    if (planes != 1 || (l.bitCount != 24 && l.bitCount != 32)) return false;
    // Negating INT32_MIN overflows int32_t, so it is refused before the sign is dropped below.
    if (height == INT32_MIN) return false;
    l.topDown = height < 0;
    l.width = width;
    l.height = height < 0 ? -height : height;
    if (!kp::IsPictureSizeAllowed(l.width, l.height)) return false;

    // Colour masks: in the header from 52 bytes on; after a 40-byte header for bit fields.
    uint64_t masksEnd = uint64_t{kFileHeaderSize} + infoSize;
    // Stays null only for a 40-byte header without bit fields; the masks are read only in the
    // bit-field case, where one of the two branches has set it.
    const uint8_t* masks = nullptr;
    if (infoSize >= 52) {
        masks = info + 40;
    } else if (compression == kBiBitfields) {
        // The three masks follow the 40-byte header here, so the pixels can start no earlier than
        // byte 14 + 40 + 12 = 66.
        masksEnd += 12;
        if (size < masksEnd) return false;
        masks = info + 40;
    }
    if (compression == kBiBitfields) {
        if (l.bitCount != 32) return false;
        if (KestGetLe32(masks) != kRedMask || KestGetLe32(masks + 4) != kGreenMask ||
            KestGetLe32(masks + 8) != kBlueMask) {
            return false;
        }
    } else if (compression != kBiRgb) {
        return false;
    }
    // The alpha mask follows the three colour masks and exists only from 56 bytes on. A zero mask
    // means no alpha, and a 24-bit picture never gets alpha, which the decoder relies on when it
    // reads a fourth byte.
    if (infoSize >= 56 && l.bitCount == 32) {
        const uint32_t alphaMask = KestGetLe32(info + 52);
        if (alphaMask != 0 && alphaMask != kAlphaMask) return false;
        l.alpha = alphaMask == kAlphaMask;
    }

    l.offset = KestGetLe32(data + 10);
    // Rows are padded to a multiple of 4 bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 =
    // 3 words, so 12 bytes with 3 of padding.
    l.stride = (uint64_t(l.width) * l.bitCount + 31) / 32 * 4;
    // Pixels must not overlap the headers or masks, though a gap after them is accepted.
    if (l.offset < masksEnd) return false;
    // The sum is made in 64 bits so that a large offset or size cannot wrap and pass the test.
    if (checkRows && uint64_t{l.offset} + l.stride * uint64_t(l.height) > size) return false;
    out = l;
    return true;
}

}  // namespace

bool KestIsBmpSignature(const uint8_t* data, size_t size) {
    return data != nullptr && size >= 2 && data[0] == 'B' && data[1] == 'M';
}

// With checkRows false the headers alone are enough, so a caller need not have the pixels in
// memory. The outputs change only on success.
HRESULT KestReadBmpHeader(const uint8_t* data, size_t size, bool checkRows, int32_t& width, int32_t& height,
                          bool& alpha) {
    BmpLayout l;
    if (!ReadLayout(data, size, checkRows, l)) return E_FAIL;
    width = l.width;
    height = l.height;
    alpha = l.alpha;
    return S_OK;
}

HRESULT KestDecodeBmp(const uint8_t* data, size_t size, kp::PictureData& picture) {
    BmpLayout l;
    // Rows are always checked here, because the loop below reads them without further bounds
    // tests.
    if (!ReadLayout(data, size, true, l)) return E_FAIL;
    kp::PictureData result;
    result.width = l.width;
    result.height = l.height;
    result.alpha = l.alpha;
    try {
        result.pixels.resize(size_t(l.width) * size_t(l.height));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    const size_t bytesPerPixel = l.bitCount / 8;
    for (int32_t y = 0; y < l.height; ++y) {
        // A bottom-up file stores the last picture row first: with height 3, picture row 0 comes
        // from file row 2.
        const int32_t fileRow = l.topDown ? y : l.height - 1 - y;
        const uint8_t* src = data + l.offset + l.stride * uint64_t(fileRow);
        uint32_t* dst = result.pixels.data() + size_t(y) * size_t(l.width);
        for (int32_t x = 0; x < l.width; ++x, src += bytesPerPixel) {
            const uint32_t a = l.alpha ? uint32_t{src[3]} << 24 : 0;
            // File bytes are blue, green, red and then alpha, so 10 20 30 FF in hexadecimal
            // becomes 0xFF302010, or 0x00302010 without alpha.
            dst[x] = a | (uint32_t{src[2]} << 16) | (uint32_t{src[1]} << 8) | src[0];
        }
    }
    picture = std::move(result);
    return S_OK;
}

HRESULT KestEncodeBmp(const kp::PictureData& picture, int32_t bitCount, bool topDown, std::vector<uint8_t>& out) {
    if (!kp::IsPictureSizeAllowed(picture.width, picture.height) ||
        picture.pixels.size() != size_t(picture.width) * size_t(picture.height) ||
        (bitCount != 24 && bitCount != 32)) {
        return E_INVALIDARG;
    }
    const bool alphaHeader = bitCount == 32 && picture.alpha;
    const uint32_t infoSize = alphaHeader ? 108 : 40;
    const uint32_t offset = kFileHeaderSize + infoSize;
    const uint64_t stride = (uint64_t(picture.width) * uint32_t(bitCount) + 31) / 32 * 4;
    const uint64_t total = offset + stride * uint64_t(picture.height);
    // The file size is stored in a 32-bit field, so a larger total cannot be written.
    if (total > 0xFFFFFFFFull) return E_INVALIDARG;
    // Zero filling also supplies the row padding and the header fields that are not set below.
    out.assign(static_cast<size_t>(total), 0);
    uint8_t* p = out.data();
    p[0] = 'B';
    p[1] = 'M';
    KestPutLe32(p + 2, static_cast<uint32_t>(total));
    KestPutLe32(p + 10, offset);
    uint8_t* info = p + kFileHeaderSize;
    KestPutLe32(info, infoSize);
    KestPutLe32(info + 4, static_cast<uint32_t>(picture.width));
    // A negative height marks top-down rows; 2 rows are stored as 0xFFFFFFFE, which ReadLayout
    // turns back into 2.
    KestPutLe32(info + 8, static_cast<uint32_t>(topDown ? -picture.height : picture.height));
    KestPutLe16(info + 12, 1);
    KestPutLe16(info + 14, static_cast<uint16_t>(bitCount));
    // The masks lie inside the 108-byte header, so the pixels start at 122 and no separate masks
    // follow. ReadLayout needs the alpha mask there to report alpha again.
    KestPutLe32(info + 16, alphaHeader ? kBiBitfields : kBiRgb);
    KestPutLe32(info + 20, static_cast<uint32_t>(stride * uint64_t(picture.height)));
    KestPutLe32(info + 24, 2835);  // 72 dots per inch
    KestPutLe32(info + 28, 2835);
    if (alphaHeader) {
        KestPutLe32(info + 40, kRedMask);
        KestPutLe32(info + 44, kGreenMask);
        KestPutLe32(info + 48, kBlueMask);
        KestPutLe32(info + 52, kAlphaMask);
        KestPutLe32(info + 56, 0x73524742u);  // colour space "sRGB"
    }
    const size_t bytesPerPixel = size_t(bitCount) / 8;
    for (int32_t y = 0; y < picture.height; ++y) {
        const int32_t fileRow = topDown ? y : picture.height - 1 - y;
        uint8_t* dst = p + offset + stride * uint64_t(fileRow);
        const uint32_t* src = picture.pixels.data() + size_t(y) * size_t(picture.width);
        for (int32_t x = 0; x < picture.width; ++x, dst += bytesPerPixel) {
            dst[0] = static_cast<uint8_t>(src[x]);
            dst[1] = static_cast<uint8_t>(src[x] >> 8);
            dst[2] = static_cast<uint8_t>(src[x] >> 16);
            if (bitCount == 32) dst[3] = alphaHeader ? static_cast<uint8_t>(src[x] >> 24) : 0;
        }
    }
    return S_OK;
}
