// kesttool ft make <face> <height> <chars.txt|all> <out.ft>   a ".ft" glyph font of a system face
// kesttool ft info <file.ft>                                  what a ".ft" file holds, or why it is refused
// kesttool ft png <file.ft> <sheet.png>                       every glyph on one sheet, in code order
//
// The face is UTF-8 ("ＭＳ ゴシック"), a name the platform maps or a family fontconfig finds
// (another name is refused); the characters file is UTF-8 text whose characters are the codes
// to write (line ends and repeats ignored); "all" writes the whole code page.
#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "platform/echo_text.h"
#include "data/buffer.h"
#include "data/file_stream.h"
#include "platform/font.h"
#include "platform/picture_codec.h"
#include "platform/text.h"
#include "sprite/font_file.h"
#include "sprite/kest_font.h"
#include "tools/kesttool/command.h"

namespace {

// The CP932 codes of a UTF-8 text, ascending, without line ends and repeats.
bool CodesOf(const std::string& utf8, std::vector<uint16_t>& codes, std::string& error) {
    // Bytes can be dropped one at a time because every byte of a multi-byte UTF-8 character is
    // 0x80 or above, so a '\r' or '\n' byte is never part of another character.
    std::string text;
    for (char c : utf8) {
        if (c != '\r' && c != '\n') text += c;
    }
    // The casts matter where char is signed: a plain comparison of such a char with 0xEF would
    // never match.
    if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF && static_cast<unsigned char>(text[1]) == 0xBB &&
        static_cast<unsigned char>(text[2]) == 0xBF)
        text.erase(0, 3);  // a byte-order mark is not a character
    std::string sjis;
    // The text is converted as a whole, so one character without a CP932 form refuses the entire
    // file, and codes is left as the caller passed it.
    if (!kp::Utf8ToSjis(text, sjis)) {
        error = "a character has no CP932 form";
        return false;
    }
    // The set does both the sorting and the removal of repeats.
    std::set<uint16_t> unique;
    for (size_t i = 0; i < sjis.size();) {
        const size_t n = kp::SjisCharLen(sjis, i);
        const auto b0 = static_cast<unsigned char>(sjis[i]);
        // A two-byte character becomes lead byte times 256 plus trail byte: 0x82 0xA0 gives
        // 0x82A0. A one-byte character is its own code, so "A" gives 0x0041.
        unique.insert(n == 2 ? static_cast<uint16_t>(b0 * 256 + static_cast<unsigned char>(sjis[i + 1])) : b0);
        i += n;
    }
    // A NUL in the text would give code 0, which Info and Png skip as an entry without a
    // character. An empty text still succeeds, with no codes.
    unique.erase(0);
    codes.assign(unique.begin(), unique.end());
    return true;
}

// Opens and checks a file; the image on success, else the failed check.
bool ReadFt(const std::string& path, KestFontFileImage& image, std::string& error) {
    ref_ptr<KestFileStream> file(new KestFileStream());
    if (!kesttool::OpenInput(*file, path)) {
        error = kesttool::CannotRead(path);
        return false;
    }
    std::string detail;
    // A null result means that every check passed; otherwise it is the text of the failed one, and
    // the detail is added after a colon only when there is one.
    if (const char* failed = KestReadFontFile(file.get(), image, &detail)) {
        error = path + " is not a glyph font (" + failed + (detail.empty() ? "" : ": " + detail) + ")";
        return false;
    }
    return true;
}

