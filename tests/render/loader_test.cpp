// The picture loaders of module/loader.dll, loaded through the interface manager: what each
// decodes, and that damaged files are refused cleanly.
#include <gtest/gtest.h>

#include <cstring>

#include "data/cdb.h"
#include "data/picture_bmp.h"
#include "data/picture_pgx.h"
#include "picture_fixture.h"

using namespace kest_picture_test;

namespace {

// One picture case: the loader class, the file bytes to feed it and what the decoded picture must
// report. The table built from these serves two tests, one comparing the result exactly and one
// cutting and damaging the same bytes.
struct Decoded {
    const char* name;
    const GUID* cls;
    std::vector<uint8_t> file;
    int32_t width;
    int32_t height;
    bool alpha;
    // Rows run from the top down and each value is 0xAARRGGBB. Where alpha is false the top byte
    // must be 0, because the comparison covers all 32 bits.
    std::vector<uint32_t> pixels;
};

// The info bytes travel in the file as its description, and an empty vector passes size 0. A
// failed encode marks the test as failed but still returns the buffer, since EXPECT does not stop
// a helper that returns a value.
std::vector<uint8_t> Pgx(const kp::PictureData& p, const std::vector<uint8_t>& info = {}) {
    std::vector<uint8_t> out;
    EXPECT_EQ(KestEncodePgx(p, info.data(), static_cast<uint32_t>(info.size()), out), S_OK);
    return out;
}

std::vector<uint8_t> Bmp(const kp::PictureData& p, int32_t bits, bool topDown) {
    std::vector<uint8_t> out;
    EXPECT_EQ(KestEncodeBmp(p, bits, topDown, out), S_OK);
    return out;
}

// Works on its own copy, so the caller can go on using the pixels with their alpha: 0x80123456
// becomes 0x00123456 here.
std::vector<uint32_t> WithoutAlpha(std::vector<uint32_t> pixels) {
    for (uint32_t& p : pixels) p &= 0x00FFFFFFu;
    return pixels;
}

// One small file of each type and form, with the pixels it must give.
std::vector<Decoded> Pictures() {
    std::vector<Decoded> out;
    const kp::PictureData alpha = Pattern(5, 4, true);
    // Three pixels of 24 bits take 9 bytes and a BMP row is padded to 12, so this width also makes
    // the loader skip padding.
    const kp::PictureData opaque = Pattern(3, 2, false, 7);
    kp::PictureData stray = alpha;  // alpha bytes present, but the picture says no alpha
    stray.alpha = false;
    out.push_back({"pgx alpha", &CLSID_KestLoaderPgx, Pgx(alpha), 5, 4, true, alpha.pixels});
    // The source pixels still have bytes in their alpha position, but the flag rules: the expected
    // values have the top byte cleared.
    out.push_back({"pgx opaque", &CLSID_KestLoaderPgx, Pgx(stray), 5, 4, false, WithoutAlpha(alpha.pixels)});

    // The two row orders share one expected list, so a loader that ignored the order would return
    // one of them upside down.
    out.push_back({"bmp 24 bottom-up", &CLSID_KestLoaderBmp, Bmp(opaque, 24, false), 3, 2, false, opaque.pixels});
    out.push_back({"bmp 24 top-down", &CLSID_KestLoaderBmp, Bmp(opaque, 24, true), 3, 2, false, opaque.pixels});
    std::vector<uint8_t> bmp32 = Bmp(opaque, 32, false);
    // Pixel data starts at 54, after the 14-byte file header and the 40-byte info header, and + 3
    // reaches the fourth byte of the first pixel. Six pixels of 4 bytes need no padding, so i
    // takes 57, 61 and so on to 77. The value 0x7F must not turn up as alpha.
    for (size_t i = 54 + 3; i < bmp32.size(); i += 4) bmp32[i] = 0x7F;  // unused fourth bytes
    out.push_back({"bmp 32 without alpha", &CLSID_KestLoaderBmp, bmp32, 3, 2, false, opaque.pixels});
    out.push_back({"bmp 32 alpha", &CLSID_KestLoaderBmp, Bmp(alpha, 32, false), 5, 4, true, alpha.pixels});
    out.push_back({"bmp 32 alpha top-down", &CLSID_KestLoaderBmp, Bmp(alpha, 32, true), 5, 4, true, alpha.pixels});

    // Png takes width, height, bit depth, colour type and the packed samples, then optionally a
    // palette and transparency data. Colour type 2 is RGB, so the bytes 1, 2, 3 become 0x010203.
    const std::vector<uint8_t> rgb = Png(2, 2, 8, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    out.push_back({"png rgb", &CLSID_KestLoaderPng, rgb, 2, 2, false,
                   {0x010203, 0x040506, 0x070809, 0x0A0B0C}});
    // Colour type 6 stores alpha last, while the decoded value has it in the top byte: 10 20 30 40
    // becomes 0x40102030.
    const std::vector<uint8_t> rgba = Png(2, 1, 8, 6, {0x10, 0x20, 0x30, 0x40, 0xA0, 0xB0, 0xC0, 0xFF});
    out.push_back({"png rgba", &CLSID_KestLoaderPng, rgba, 2, 1, true, {0x40102030, 0xFFA0B0C0}});
    // 0x18 is 00 01 10 00 in binary: indexes 0, 1 and 2, then two bits of padding. The
    // transparency data covers entry 0 alone with 0x80, and the entries it does not reach are
    // opaque.
    const std::vector<uint8_t> palette2 = Png(3, 1, 2, 3, {0x18}, {0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF}, {0x80});
    out.push_back({"png 2-bit palette with transparency", &CLSID_KestLoaderPng, palette2, 3, 1, true,
                   {0x80FF0000, 0xFF00FF00, 0xFF0000FF}});
    // The indexes are 1, 0, so the second palette entry comes out first. With no transparency data
    // the picture reports no alpha and the top bytes stay 0.
    const std::vector<uint8_t> palette8 = Png(2, 1, 8, 3, {1, 0}, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66});
    out.push_back({"png 8-bit palette", &CLSID_KestLoaderPng, palette8, 2, 1, false, {0x445566, 0x112233}});
    const std::vector<uint8_t> grey = Png(2, 1, 8, 0, {0x10, 0xF0});
    out.push_back({"png grey", &CLSID_KestLoaderPng, grey, 2, 1, false, {0x101010, 0xF0F0F0}});
    // The transparent grey is a big-endian 16-bit number even at depth 8, here 0x0010. The pixel
    // that equals it gets alpha 0 and keeps its colour, and the other becomes opaque.
    const std::vector<uint8_t> greyKey = Png(2, 1, 8, 0, {0x10, 0xF0}, {}, {0x00, 0x10});
    out.push_back({"png grey with transparent key", &CLSID_KestLoaderPng, greyKey, 2, 1, true,
                   {0x00101010, 0xFFF0F0F0}});
    // 0xA0 starts with the bits 1, 0, 1, and one bit of grey stretches to the full range: white,
    // black, white.
    const std::vector<uint8_t> grey1 = Png(3, 1, 1, 0, {0xA0});
    out.push_back({"png 1-bit grey", &CLSID_KestLoaderPng, grey1, 3, 1, false, {0xFFFFFF, 0, 0xFFFFFF}});
    // Samples of 16 bits come out as their high byte: grey 0xABCD gives 0xAB in all three channels
    // and alpha 0x8000 gives 0x80.
    const std::vector<uint8_t> greyAlpha16 = Png(1, 1, 16, 4, {0xAB, 0xCD, 0x80, 0x00});
    out.push_back({"png 16-bit grey and alpha", &CLSID_KestLoaderPng, greyAlpha16, 1, 1, true, {0x80ABABAB}});
    const std::vector<uint8_t> rgb16 = Png(1, 1, 16, 2, {0xFF, 0xFF, 0x00, 0x00, 0x12, 0x34});
    out.push_back({"png 16-bit rgb", &CLSID_KestLoaderPng, rgb16, 1, 1, false, {0xFF0012}});
    return out;
}

// A 16 x 16 JPEG: left half one colour, right half another.
kp::PictureData TwoColours() {
    kp::PictureData p;
    p.width = 16;
    p.height = 16;
    // The colour edge at x = 8 lies on the border of JPEG's 8 x 8 blocks, which keeps the
    // disturbance near it small.
    for (int32_t y = 0; y < 16; ++y) {
        for (int32_t x = 0; x < 16; ++x) p.pixels.push_back(x < 8 ? 0xC03020u : 0x2040C0u);
    }
    return p;
}

std::vector<uint8_t> Jpeg() {
    std::vector<uint8_t> out;
    EXPECT_TRUE(kp::EncodeJpeg(TwoColours(), 95, out));
    return out;
}

// Compares all four bytes, so against a constant with a zero top byte the decoded top byte must be
// near 0 too. With tolerance 8, a channel of 0x38 passes against 0x30 and 0x39 fails.
bool Near(uint32_t a, uint32_t b, int tolerance) {
    for (int s = 0; s < 32; s += 8) {
        const int d = int((a >> s) & 0xFF) - int((b >> s) & 0xFF);
        if (d > tolerance || d < -tolerance) return false;
    }
    return true;
}

}  // namespace

