// Standing-picture files: the canvas, composition of still and animated faces (patches checked
// pixel by pixel), the eye-blink schedule on the program's generator, tints, the shared layer
// cache, and damaged files refused cleanly.
#include <gtest/gtest.h>

#include <functional>

#include "director/stx_sprite.h"
#include "pixel/kernel_table.h"
#include "platform/random.h"
#include "sprite/sprite_bg.h"
#include "tests/director/stx_fixture.h"

namespace {

using namespace stx_test;

// The tests build small character archives in memory, open them, ask for a cloth and a face, and
// compare the resulting pixels with values worked out again from the same picture seeds. A file
// goes in either through Open, from a stream, or through Load, by name. Only the second way puts
// its pictures in the shared cache, so tests that look there must use Load. For sprites the order
// is file first, then stand, then a frame pass with the sprite under the root. Comparisons masked
// with this constant ignore the alpha byte and check colour alone.
constexpr uint32_t kRgb = 0x00FFFFFFu;

// The pixel a layer of holes leaves over the base: the layer's where it is opaque.
uint32_t Over(const kp::PictureData& layer, int32_t x, int32_t y, uint32_t below) {
    // Rows are stored one after another, so a pixel sits at y * width + x; the caller keeps x and
    // y inside the layer. The fixture makes alpha either 0 or 255, which is why a plain choice
    // between layer and base is enough and no blending is computed.
    const uint32_t p = layer.pixels[static_cast<size_t>(y) * layer.width + x];
    return (p >> 24) != 0 ? p & kRgb : below & kRgb;
}

// Covers three sources for the canvas: no override, an override of all zeros, which counts as none
// and leaves 0,0,40,60 from StxInfo, and a real one, which replaces all four edges.
TEST_F(StxTest, CanvasFromStxInfoOrTheSetOverride) {
    struct Case {
        bool set;
        RECT override_;
        RECT canvas;
    };
    const Case cases[] = {
        {false, {}, {0, 0, 40, 60}},
        {true, {0, 0, 0, 0}, {0, 0, 40, 60}},
        {true, {10, 20, 790, 600}, {10, 20, 790, 600}},
    };
    for (const Case& k : cases) {
        StxBuilder b = Character();
        // The builder is made anew for each case, so an override written here cannot leak into the
        // next one.
        if (k.set) b.SetRect("LayerInfo/%%set/0/rect", k.override_);
        HRESULT hr = E_FAIL;
        ref_ptr<KestStxFile> file = Open(b.Bytes(), &hr);
        ASSERT_EQ(hr, S_OK);
        EXPECT_EQ(file->GetCanvas().left, k.canvas.left);
        EXPECT_EQ(file->GetCanvas().top, k.canvas.top);
        EXPECT_EQ(file->GetCanvas().right, k.canvas.right);
        EXPECT_EQ(file->GetCanvas().bottom, k.canvas.bottom);
        // The sprite takes the canvas's place and size.
        ref_ptr<KestStxSprite> sprite(new KestStxSprite());
        ASSERT_EQ(sprite->SetStxFile(file.get()), S_OK);
        EXPECT_EQ(sprite->GetPosition()[0], static_cast<float>(k.canvas.left));
        EXPECT_EQ(sprite->GetPosition()[1], static_cast<float>(k.canvas.top));
    }
    // A file that was never opened has no canvas to give, and the sprite must report that as a
    // failure.
    ref_ptr<KestStxFile> unopened(new KestStxFile());
    EXPECT_EQ(ref_ptr<KestStxSprite>(new KestStxSprite())->SetStxFile(unopened.get()), E_FAIL);
}

// Faces 0 of both cloths have a single layer, so GetData merges it into the base even though the
// flatten argument is false, and the face list comes back empty.
TEST_F(StxTest, StillFacesAreDrawnOntoACopyOfTheBase) {
    ref_ptr<KestStxFile> file = Load(Character().Bytes());
    const kp::PictureData body = Picture(40, 60, 1);
    const kp::PictureData body2 = Picture(40, 60, 2);
    const kp::PictureData f0 = Picture(10, 10, 3, true);
    struct Case {
        const char* cloth;
        int32_t face;
        const kp::PictureData* base;
    };
    for (const Case& k : {Case{"casual", 0, &body}, Case{"formal", 0, &body2}}) {
        KestStxData data;
        ASSERT_EQ(file->GetData(k.cloth, k.face, &data, false), S_OK);
        EXPECT_TRUE(data.faces.empty());
        const std::vector<uint32_t> got = PixelsOf(data.base.get());
        for (int32_t y = 0; y < 60; ++y) {
            for (int32_t x = 0; x < 40; ++x) {
                uint32_t expected = k.base->pixels[y * 40 + x] & kRgb;
                // Face pixels are looked up relative to the layer's corner at (10, 10). At (10,
                // 10) the layer pixel is (0, 0), a hole since 0 % 3 == 0, so the body shows; at
                // (11, 10) it is (1, 0), opaque, so the face shows.
                if (x >= 10 && x < 20 && y >= 10 && y < 20) expected = Over(f0, x - 10, y - 10, expected);
                ASSERT_EQ(got[y * 40 + x] & kRgb, expected) << k.cloth << " " << x << "," << y;
            }
        }
    }
    // The cached body itself was never drawn on.
    IKBg* cached = nullptr;
    // The key joins the path the file was loaded by and the layer name. FindCached hands over a
    // reference, which attach takes on without adding another, so it is released once when held
    // goes away.
    ASSERT_EQ(pictures->FindCached("[pic/a.stx:body]", &cached), S_OK);
    ref_ptr<IKBg> held;
    held.attach(cached);
    for (int32_t i = 0; i < 40 * 60; ++i) ASSERT_EQ(PixelsOf(cached)[i] & kRgb, body.pixels[i] & kRgb);

    // The stand sprite shows it without a face sprite.
    ref_ptr<KestStxSprite> sprite(new KestStxSprite());
    root->AddChild(sprite.get(), 0);
    sprite->SetStxFile(file.get());
    sprite->STX_SetStand("casual", 0, 0, 0);
    Frame(16);
    EXPECT_TRUE(sprite->GetBaseSprite() != nullptr);
    EXPECT_TRUE(sprite->GetFaceSprite() == nullptr);
    sprite->RemoveFromParent();
}

// With several layers and no flattening, each layer becomes its own opaque-looking patch: its
// holes are already filled from the body below, so a patch can be shown alone over the stand.
TEST_F(StxTest, AnimatedFacesBecomePatchesOfTheWholeStand) {
    ref_ptr<KestStxFile> file = Open(Character().Bytes());
    const kp::PictureData body = Picture(40, 60, 1);
    KestStxData data;
    ASSERT_EQ(file->GetData("casual", 2, &data, false), S_OK);
    // Only the first layer, e0, carries the option in the fixture; e1 and e2 have none, and the
    // face still counts as an eye face.
    EXPECT_EQ(data.option, "eye");
    ASSERT_EQ(data.faces.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const kp::PictureData layer = Picture(10, 6, 5 + static_cast<uint32_t>(i), true);
        const std::vector<uint32_t> got = PixelsOf(data.faces[i].picture.get());
        // A patch has the size of the layer's rectangle, 10 x 6 = 60 pixels, not that of the 40 x
        // 60 canvas.
        ASSERT_EQ(got.size(), 60u);
        EXPECT_EQ(data.faces[i].rect.left, 12);
        for (int32_t y = 0; y < 6; ++y) {
            for (int32_t x = 0; x < 10; ++x) {
                // The patch starts at (12, 8) on the body, so patch pixel (0, 0) lies over body
                // pixel 8 * 40 + 12 = 332.
                ASSERT_EQ(got[y * 10 + x] & kRgb, Over(layer, x, y, body.pixels[(y + 8) * 40 + x + 12])) << i;
            }
        }
    }
    // Flattening draws the first layer onto the base and keeps the others.
    ASSERT_EQ(file->GetData("casual", 2, &data, true), S_OK);
    EXPECT_EQ(data.faces.size(), 2u);
    // Stand pixel (13, 8) is layer pixel (1, 0), which is opaque because 1 % 3 is not 0. The
    // colour must therefore come from e0, proving that the layer was drawn.
    EXPECT_EQ(PixelsOf(data.base.get())[8 * 40 + 13] & kRgb, Over(Picture(10, 6, 5, true), 1, 0, body.pixels[8 * 40 + 13]));
}

TEST_F(StxTest, EyeScheduleFromTheProgramsGenerator) {
    ref_ptr<KestStxFile> file = Open(Character().Bytes());
    // Seeding has to come before STX_SetStand, since that call draws the random waits; the local
    // copy below starts from the same seed.
    kp::SeedScriptRandom(1234);
    uint32_t state = 1234;
    auto r = [&](int32_t n) {
        // The same step as the Microsoft C runtime's rand: the unsigned product wraps at 32 bits
        // and bits 16 to 30 form the result, 0 to 32767.
        state = state * 214013u + 2531011u;
        return static_cast<int32_t>((state >> 16) & 32767) % n;
    };
    // The four draws must stay in this order, because each one advances the state. They give waits
    // of 2000 to 4999, 5000 to 6999, 2000 to 3999 and 4000 to 5999 ms; the ten short steps between
    // them are fixed and add 800 ms to the total.
    const int32_t d1 = 2000 + r(3000);
    const int32_t d4 = 5000 + r(2000);
    const int32_t d8 = 2000 + r(2000);
    const int32_t d11 = 4000 + r(2000);
    const std::vector<std::pair<int32_t, int32_t>> expected = {
        {0, d1}, {1, 50}, {2, 120}, {0, d4}, {2, 120}, {1, 50}, {2, 120},
        {0, d8}, {1, 50}, {2, 120}, {0, d11}, {1, 50}, {2, 120}, {0, 0}};

    ref_ptr<KestStxSprite> sprite(new KestStxSprite());
    root->AddChild(sprite.get(), 0);
    sprite->SetStxFile(file.get());
    sprite->STX_SetStand("casual", 2, 0, 0);
    ASSERT_EQ(sprite->GetEyeSchedule().size(), expected.size());
    uint32_t total = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(sprite->GetEyeSchedule()[i].index, expected[i].first) << i;
        EXPECT_EQ(sprite->GetEyeSchedule()[i].duration, expected[i].second) << i;
        total += static_cast<uint32_t>(expected[i].second);
    }
    EXPECT_EQ(sprite->GetEyeTotal(), total);