// The output path is touched only after the arguments are checked and the font is built, so an
// earlier failure leaves a file already there as it was.
int Make(const kesttool::Args& a) {
    std::string face;
    if (!kp::Utf8ToSjis(a[1], face)) return kesttool::Misuse("the face name has no CP932 form");
    // A font made for an unknown name falls back to another face: the file would hold glyphs
    // of a face nobody asked for.
    if (!kp::IsKnownFaceName(face.c_str()))
        return kesttool::Fail("no face " + a[1] + " (the names ＭＳ ゴシック, ＭＳ Ｐゴシック, ＭＳ 明朝, ＭＳ Ｐ明朝 " +
                              "and the families fontconfig finds are known)");
    uint32_t height = 0;
    // The upper bound also keeps the later cast to int32_t from changing the value.
    if (!kesttool::ParseU32(a[2], height) || height < 1 || height > 1024)
        return kesttool::Misuse("the height must be 1 to 1024");
    std::vector<uint16_t> codes;
    // The word is compared exactly, so a characters file that is itself named "all" has to be
    // given with a path, such as "./all".
    if (a[3] == "all") {
        codes = KestFontCodePageCodes();
    } else {
        std::vector<uint8_t> bytes;
        if (!kesttool::ReadFile(a[3], bytes)) return kesttool::Fail(kesttool::CannotRead(a[3]));
        std::string error;
        if (!CodesOf(std::string(bytes.begin(), bytes.end()), codes, error)) return kesttool::Fail(a[3] + ": " + error);
    }
    ref_ptr<KestFont> font(new KestFont());
    font->Create(static_cast<int32_t>(height), face.c_str(), 4);
    if (!font->GetSystemFont()) return kesttool::Fail("no system font for the face (are the IPA fonts installed?)");
    KestFontFileBuild build;
    if (FAILED(KestBuildFontFile(font.get(), codes, build))) return kesttool::Fail("no glyph could be made");
    ref_ptr<KestFileStream> out(new KestFileStream());
    if (!out->OpenHostPath(a[4], "wb")) return kesttool::Fail(kesttool::CannotWrite(a[4]));
    const bool written = SUCCEEDED(KestWriteFontFile(build, out.get()));
    if (!written) out->Discard();
    // After a failed write the || stops before CommitOutput, so discarded output is never
    // committed.
    if (!written || !kesttool::CommitOutput(*out)) return kesttool::Fail(kesttool::CannotWrite(a[4]));
    std::printf("%s: %u glyphs, %zu data bytes, %zu codes left out\n", kp::EchoText(a[4]).c_str(), build.count, build.data.size(),
                build.leftOut.size());
    // Codes left out are listed one per line after the summary and do not change the status, which
    // stays 0.
    for (uint16_t code : build.leftOut) std::printf("0x%04X\n", code);
    return 0;
}

int Info(const kesttool::Args& a) {
    KestFontFileImage image;
    std::string error;
    if (!ReadFt(a[1], image, error)) return kesttool::Fail(error);
    std::set<uint16_t> codes;
    std::set<int32_t> heights;
    int32_t minAdvance = 0, maxAdvance = 0;
    size_t packed = 0;
    for (const KestFontFileIndex& e : image.entries) {
        if (e.code == 0) continue;
        // The empty set marks the first counted entry, whose advance replaces the starting 0;
        // otherwise the minimum would stay 0 for positive advances. The code must therefore be
        // inserted after both comparisons. Advances 12, 24, 8 end as 8 and 24.
        if (codes.empty() || e.metrics.advance < minAdvance) minAdvance = e.metrics.advance;
        if (codes.empty() || e.metrics.advance > maxAdvance) maxAdvance = e.metrics.advance;
        codes.insert(e.code);
        heights.insert(e.metrics.height);
        if (e.flags & kKestFontFilePacked) ++packed;
    }
    // This counts every index entry, including those with code 0, while the lines after the data
    // size cover only entries with a code.
    std::printf("glyphs: %zu\n", image.entries.size());
    std::printf("data: %zu bytes\n", image.data.size());
    // Leaving here keeps begin() and rbegin() from being dereferenced on an empty set. A file
    // without codes is still a valid answer, hence status 0.
    if (codes.empty()) {
        std::printf("codes: none\n");
        return 0;
    }
    std::printf("codes: 0x%04X-0x%04X\n", *codes.begin(), *codes.rbegin());
    std::printf("compressed: %zu\n", packed);
    std::string list;
    for (int32_t h : heights) list += (list.empty() ? "" : " ") + std::to_string(h);
    std::printf("heights: %s\n", list.c_str());
    std::printf("advance: %d-%d\n", minAdvance, maxAdvance);
    return 0;
}