TEST(PictureLoaders, ModuleRegistersTheFourLoaders) {
    LoaderScope scope;
    ASSERT_EQ(scope.loaded, S_OK);
    for (const GUID* cls : {&CLSID_KestLoaderPgx, &CLSID_KestLoaderBmp, &CLSID_KestLoaderJpg, &CLSID_KestLoaderPng}) {
        ref_ptr<IKBgLoader> loader = Loader(*cls);
        ASSERT_TRUE(loader.get());
        EXPECT_EQ(loader->Reserved(), E_NOTIMPL);
        // A null stream has to come back as a failure code; failing HRESULTs are negative, so the
        // exact code is left open.
        EXPECT_LT(loader->CanLoad(nullptr), 0);
    }
    // Nothing is published: the manager makes a loader for every load.
    ref_ptr<IUnknown> published;
    EXPECT_EQ(KestQueryInstance<IUnknown>(CLSID_KestLoaderPng, published), E_FAIL);
}

TEST(PictureLoaders, EachTypeDecodesToTheExpectedPixels) {
    LoaderScope scope;
    ASSERT_EQ(scope.loaded, S_OK);
    for (const Decoded& d : Pictures()) {
        SCOPED_TRACE(d.name);
        // Starts as a failure, so S_OK below can only come from the load itself. The tests of
        // damaged files start from S_OK for the opposite reason.
        HRESULT hr = E_FAIL;
        ref_ptr<IKBg> bg = LoadWith(*d.cls, d.file, &hr);
        ASSERT_EQ(hr, S_OK);
        ASSERT_TRUE(bg.get());
        int32_t w = 0;
        int32_t h = 0;
        bg->QuerySize(&w, &h);
        EXPECT_EQ(w, d.width);
        EXPECT_EQ(h, d.height);
        EXPECT_EQ(bg->GetAlphaChannel(), d.alpha);
        EXPECT_EQ(PixelsOf(bg.get()), d.pixels);
        EXPECT_EQ(bg->GetInfo(), nullptr);  // no description
    }
}