    // The face sprite shows the state's patch: frames moved to chosen times.
    auto shown = [&]() {
        IKBg* picture = nullptr;
        RECT rect;
        EXPECT_EQ(sprite->GetFaceSprite()->GetBg(&picture, &rect), S_OK);
        ref_ptr<IKBg> held;
        held.attach(picture);
        for (size_t i = 0; i < sprite->GetData().faces.size(); ++i) {
            if (sprite->GetData().faces[i].picture.get() == picture) return static_cast<int32_t>(i);
        }
        return -1;
    };
    // The times sit on the edges of the steps: at d1 - 1 the first wait still holds, at d1 the
    // next state begins, and 50 + 120 ms later state 0 is back. The last entry goes one whole
    // cycle further, so it shows that the schedule repeats.
    const std::pair<int32_t, int32_t> times[] = {
        {0, 0}, {d1 - 1, 0}, {d1, 1}, {d1 + 50, 2}, {d1 + 170, 0}, {static_cast<int32_t>(total) + d1, 1}};
    int32_t now = 0;
    for (auto [at, index] : times) {
        // Frame takes elapsed time, not a point in time, hence the difference from the previous
        // entry; the times must therefore be listed in ascending order.
        Frame(at - now);
        now = at;
        ASSERT_TRUE(sprite->GetFaceSprite() != nullptr);
        EXPECT_EQ(shown(), index) << "at " << at;
        EXPECT_EQ(sprite->GetFaceSprite()->GetPosition()[0], 12.0f);
    }

