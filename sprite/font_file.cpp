// The ".ft" reader's checks and the writer (see font_file.h).
#include "sprite/font_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "data/buffer.h"
#include "data/le_bytes.h"
#include "data/lzss_buffer.h"
#include "data/size_bound.h"
#include "data/stream.h"
#include "platform/text.h"

namespace {

// Reads glyph files into checked entries and builds new ones from a font's masks. ParseEntry and
// PutEntry mirror the same 20-byte layout, and reader and writer share the signature bytes, so a
// change to one side needs the other changed with it. Reading goes from the outside in: total
// size, header, counts against the bytes left, then the entries one by one. Writing takes two
// steps: KestBuildFontFile collects index and data in memory, and KestWriteFontFile then puts the
// header, whose totals are known by then, in front of them.
constexpr uint8_t kSignature[20] = {'K', 'F', 'N', 'T', 0x50, 0x31, 0x54, 0x07, 0xE5, 0x28,
                                    0xB1, 0x42, 0xAD, 0x29, 0x6E, 0x73, 0xE4, 0x34, 0x49, 0xC5};

// The largest stored size an entry can state.
constexpr uint32_t kMaxStoredSize = 0xFFFF;

// The caller must supply 20 readable bytes. Metrics pass through a signed cast, so a stored 0xFFFF
// comes back as -1, which a bearing may need.
KestFontFileIndex ParseEntry(const uint8_t* p) {
    KestFontFileIndex e;
    e.code = KestGetLe16(p);
    e.metrics.advance = static_cast<int16_t>(KestGetLe16(p + 2));
    e.metrics.height = static_cast<int16_t>(KestGetLe16(p + 4));
    e.metrics.ascent = static_cast<int16_t>(KestGetLe16(p + 6));
    e.metrics.bearing = static_cast<int16_t>(KestGetLe16(p + 8));
    e.metrics.blackWidth = static_cast<int16_t>(KestGetLe16(p + 10));
    e.offset = KestGetLe32(p + 12);
    e.size = KestGetLe16(p + 16);
    e.flags = KestGetLe16(p + 18);
    return e;
}

void PutEntry(uint8_t* p, const KestFontFileIndex& e) {
    KestPutLe16(p, e.code);
    KestPutLe16(p + 2, static_cast<uint16_t>(e.metrics.advance));
    KestPutLe16(p + 4, static_cast<uint16_t>(e.metrics.height));
    KestPutLe16(p + 6, static_cast<uint16_t>(e.metrics.ascent));
    KestPutLe16(p + 8, static_cast<uint16_t>(e.metrics.bearing));
    KestPutLe16(p + 10, static_cast<uint16_t>(e.metrics.blackWidth));
    KestPutLe32(p + 12, e.offset);
    KestPutLe16(p + 16, e.size);
    KestPutLe16(p + 18, e.flags);
}

// With both sides at most 1024 a mask is at most 1,048,576 bytes, so the product of two accepted
// sides fits in 32 bits.
bool SideAllowed(int32_t v) { return v >= 1 && v <= kKestFontFileMaxSide; }

// Writes all of n bytes.
bool WriteAll(IKStream* out, const uint8_t* data, size_t n) {
    // 250,000 bytes go out as 102,400, 102,400 and 45,200. An empty block writes nothing and
    // counts as success.
    while (n > 0) {
        const uint32_t chunk = static_cast<uint32_t>(std::min<size_t>(n, 102400));
        if (out->Write(data, chunk) != chunk) return false;
        data += chunk;
        n -= chunk;
    }
    return true;
}

}  // namespace

const uint8_t* KestFontFileSignature() { return kSignature; }