TEST(PictureLoaders, JpegDecodesCloseToTheSource) {
    LoaderScope scope;
    HRESULT hr = E_FAIL;
    ref_ptr<IKBg> bg = LoadWith(CLSID_KestLoaderJpg, Jpeg(), &hr);
    ASSERT_EQ(hr, S_OK);
    EXPECT_FALSE(bg->GetAlphaChannel());
    const std::vector<uint32_t> px = PixelsOf(bg.get());
    // The size is asserted before indexing, as the loop reads up to element 15 * 16 + 13 = 253.
    ASSERT_EQ(px.size(), 256u);
    // Columns 2 and 13 lie well inside the two halves, away from the edge at 8 where lossy coding
    // distorts most.
    for (int32_t y : {0, 7, 15}) {
        EXPECT_TRUE(Near(px[size_t(y) * 16 + 2], 0xC03020u, 8)) << std::hex << px[size_t(y) * 16 + 2];
        EXPECT_TRUE(Near(px[size_t(y) * 16 + 13], 0x2040C0u, 8)) << std::hex << px[size_t(y) * 16 + 13];
    }
}

TEST(PictureLoaders, CanLoadChecksTheSignatureAndLeavesThePosition) {
    LoaderScope scope;
    const std::vector<uint8_t> png = Png(1, 1, 8, 0, {0x33});
    // A stream positioned after some other bytes: the loader starts there.
    std::vector<uint8_t> bytes = Bytes("junk!");
    bytes.insert(bytes.end(), png.begin(), png.end());
    ref_ptr<KestMemStream> s = StreamOf(bytes);
    s->Seek(5);
    struct Case {
        const GUID* cls;
        bool accepts;
    };
    for (const Case& c : {Case{&CLSID_KestLoaderPgx, false}, Case{&CLSID_KestLoaderBmp, false},
                          Case{&CLSID_KestLoaderJpg, false}, Case{&CLSID_KestLoaderPng, true}}) {
        EXPECT_EQ(SUCCEEDED(Loader(*c.cls)->CanLoad(s.get())), c.accepts);
        // The same stream goes to all four loaders in turn, so one that moved the position would
        // make the next look for its signature in the wrong place.
        EXPECT_EQ(s->Tell(), 5u);
    }
    IKBg* raw = nullptr;
    ASSERT_EQ(Loader(CLSID_KestLoaderPng)->Load(s.get(), &raw, 0), S_OK);
    ref_ptr<IKBg> bg;
    bg.attach(raw);
    // The single grey sample 0x33 fills three channels, which shows that decoding started at byte
    // 5 and not at the start of the stream.
    EXPECT_EQ(PixelsOf(bg.get()), std::vector<uint32_t>{0x333333});
}