int Png(const kesttool::Args& a) {
    KestFontFileImage image;
    std::string error;
    if (!ReadFt(a[1], image, error)) return kesttool::Fail(error);
    ref_ptr<KestFileStream> file(new KestFileStream());
    ref_ptr<KestFont> font(new KestFont());
    // The file is opened again because the stream used by ReadFt ended with that call, and the
    // font loads from a stream of its own.
    if (!kesttool::OpenInput(*file, a[1])) return kesttool::Fail(kesttool::CannotRead(a[1]));
    if (FAILED(font->LoadFromStream(file.get()))) return kesttool::Fail("cannot read " + a[1]);
    std::set<uint16_t> codes;
    // All cells share the largest advance and height found; starting at 1 keeps the sheet from
    // having a zero side.
    int32_t cellW = 1, cellH = 1;
    for (const KestFontFileIndex& e : image.entries) {
        if (e.code == 0) continue;
        codes.insert(e.code);
        cellW = std::max<int32_t>(cellW, e.metrics.advance);
        cellH = std::max<int32_t>(cellH, e.metrics.height);
    }
    if (codes.empty()) return kesttool::Fail(a[1] + " holds no glyph");
    constexpr int32_t kPerRow = 32;
    const int32_t n = static_cast<int32_t>(codes.size());
    kp::PictureData sheet;
    sheet.width = cellW * std::min(n, kPerRow);
    // The division rounds up: 70 glyphs give (70 + 31) / 32 = 3 rows. With fewer than 32 glyphs
    // the sheet is only as wide as they need.
    sheet.height = cellH * ((n + kPerRow - 1) / kPerRow);
    // The size is checked before the pixels are allocated, so an oversized sheet costs no memory.
    if (!kp::IsPictureSizeAllowed(sheet.width, sheet.height)) {
        return kesttool::Fail("the sheet of " + std::to_string(n) + " glyphs would be " + std::to_string(sheet.width) +
                              " x " + std::to_string(sheet.height) + ", larger than the picture bound of " +
                              std::to_string(kp::kMaxPictureSide) + " x " + std::to_string(kp::kMaxPictureSide));
    }
    // Opaque black fills the sheet first, so whatever a glyph does not cover stays black.
    sheet.pixels.assign(size_t(sheet.width) * sheet.height, 0xFF000000u);
    int32_t i = 0;
    for (uint16_t code : codes) {
        const int32_t x0 = (i % kPerRow) * cellW;
        const int32_t y0 = (i / kPerRow) * cellH;
        // Counting up before the mask is fetched leaves an empty cell for a glyph that fails, so
        // later ones keep their places. Index 33 stands in column 1 of row 1.
        ++i;
        IKBuffer* raw = nullptr;
        KestGlyphMetrics m;
        if (FAILED(font->GetGlyphMask(code, &raw, &m)) || !raw) continue;
        ref_ptr<IKBuffer> mask;
        mask.attach(raw);
        const uint8_t* c = mask->GetData();
        for (int32_t y = 0; y < m.height; ++y) {
            for (int32_t x = 0; x < m.advance; ++x) {
                // The mask holds one byte per pixel in rows of exactly m.advance bytes, and the
                // value goes to red, green and blue alike: 0x80 becomes 0xFF808080.
                const uint32_t v = c[y * m.advance + x];
                sheet.pixels[size_t(y0 + y) * sheet.width + x0 + x] = 0xFF000000u | (v << 16) | (v << 8) | v;
            }
        }
    }
    std::vector<uint8_t> png;
    if (!kp::EncodePng(sheet, png) || !kesttool::WriteFile(a[2], png.data(), png.size()))
        return kesttool::Fail(kesttool::CannotWrite(a[2]));
    std::printf("%s: %d x %d, %d glyphs\n", kp::EchoText(a[2]).c_str(), sheet.width, sheet.height, n);
    return 0;
}

int RunFt(const kesttool::Args& a) {
    // Each form needs its exact word count, which is what lets Make, Info and Png index their
    // arguments without checking the size.
    if (a.size() == 5 && a[0] == "make") return Make(a);
    if (a.size() == 2 && a[0] == "info") return Info(a);
    if (a.size() == 3 && a[0] == "png") return Png(a);
    return kesttool::UsageError("ft");
}

}  // namespace

// Nothing ties these texts to RunFt, so a form added or changed there has to be changed here by
// hand too.
KESTTOOL_COMMAND("ft",
                 "ft make <face> <height> <chars.txt|all> <out.ft> | ft info <file.ft> | "
                 "ft png <file.ft> <sheet.png>",
                 "Makes a glyph font file from a system face, says what one holds, or draws its glyphs on a sheet.\n"
                 "make: Makes a glyph font file of a system face for the given characters or the whole code page.\n"
                 "info: Says what a glyph font file holds, or why it is refused.\n"
                 "png: Draws every glyph of a glyph font file on one sheet, in code order.",
                 "ft make 'ＭＳ ゴシック' 24 all gothic24.ft\n"
                 "ft info gothic24.ft\n"
                 "ft png gothic24.ft sheet.png",
                 RunFt);