// The first failed check ends the read and returns a string literal, which the caller must not
// free. An image is usable only after a null result: when an entry is refused, the data block and
// the entries before it are still in there.
const char* KestReadFontFile(IKStream* stream, KestFontFileImage& image, std::string* detail) {
    image = KestFontFileImage{};
    std::string unused;
    std::string& why = detail != nullptr ? *detail : unused;
    why.clear();
    // The index and the glyphs are read whole: a file past the bound is refused before a byte is read.
    if (std::string large = KestStreamSizeRefusal(stream, kKestMaxWholeFile, "any glyph font"); !large.empty()) {
        why = std::move(large);
        return "size";
    }
    uint8_t header[kKestFontFileHeaderSize];
    // Taken before the header is read, because the read moves the position. The font may begin in
    // the middle of a stream, so the space left is counted from here.
    const uint64_t start = stream->Tell();
    const uint64_t total = stream->GetSize();
    if (stream->Read(header, sizeof header) != sizeof header) return "short header";
    if (std::memcmp(header, kSignature, 4) != 0) return "magic";
    if (std::memcmp(header + 4, kSignature + 4, 16) != 0) return "identifier";
    // Both counts are widened to 64 bits so that the products and sums below cannot wrap.
    const uint64_t count = KestGetLe32(header + 20);
    const uint64_t dataSize = KestGetLe32(header + 24);
    // Sizes are checked against what the stream holds before anything is allocated.
    const uint64_t rest = total > start + kKestFontFileHeaderSize ? total - start - kKestFontFileHeaderSize : 0;
    // Dividing the space left gives the largest possible count: 100 bytes after the header hold at
    // most 5 entries, and a count of 6 is refused because it needs 120.
    if (count > rest / kKestFontFileEntrySize) {
        why = "its glyph count " + std::to_string(count) + " needs " + std::to_string(count * kKestFontFileEntrySize) +
              " bytes of index where " + std::to_string(rest) + " follow the header";
        return "glyph count";
    }
    // The subtraction cannot go below zero, since the check above proved that the index fits.
    // Bytes left over after the data block are accepted.
    if (dataSize > rest - count * kKestFontFileEntrySize) {
        why = "its data size " + std::to_string(dataSize) + " is more than the " +
              std::to_string(rest - count * kKestFontFileEntrySize) + " bytes that follow the index";
        return "data size";
    }
    std::vector<uint8_t> index(static_cast<size_t>(count * kKestFontFileEntrySize));
    // A file of no glyphs passes: both reads are skipped and the entry list stays empty.
    if (!index.empty() && stream->Read(index.data(), static_cast<uint32_t>(index.size())) != index.size())
        return "short index";
    image.data.resize(static_cast<size_t>(dataSize));
    if (!image.data.empty() && stream->Read(image.data.data(), static_cast<uint32_t>(dataSize)) != dataSize) {
        image.data.clear();
        return "short data";
    }
    image.entries.reserve(static_cast<size_t>(count));
    for (uint64_t i = 0; i < count; ++i) {
        const KestFontFileIndex e = ParseEntry(index.data() + i * kKestFontFileEntrySize);
        if (e.code != 0) {
            char code[16];
            std::snprintf(code, sizeof code, "0x%04X", e.code);
            const std::string glyph = std::string("glyph ") + code + "'s ";
            for (const auto& [field, value] : {std::pair{"advance", e.metrics.advance}, {"height", e.metrics.height}}) {
                // Zero and negative sides have to be refused before the plain-size check, which
                // casts both to unsigned and multiplies them.
                if (!SideAllowed(value)) {
                    why = glyph + field + " is " + std::to_string(value) + " (1 to " +
                          std::to_string(kKestFontFileMaxSide) + ")";
                    return "glyph size";
                }
            }
            // Added in 64 bits: an offset of 0xFFFFFFFF with a size of 2 would wrap to 1 in 32
            // bits and pass.
            if (uint64_t{e.offset} + e.size > dataSize) {
                why = glyph + std::to_string(e.size) + " bytes at offset " + std::to_string(e.offset) +
                      " end past the data block of " + std::to_string(dataSize) + " bytes";
                return "glyph range";
            }
            // An unpacked mask is later read straight from the data block as advance x height
            // bytes, so a 24 x 24 glyph must state exactly 576. The size of a packed one can be
            // judged only by unpacking it, which KestFont::GlyphFromFile does.
            if (!(e.flags & kKestFontFilePacked) && e.size != uint32_t(e.metrics.advance) * uint32_t(e.metrics.height)) {
                why = glyph + "stored size is " + std::to_string(e.size) + " where its unpacked mask of " +
                      std::to_string(e.metrics.advance) + " x " + std::to_string(e.metrics.height) + " takes " +
                      std::to_string(uint32_t(e.metrics.advance) * uint32_t(e.metrics.height));
                return "plain size";
            }
        }
        image.entries.push_back(e);
    }
    return nullptr;
}