TEST(PictureLoaders, PgxDescriptionBecomesTheInfoNode) {
    LoaderScope scope;
    ref_ptr<IKCDBNode> root = KestCreateCDBNode();
    root->GetLong("PgxInfo/num")->Set(4);
    // SetAt takes the value first and the index second: this stores 20 at index 0, as the GetAt(0)
    // below confirms.
    root->GetLongArray("LayerInfo/%text/0/rect")->SetAt(20, 0);
    IKBuffer* raw = nullptr;
    root->SaveToBuffer(&raw);
    ref_ptr<IKBuffer> image;
    image.attach(raw);
    // A copy of the saved image, which goes into the good picture as it is and is the base for the
    // damaged one further down.
    std::vector<uint8_t> info(image->GetData(), image->GetData() + image->GetSize());

    ref_ptr<IKBg> bg = LoadWith(CLSID_KestLoaderPgx, Pgx(Pattern(4, 2, false), info));
    ASSERT_TRUE(bg.get());
    ASSERT_NE(bg->GetInfo(), nullptr);
    EXPECT_EQ(bg->GetInfo()->GetLong("PgxInfo/num")->Get(), 4);
    EXPECT_EQ(bg->GetInfo()->GetLongArray("LayerInfo/%text/0/rect")->GetAt(0), 20);

    // A description that begins like an image but does not load whole fails the picture.
    std::vector<uint8_t> damaged = info;
    damaged[8] ^= 0x40;  // size of the entry table
    HRESULT hr = S_OK;
    EXPECT_FALSE(LoadWith(CLSID_KestLoaderPgx, Pgx(Pattern(4, 2, false), damaged), &hr).get());
    EXPECT_LT(hr, 0);
}