    // Two layers under the same schedule: state 2 shows layer 0. Without the option the
    // schedule stays empty and layer 0 shows for good.
    kp::SeedScriptRandom(1234);
    sprite->STX_SetStand("casual", 3, 0, 0);
    Frame(d1 + 50);  // state 2
    EXPECT_EQ(shown(), 0);
    ref_ptr<KestStxSprite> plain(new KestStxSprite());
    root->AddChild(plain.get(), 0);
    plain->SetStxFile(file.get());
    plain->STX_SetStand("casual", 4, 0, 0);
    EXPECT_TRUE(plain->GetEyeSchedule().empty());
    // The steps add up to 8016 ms, well past 4999, the longest first wait an eye schedule could
    // have, so a blink would have had time to start.
    for (int32_t ms : {16, 3000, 5000}) {
        Frame(ms);
        IKBg* picture = nullptr;
        RECT rect;
        ASSERT_EQ(plain->GetFaceSprite()->GetBg(&picture, &rect), S_OK);
        EXPECT_EQ(picture, plain->GetData().faces[0].picture.get());
        picture->Release();
    }
    sprite->RemoveFromParent();
    plain->RemoveFromParent();
}

// The tint holds red, green and blue in its upper bytes and the strength in the lowest. The three
// sprites share one file: no tint, a colour of strength 0, which must change no pixel, and the
// same colour at full strength.
TEST_F(StxTest, TintsOverlayTheOwnPicturesOnly) {
    ref_ptr<KestStxFile> file = Load(Character().Bytes());
    auto make = [&](uint32_t tint) {
        ref_ptr<KestStxSprite> s(new KestStxSprite());
        s->SetStxFile(file.get());
        s->STX_SetStand("casual", 2, 0, tint);
        return s;
    };
    ref_ptr<KestStxSprite> plain = make(0);
    ref_ptr<KestStxSprite> clear = make(0x3366CC00u);
    ref_ptr<KestStxSprite> full = make(0x3366CCFFu);

    // Both sprites took the base from the cache; the untinted one still shows it.
    IKBg* cached = nullptr;
    ASSERT_EQ(pictures->FindCached("[pic/a.stx:body]", &cached), S_OK);
    ref_ptr<IKBg> held;
    held.attach(cached);
    EXPECT_EQ(plain->GetData().base.get(), cached);
    // A different pointer shows that the tint went onto a separate picture; drawing on the cached
    // one would recolour every sprite that uses it.
    EXPECT_NE(full->GetData().base.get(), cached);
    EXPECT_EQ(PixelsOf(clear->GetData().base.get()), PixelsOf(cached));

    const auto& k = KestPixelKernels;
    auto overlay = [&](uint32_t d, bool dstAlpha) {
        // The tint 0x3366CCFF rearranged with alpha on top, as the pixel kernels take it. The
        // kernel is run on one pixel and writes into d, which is a copy, so the source list stays
        // unchanged.
        uint32_t s = 0xFF3366CCu;
        (dstAlpha ? k.layer21Alpha.fn : k.layer21Full.fn)(&d, &s, 1);
        return d;
    };
    // The two lists run in parallel, base first and then the three patches, so index 0 in a
    // failure message means the base and 1 to 3 the faces.
    std::vector<IKBg*> before = {plain->GetData().base.get()};
    std::vector<IKBg*> after = {full->GetData().base.get()};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(PixelsOf(clear->GetData().faces[i].picture.get()), PixelsOf(plain->GetData().faces[i].picture.get()));
        before.push_back(plain->GetData().faces[i].picture.get());
        after.push_back(full->GetData().faces[i].picture.get());
    }
    for (size_t i = 0; i < before.size(); ++i) {
        const std::vector<uint32_t> a = PixelsOf(before[i]);
        const std::vector<uint32_t> b = PixelsOf(after[i]);
        ASSERT_EQ(a.size(), b.size());
        // Here all 32 bits are compared, alpha included. Whether the untinted picture has an alpha
        // channel decides which kernel gives the expected value.
        for (size_t p = 0; p < a.size(); ++p) ASSERT_EQ(b[p], overlay(a[p], before[i]->GetAlphaChannel())) << i << " " << p;
    }
    // The untinted sprite is untouched by the others' tints.
    const kp::PictureData body = Picture(40, 60, 1);
    for (int32_t i = 0; i < 40 * 60; ++i) ASSERT_EQ(PixelsOf(cached)[i] & kRgb, body.pixels[i] & kRgb);
}

