// The ".ft" glyph font file: pre-rendered 8-bit coverage masks of a font, one per code.
//
//   offset  size    field (little-endian)
//   0       4       "KFNT"
//   4       16      the font class identifier {07543150-28E5-42B1-AD29-6E73E43449C5} as stored
//   20      4       N, number of glyphs
//   24      4       D, size of the data block
//   28      20 * N  index entries, ascending codes (KestFontFileIndex)
//   28+20N  D       data block: the masks in index order, back to back
//
// An entry: u16 code (never 0), i16 advance, height, ascent, bearing, black width (the glyph's
// KestGlyphMetrics), u32 offset into the data block, u16 stored size, u16 flags (bit 0: the
// mask is LZSS-packed). A mask is advance x height bytes.
//
// Files are outside input: KestReadFontFile checks every count, size and offset before it
// allocates or indexes, and names the check a file fails.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/object.h"
#include "sprite/font.h"

class IKStream;

constexpr uint32_t kKestFontFileHeaderSize = 28;
constexpr uint32_t kKestFontFileEntrySize = 20;
constexpr uint16_t kKestFontFilePacked = 1;
// The largest advance and height an entry may state.
constexpr int32_t kKestFontFileMaxSide = 1024;

struct KestFontFileIndex {
    uint16_t code = 0;
    KestGlyphMetrics metrics;
    uint32_t offset = 0;
    uint16_t size = 0;
    uint16_t flags = 0;
};

// The magic and the identifier: the first 20 bytes of every file.
const uint8_t* KestFontFileSignature();

// A whole file as read: the entries in file order and the data block.
struct KestFontFileImage {
    std::vector<KestFontFileIndex> entries;
    std::vector<uint8_t> data;
};

// Reads and checks a file from the stream's current position. Null when the file is sound;
// otherwise the name of the failed check ("size": the file is past the bound of data/size_bound.h
// and nothing of it was read, "short header", "magic", "identifier",
// "glyph count", "data size", "short index", "short data", "glyph size", "glyph range",
// "plain size"). Entries of code 0 are kept but never checked (readers ignore them). With
// `detail`, a refused count, size or offset is named there with its field and value ("glyph
// 0x8140's advance is 0 (1 to 1024)", "larger than any glyph font (...)"); it is left empty for
// a check of no number.
const char* KestReadFontFile(IKStream* stream, KestFontFileImage& image, std::string* detail = nullptr);

// Whether the writer stores a mask packed: when the packed form is less than 8/10 of it.
bool KestFontStorePacked(uint32_t maskSize, uint32_t packedSize);

// The codes SaveToFile mode 0 writes: every CP932 character code, single bytes without the
// control ranges 0x01-0x1F and 0x7F-0x9F, double bytes of lead 0x81-0x9F / 0xE0-0xFC and trail
// 0x40-0x7E / 0x80-0xFC.
std::vector<uint16_t> KestFontCodePageCodes();

// The index and data of a file in the making.
struct KestFontFileBuild {
    std::vector<uint8_t> index;
    std::vector<uint8_t> data;
    uint32_t count = 0;
    std::vector<uint16_t> leftOut;  // codes without a glyph, or whose stored data passes 65,535 bytes
};

// Asks the font for the mask of every code, in the order given, and stores each: packed when
// KestFontStorePacked says so. E_FAIL when no glyph was stored.
HRESULT KestBuildFontFile(IKFont* font, const std::vector<uint16_t>& codes, KestFontFileBuild& build);
// Writes header, index and data to the stream; E_FAIL on a short write.
HRESULT KestWriteFontFile(const KestFontFileBuild& build, IKStream* out);