TEST(PictureLoaders, DamagedHeadersAreRefused) {
    LoaderScope scope;
    const std::vector<uint8_t> pgx = Pgx(Pattern(4, 3, true));
    const std::vector<uint8_t> bmp = Bmp(Pattern(3, 2, false), 24, false);
    const std::vector<uint8_t> png = Png(2, 1, 8, 0, {1, 2});
    // Overwrites bytes in a copy and leaves the original for the next case. The file never grows,
    // so at plus the patch length must stay within it.
    auto patched = [](std::vector<uint8_t> b, size_t at, std::vector<uint8_t> bytes) {
        std::copy(bytes.begin(), bytes.end(), b.begin() + long(at));
        return b;
    };
    // Flips one bit of a stored CRC. Offset 8 + 8 + 13 passes the signature, the chunk length and
    // type, and the header data, which lands on the header's CRC. Counting back 12 + 1 from the
    // end passes the 12-byte end chunk and hits the last CRC byte of the data chunk.
    auto withPngChunkCrcBroken = [&](size_t at) {
        std::vector<uint8_t> b = png;
        b[at] ^= 1;
        return b;
    };
    struct Case {
        const char* name;
        const GUID* cls;
        std::vector<uint8_t> file;
    };
    // PGX and BMP numbers are little-endian, PNG ones big-endian: {0x01, 0x40, 0, 0} is 16385 in a
    // PGX, {0, 1, 0x86, 0xA0} is 100000 in a PNG. The PGX is 4 x 3, so claiming 4 rows leaves its
    // pixels short and claiming 2 leaves some over. The BMP is 54 + 2 * 12 = 78 bytes, so a pixel
    // offset of 0x60 = 96 lies past its end. A height of -2^31 has no positive counterpart in 32
    // bits.
    const Case cases[] = {
        {"pgx version 2", &CLSID_KestLoaderPgx, patched(pgx, 4, {2})},
        {"pgx unknown flag", &CLSID_KestLoaderPgx, patched(pgx, 16, {3})},
        {"pgx width 0", &CLSID_KestLoaderPgx, patched(pgx, 8, {0, 0, 0, 0})},
        {"pgx width 16385", &CLSID_KestLoaderPgx, patched(pgx, 8, {0x01, 0x40, 0, 0})},
        {"pgx width that overflows", &CLSID_KestLoaderPgx, patched(pgx, 8, {0xFF, 0xFF, 0xFF, 0xFF})},
        {"pgx 16384 x 16384 from a few bytes", &CLSID_KestLoaderPgx, patched(pgx, 8, {0, 0x40, 0, 0, 0, 0x40, 0, 0})},
        {"pgx description past the end", &CLSID_KestLoaderPgx, patched(pgx, 20, {0xF0, 0xFF, 0xFF, 0xFF})},
        {"pgx description not an image", &CLSID_KestLoaderPgx, patched(pgx, 20, {16})},
        {"pgx pixels too short", &CLSID_KestLoaderPgx, patched(pgx, 12, {4})},
        {"pgx pixels too long", &CLSID_KestLoaderPgx, patched(pgx, 12, {2})},
        {"bmp 16 bits", &CLSID_KestLoaderBmp, patched(bmp, 28, {16})},
        {"bmp run-length compression", &CLSID_KestLoaderBmp, patched(bmp, 30, {1})},
        {"bmp two planes", &CLSID_KestLoaderBmp, patched(bmp, 26, {2})},
        {"bmp core header", &CLSID_KestLoaderBmp, patched(bmp, 14, {12})},
        {"bmp height -2^31", &CLSID_KestLoaderBmp, patched(bmp, 22, {0, 0, 0, 0x80})},
        {"bmp width 0", &CLSID_KestLoaderBmp, patched(bmp, 18, {0, 0, 0, 0})},
        {"bmp huge width", &CLSID_KestLoaderBmp, patched(bmp, 18, {0xFF, 0xFF, 0xFF, 0x7F})},
        {"bmp rows past the end", &CLSID_KestLoaderBmp, patched(bmp, 10, {0x60})},
        {"bmp pixels inside the header", &CLSID_KestLoaderBmp, patched(bmp, 10, {20})},
        {"png header CRC", &CLSID_KestLoaderPng, withPngChunkCrcBroken(8 + 8 + 13)},
        {"png data CRC", &CLSID_KestLoaderPng, withPngChunkCrcBroken(png.size() - 12 - 1)},
        {"png width 0", &CLSID_KestLoaderPng, patched(png, 16, {0, 0, 0, 0})},
        {"png 100000 x 100000", &CLSID_KestLoaderPng, patched(png, 16, {0, 1, 0x86, 0xA0, 0, 1, 0x86, 0xA0})},
        {"png bad colour type", &CLSID_KestLoaderPng, patched(png, 25, {5})},
        {"jpeg only the start marker", &CLSID_KestLoaderJpg, {0xFF, 0xD8, 0xFF}},
        {"jpeg garbage after the marker", &CLSID_KestLoaderJpg, {0xFF, 0xD8, 0xFF, 0x00, 0x12, 0x34, 0x56}},
    };
    for (const Case& c : cases) {
        HRESULT hr = S_OK;
        EXPECT_FALSE(LoadWith(*c.cls, c.file, &hr).get()) << c.name;
        EXPECT_LT(hr, 0) << c.name;
    }
}

// Every file cut short is refused, and no single damaged byte crashes a loader.
TEST(PictureLoaders, TruncatedAndCorruptedFilesAreRefusedCleanly) {
    LoaderScope scope;
    std::vector<std::pair<const GUID*, std::vector<uint8_t>>> files;
    for (const Decoded& d : Pictures()) files.emplace_back(d.cls, d.file);
    // The JPEG is added here because its pixels are only close to the source, so it has no place
    // in the table of exact results.
    files.emplace_back(&CLSID_KestLoaderJpg, Jpeg());
    for (const auto& [cls, file] : files) {
        // Runs from the empty file to one byte short of the whole, so a loader must notice even a
        // missing last byte. Each length is a full load, which is a reason to keep the pictures
        // small.
        for (size_t n = 0; n < file.size(); ++n) {
            const std::vector<uint8_t> cut(file.begin(), file.begin() + long(n));
            HRESULT hr = S_OK;
            EXPECT_FALSE(LoadWith(*cls, cut, &hr).get()) << "cut at " << n << " of " << file.size();
            EXPECT_LT(hr, 0);
        }
        for (size_t i = 0; i < file.size(); ++i) {
            std::vector<uint8_t> bad = file;
            // XOR with a nonzero value changes the byte whatever it was, for example 0x00 to 0xA5,
            // so no round repeats the intact file.
            bad[i] ^= 0xA5;
            LoadWith(*cls, bad);  // accepted or refused, but never a crash or an endless loop
        }
    }
}