// Refusal happens at two stages: some files fail in Open, while others open well and fail only
// when a stand that needs the damaged part is requested.
TEST_F(StxTest, DamagedFilesAreRefusedCleanly) {
    // Open refuses.
    struct OpenCase {
        const char* what;
        std::function<std::vector<uint8_t>()> bytes;
    };
    const OpenCase opens[] = {
        {"not an archive", [] { return std::vector<uint8_t>(200, 0x5A); }},
        {"empty", [] { return std::vector<uint8_t>(); }},
        {"no StxInfo",
         [] {
             std::vector<uint8_t> out;
             std::string error;
             // The writer's checks are skipped because this tree is empty on purpose.
             KestWriteStx(KestCreateCDBNode().get(), {}, true, out, error);
             return out;
         }},
        {"no info member",
         [] {
             ref_ptr<KestArchive2> archive(new KestArchive2());
             ref_ptr<KestMemStream> out(new KestMemStream());
             archive->Create(out.get());
             archive->AddMemory("body.png", "x", 1);
             archive->EndCreate();
             std::vector<uint8_t> bytes(out->GetSize());
             out->Seek(0);
             out->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
             return bytes;
         }},
        {"canvas right below left", [] { StxBuilder b({50, 0, 40, 60}); return b.Bytes(); }},
        {"canvas too high", [] { StxBuilder b({0, 0, 40, 16385}); return b.Bytes(); }},
        {"canvas too wide", [] { StxBuilder b({-10000, 0, 10000, 60}); return b.Bytes(); }},
    };
    for (const OpenCase& k : opens) {
        HRESULT hr = S_OK;
        ref_ptr<KestStxFile> file = Open(k.bytes(), &hr);
        EXPECT_TRUE(FAILED(hr)) << k.what;
        EXPECT_EQ(file->GetInfo(), nullptr) << k.what;
    }
    EXPECT_NE(Log().find("KestStxFile: bad canvas 50,0,40,60"), std::string::npos);
    EXPECT_EQ(Boxes("stxファイルが異常です"), 1);  // the tree without "StxInfo"

    // GetData refuses, leaving *out alone.
    struct DataCase {
        // Each damage function changes the builder before the archive is written, and cloth and
        // face then select a stand that touches the change. Face 1 uses only layer f1, whose
        // picture is members[3], the fourth layer added.
        const char* what;
        std::function<void(StxBuilder&)> damage;
        const char* cloth;
        int32_t face;
    };
    const DataCase cases[] = {
        {"unknown face", [](StxBuilder&) {}, "casual", 9},
        {"unknown cloth", [](StxBuilder&) {}, "swim", 0},
        {"face layer without LayerInfo", [](StxBuilder& b) { b.Face(5, 0, {"ghost"}); }, "casual", 5},
        {"layer without filename",
         [](StxBuilder& b) {
             b.info->DeleteData("LayerInfo/f1/0/filename");
         },
         "casual", 1},
        {"filename naming no member",
         [](StxBuilder& b) { b.info->GetString("LayerInfo/f1/0/filename")->Set("nothing.png"); }, "casual", 1},
        {"member not a picture", [](StxBuilder& b) { b.members[3].bytes.assign(40, 7); }, "casual", 1},
        {"layer bottom below top", [](StxBuilder& b) { b.SetRect("LayerInfo/f1/0/rect", {10, 20, 20, 10}); }, "casual", 1},
        {"layer side too long", [](StxBuilder& b) { b.SetRect("LayerInfo/e1/0/rect", {0, 0, 20000, 6}); }, "casual", 2},
        {"face patches beyond the pixel budget",
         [](StxBuilder& b) {
             // The rectangle, not the 4 x 4 picture, sets the patch size: 16384 * 1024 is
             // 16,777,216 pixels, and five patches come to 83,886,080. Both sides alone are
             // acceptable; the sum is what gets refused.
             b.Layer("big", {0, 0, 16384, 1024}, Picture(4, 4, 1));
             b.Face(5, 0, {"big", "big", "big", "big", "big"});
         },
         "casual", 5},
        {"base right below left", [](StxBuilder& b) { b.SetRect("LayerInfo/body/0/rect", {40, 0, 0, 60}); }, "casual", 0},
        {"base far away", [](StxBuilder& b) { b.SetRect("LayerInfo/body/0/rect", {2147480000, 0, 2147483000, 60}); },
         "casual", 0},
    };
    for (const DataCase& k : cases) {
        pictures->ClearCache();
        StxBuilder b = Character();
        k.damage(b);
        HRESULT hr = E_FAIL;
        // The checks are skipped so that the writer lets the damage through, and Open must still
        // succeed, which leaves the refusal to GetData.
        ref_ptr<KestStxFile> file = Open(b.Bytes(true), &hr);
        ASSERT_EQ(hr, S_OK) << k.what;
        KestStxData data;
        // A marker value: if it survives the failed call, the output structure was not reset or
        // partly filled.
        data.option = "kept";
        const HRESULT got = file->GetData(k.cloth, k.face, &data, false);
        if (std::string(k.what) == "base far away") {
            // A sound rectangle far from the canvas: composed, nothing drawn outside.
            EXPECT_EQ(got, S_OK) << k.what;
            continue;
        }
        EXPECT_EQ(got, E_FAIL) << k.what;
        EXPECT_EQ(data.option, "kept") << k.what;
        // A sprite on it shows nothing and survives a frame pass.
        ref_ptr<KestStxSprite> sprite(new KestStxSprite());
        root->AddChild(sprite.get(), 0);
        sprite->SetStxFile(file.get());
        // Setting the stand reports success even though its data cannot be built. The nonzero tint
        // matters too, as tinting must cope with having no pictures.
        EXPECT_EQ(sprite->STX_SetStand(k.cloth, k.face, 0, 0x11223344u), S_OK);
        Frame(16);
        EXPECT_FALSE(sprite->GetData().base) << k.what;
        sprite->RemoveFromParent();
    }
    EXPECT_NE(Log().find("KestStxFile: layer without a picture: ghost"), std::string::npos);
}

}  // namespace