// The division rounds down: a mask of 576 bytes gives 460, so 459 packed bytes are stored packed
// and 460 are not. The 64-bit product keeps large masks from wrapping.
bool KestFontStorePacked(uint32_t maskSize, uint32_t packedSize) {
    return packedSize < (uint64_t{maskSize} * 8) / 10;
}

// Single bytes come first and double bytes follow in rising order, which gives the ascending index
// the format asks for. 0x8140 is taken, while 0x817F is dropped for its trail byte.
std::vector<uint16_t> KestFontCodePageCodes() {
    std::vector<uint16_t> codes;
    for (uint32_t code = 1; code < 0x100; ++code) {
        if (code <= 0x1F || (code >= 0x7F && code <= 0x9F)) continue;
        codes.push_back(static_cast<uint16_t>(code));
    }
    for (uint32_t code = 0x100; code < 0xFFFF; ++code) {
        const uint32_t lead = code >> 8;
        const uint32_t trail = code & 0xFF;
        const bool trailOk = (trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFC);
        if (kp::IsSjisLead(static_cast<unsigned char>(lead)) && trailOk) codes.push_back(static_cast<uint16_t>(code));
    }
    return codes;
}

// Entries follow the order of the codes, so the caller must pass them ascending and without
// duplicates; nothing is sorted or merged here.
HRESULT KestBuildFontFile(IKFont* font, const std::vector<uint16_t>& codes, KestFontFileBuild& build) {
    build = KestFontFileBuild{};
    for (const uint16_t code : codes) {
        ref_ptr<IKBuffer> mask;
        KestGlyphMetrics metrics;
        IKBuffer* raw = nullptr;
        if (code == 0 || FAILED(font->GetGlyphMask(code, &raw, &metrics)) || !raw) {
            if (raw) raw->Release();
            build.leftOut.push_back(code);
            continue;
        }
        mask.attach(raw);
        const uint8_t* stored = mask->GetData();
        uint32_t size = mask->GetSize();
        uint16_t flags = 0;
        // Declared outside the test below because the stored pointer may refer to its bytes until
        // they are copied into the data block.
        ref_ptr<IKBuffer> packed;
        if (size > 0 && SUCCEEDED(KestLZSSEncodeToBuffer(packed, stored, size)) &&
            KestFontStorePacked(size, packed->GetSize())) {
            stored = packed->GetData();
            size = packed->GetSize();
            flags = kKestFontFilePacked;
        }
        // The stored size is a 16-bit field: a larger glyph cannot be written.
        if (size == 0 || size > kMaxStoredSize || build.data.size() + size > 0xFFFFFFFFu) {
            build.leftOut.push_back(code);
            continue;
        }
        KestFontFileIndex entry;
        entry.code = code;
        entry.metrics = metrics;
        // The block's length before this mask is appended is the mask's offset. If the first mask
        // takes 460 bytes, it gets offset 0 and the second gets 460.
        entry.offset = static_cast<uint32_t>(build.data.size());
        entry.size = static_cast<uint16_t>(size);
        entry.flags = flags;
        uint8_t bytes[kKestFontFileEntrySize];
        PutEntry(bytes, entry);
        // Index, data and count grow together, after the last check, so a glyph that is left out
        // leaves no trace in any of them.
        build.index.insert(build.index.end(), bytes, bytes + sizeof bytes);
        build.data.insert(build.data.end(), stored, stored + size);
        ++build.count;
    }
    return build.count > 0 ? S_OK : E_FAIL;
}

// Offsets in the index count from the start of the data block, so they need no adjustment for the
// header or the index. After a failure, the part already written stays in the stream.
HRESULT KestWriteFontFile(const KestFontFileBuild& build, IKStream* out) {
    uint8_t header[kKestFontFileHeaderSize];
    std::memcpy(header, kSignature, sizeof kSignature);
    KestPutLe32(header + 20, build.count);
    KestPutLe32(header + 24, static_cast<uint32_t>(build.data.size()));
    if (!WriteAll(out, header, sizeof header) || !WriteAll(out, build.index.data(), build.index.size()) ||
        !WriteAll(out, build.data.data(), build.data.size()))
        return E_FAIL;
    return S_OK;
}