namespace {

using namespace stx_test;

TEST_F(StxTest, PicturesAreCachedPerFileName) {
    // Two files whose members and layers have the same names keep their own pictures.
    StxBuilder other = Character();
    // Member 0 is the body, the first layer the builder adds; the layer name and the rest of the
    // archive stay the same, so only the file name can keep the cache entries apart.
    other.members[0].bytes = Png(Picture(40, 60, 99));  // another body.png
    ref_ptr<KestStxFile> a = Load(Character().Bytes(), "a.stx");
    ref_ptr<KestStxFile> b = Load(other.Bytes(), "b.stx");
    KestStxData da;
    KestStxData db;
    ASSERT_EQ(a->GetData("casual", 2, &da, false), S_OK);
    ASSERT_EQ(b->GetData("casual", 2, &db, false), S_OK);
    EXPECT_NE(PixelsOf(da.base.get()), PixelsOf(db.base.get()));
    IKBg* cached = nullptr;
    ASSERT_EQ(pictures->FindCached("[pic/b.stx:body]", &cached), S_OK);
    EXPECT_EQ(cached, db.base.get());
    // This raw pointer is reused for the lookups below, so the reference from FindCached is given
    // back by hand here.
    cached->Release();
    // A file opened from a stream has no name: its pictures stay out of the cache.
    pictures->ClearCache();
    KestStxData dc;
    // The file object is a temporary that is gone after this statement, while dc keeps the
    // composed pictures. The cache was emptied just before, so a hit under either key would have
    // to come from this call.
    ASSERT_EQ(Open(Character().Bytes())->GetData("casual", 2, &dc, false), S_OK);
    EXPECT_EQ(pictures->FindCached("[:body]", &cached), E_FAIL);
    EXPECT_EQ(pictures->FindCached("[pic/a.stx:body]", &cached), E_FAIL);
}

}  // namespace
