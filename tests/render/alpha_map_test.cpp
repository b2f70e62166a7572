// KestAlphaMap: sizes, grey values of pictures, and the "AMAP" file, read as outside input.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/le_bytes.h"
#include "data/mem_stream.h"
#include "fade_fixture.h"

namespace {

using namespace kest_fade_test;
using AlphaMapTest = EngineFixture;

// Checks the alpha map through its interface: saving and loading its file form, creating it by
// size and filling it from a picture. SavedFile turns a map into file bytes, a test may change
// some of them, and StreamOf makes a rewound stream of them for CanLoad or Load. Values then gives
// the pixels to compare. Refusals are checked for what they leave behind as well as for their
// result: a refused Load keeps the old map, while a refused Create or CreateFromPicture leaves it
// without pixels.
std::vector<uint8_t> StreamBytes(IKStream* s) {
    std::vector<uint8_t> out(s->GetSize());
    s->Seek(0);
    if (!out.empty()) s->Read(out.data(), static_cast<uint32_t>(out.size()));
    return out;
}

// Uses EXPECT because the ASSERT macros cannot be used in a function that returns a value; after a
// failed Save the caller still gets the bytes written so far.
std::vector<uint8_t> SavedFile(IKAlphaMap* map) {
    ref_ptr<IKStream> s(new KestMemStream);
    EXPECT_EQ(map->Save(s.get()), S_OK);
    return StreamBytes(s.get());
}

// The write leaves the position at the end and Load reads from the current position, hence the
// rewind.
ref_ptr<IKStream> StreamOf(const std::vector<uint8_t>& bytes) {
    ref_ptr<IKStream> s(new KestMemStream);
    if (!bytes.empty()) s->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    s->Seek(0);
    return s;
}

TEST_F(AlphaMapTest, OnePixelRoundTrip) {
    auto map = MakeMap(1, 1, [](int, int) { return 0xA7; });
    const std::vector<uint8_t> file = SavedFile(map.get());
    ASSERT_EQ(file.size(), 22u);  // header, then one flag byte and one literal
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "AMAP");
    EXPECT_EQ(KestGetLe16(&file[4]), 1);
    EXPECT_EQ(KestGetLe16(&file[6]), 1);
    EXPECT_EQ(KestGetLe16(&file[8]), 8);
    EXPECT_EQ(KestGetLe16(&file[10]), 0);
    // The packed size comes first, then the plain size: flag byte and literal make 2, the single
    // pixel makes 1.
    EXPECT_EQ(KestGetLe32(&file[12]), 2u);
    EXPECT_EQ(KestGetLe32(&file[16]), 1u);

    ref_ptr<IKAlphaMap> back(new KestAlphaMap);
    EXPECT_EQ(back->Load(StreamOf(file).get()), S_OK);
    EXPECT_EQ(back->GetSize()->cx, 1);
    EXPECT_EQ(back->GetPitch(), 1);
    EXPECT_EQ(Values(back.get()), std::vector<uint8_t>{0xA7});
}

TEST_F(AlphaMapTest, LargerMapRoundTripsFromTheMiddleOfAStream) {
    auto map = MakeMap(37, 23, [](int x, int y) { return (x * 7 + y * y) & 0xFF; });
    std::vector<uint8_t> bytes = {1, 2, 3};
    const std::vector<uint8_t> file = SavedFile(map.get());
    bytes.insert(bytes.end(), file.begin(), file.end());
    ref_ptr<IKStream> s = StreamOf(bytes);
    s->Seek(3);
    ref_ptr<IKAlphaMap> back(new KestAlphaMap);
    // CanLoad must put the position back to 3, or the Load below would not start at the magic.
    EXPECT_TRUE(back->CanLoad(s.get()));
    EXPECT_EQ(s->Tell(), 3u);
    ASSERT_EQ(back->Load(s.get()), S_OK);
    EXPECT_EQ(back->GetSize()->cx, 37);
    EXPECT_EQ(back->GetSize()->cy, 23);
    EXPECT_EQ(Values(back.get()), Values(map.get()));
}

TEST_F(AlphaMapTest, CanLoadNeedsTheWholeHeaderAndKeepsThePosition) {
    const std::vector<uint8_t> file = SavedFile(MakeMap(2, 2, [](int, int) { return 5; }).get());
    struct Case {
        std::vector<uint8_t> bytes;
        bool expected;
    };
    std::vector<uint8_t> magicOnly = {'x', 'A', 'M', 'A', 'P'};
    magicOnly.resize(5 + 15);  // "AMAP" and 15 more bytes: one short
    std::vector<uint8_t> wrong = file;
    wrong.insert(wrong.begin(), 'x');
    wrong[1] = 'B';
    std::vector<uint8_t> good = file;
    good.insert(good.begin(), 'x');
    const Case cases[] = {{magicOnly, false}, {wrong, false}, {good, true}};
    for (const Case& c : cases) {
        ref_ptr<IKStream> s = StreamOf(c.bytes);
        // Starting at 1 skips the 'x', so magicOnly has 19 bytes left of the 20 a header takes. A
        // check of the whole stream size would count 20 and wrongly accept it.
        s->Seek(1);
        ref_ptr<IKAlphaMap> map(new KestAlphaMap);
        EXPECT_EQ(map->CanLoad(s.get()), c.expected);
        EXPECT_EQ(s->Tell(), 1u);
    }
}

TEST_F(AlphaMapTest, ValueAtOffsetEightIsNotRead) {
    std::vector<uint8_t> file = SavedFile(MakeMap(3, 2, [](int x, int y) { return x + 10 * y; }).get());
    // Save writes 8 and 0 in these two fields. With other values there, Load must still give the
    // same size and pixels.
    KestPutLe16(&file[8], 0x1234);
    KestPutLe16(&file[10], 0xFFFF);
    ref_ptr<IKAlphaMap> back(new KestAlphaMap);
    EXPECT_EQ(back->Load(StreamOf(file).get()), S_OK);
    EXPECT_EQ(Values(back.get()), (std::vector<uint8_t>{0, 1, 2, 10, 11, 12}));
}

TEST_F(AlphaMapTest, DamagedFilesAreRefusedAndTheMapKept) {
    const std::vector<uint8_t> good = SavedFile(MakeMap(4, 3, [](int x, int y) { return x * y * 20; }).get());
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // Each call changes its own copy of the good file, so the damage of one case does not carry
    // over to the next.
    auto with = [&](auto change) {
        std::vector<uint8_t> b = good;
        change(b);
        return b;
    };
    // One flag byte and one literal: a single value where twelve are due.
    std::vector<uint8_t> expandsShort(good.begin(), good.begin() + 20);
    // The packed size is set to the two bytes that follow, so the payload is complete and only its
    // expansion falls short of 4 x 3 = 12 values.
    KestPutLe32(&expandsShort[12], 2);
    expandsShort.push_back(0xFF);
    expandsShort.push_back(9);
    // A 1 x 1 map whose payload claims 3 bytes: more than any packing of one byte takes.
    std::vector<uint8_t> overPacked = SavedFile(MakeMap(1, 1, [](int, int) { return 1; }).get());
    KestPutLe32(&overPacked[12], 3);
    // The stream really holds the 3 bytes claimed, so this is not the "beyond the stream" case
    // again.
    overPacked.push_back(0);
    const Case cases[] = {
        {"empty", {}},
        {"short header", std::vector<uint8_t>(good.begin(), good.begin() + 19)},
        {"magic", with([](auto& b) { b[3] = 'Q'; })},
        {"width 0", with([](auto& b) { KestPutLe16(&b[4], 0); })},
        {"height 0", with([](auto& b) { KestPutLe16(&b[6], 0); })},
        {"width above 16384", with([](auto& b) {
             KestPutLe16(&b[4], 16385);
             // The plain size follows the new width, 16385 x 3 rows, so a mismatch between the two
             // is not what gets the file refused.
             KestPutLe32(&b[16], 16385 * 3);
         })},
        {"plain size", with([](auto& b) { KestPutLe32(&b[16], 13); })},
        {"packed size 0", with([](auto& b) { KestPutLe32(&b[12], 0); })},
        {"packed beyond the stream", with([](auto& b) { KestPutLe32(&b[12], KestGetLe32(&b[12]) + 1); })},
        {"packed size huge", with([](auto& b) { KestPutLe32(&b[12], 0xFFFFFFF0u); })},
        {"short payload", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"beyond what the codec writes", overPacked},
        {"expands short", expandsShort},
    };
    for (const Case& c : cases) {
        // The old map differs from the file in size and values, so a Load that changed anything
        // before finding the damage would show here.
        auto map = MakeMap(2, 1, [](int x, int) { return 40 + x; });
        EXPECT_EQ(map->Load(StreamOf(c.bytes).get()), E_FAIL) << c.what;
        EXPECT_EQ(map->GetSize()->cx, 2) << c.what;
        EXPECT_EQ(map->GetSize()->cy, 1) << c.what;
        EXPECT_EQ(Values(map.get()), (std::vector<uint8_t>{40, 41})) << c.what;
    }
    EXPECT_NE(kest_test::ReadFile(dir / "log_system.txt").find("AlphaMap: refused"), std::string::npos);
}

TEST_F(AlphaMapTest, CreateBoundsAndEmptySave) {
    struct Case {
        int32_t w, h;
        HRESULT expected;
    };
    // 16384 is the longest side accepted. 70000 cut to 16 bits would be 4464, a valid width, so
    // the limit has to be tested on the full value.
    const Case cases[] = {{70000, 1, E_FAIL}, {1, 16385, E_FAIL}, {0, 5, E_FAIL}, {5, -1, E_FAIL},
                          {16384, 1, S_OK},   {3, 2, S_OK}};
    for (const Case& c : cases) {
        // Starting from a map of nines shows that a good Create clears its pixels and that a
        // refused one drops the old map.
        auto map = MakeMap(2, 2, [](int, int) { return 9; });
        EXPECT_EQ(map->Create(c.w, c.h), c.expected) << c.w << "x" << c.h;
        if (c.expected == S_OK) {
            EXPECT_EQ(map->GetSize()->cx, c.w);
            EXPECT_EQ(map->GetPitch(), c.w);
            EXPECT_EQ(map->GetBits()[0], 0);
        } else {
            EXPECT_EQ(map->GetSize()->cx, 0);
            EXPECT_EQ(map->GetBits(), nullptr);
        }
    }
    ref_ptr<IKAlphaMap> empty(new KestAlphaMap);
    ref_ptr<IKStream> s(new KestMemStream);
    // A map without pixels is refused before anything is written, so the stream stays empty.
    EXPECT_EQ(empty->Save(s.get()), E_FAIL);
    EXPECT_EQ(s->GetSize(), 0u);
    auto cleared = MakeMap(3, 1, [](int x, int) { return x + 1; });
    cleared->Clear();
    EXPECT_EQ(Values(cleared.get()), (std::vector<uint8_t>{0, 0, 0}));
}

TEST_F(AlphaMapTest, GreyValuesOfPictures) {
    struct Case {
        uint32_t pixel;
        bool alpha;
        uint8_t expected;
    };
    // White gives 254 because each channel is rounded down by itself: 76 + 149 + 29. With the
    // alpha flag on, the alpha byte scales the grey, so full alpha gives 253 and zero alpha gives
    // 0.
    const Case cases[] = {
        {0xFFFFFFFF, false, 254}, {0x00FFFFFF, false, 254},  // the alpha byte is not looked at
        {0xFFFFFFFF, true, 253},  {0x00FFFFFF, true, 0},
        {0x00FF0000, false, 76},  {0x0000FF00, false, 149}, {0x000000FF, false, 29},
        {0x80808080, true, 63},
    };
    for (const Case& c : cases) {
        auto picture = Solid(5, 2, c.pixel, c.alpha);
        // Fill stores the word as it is, so the alpha byte of the case is in the pixels even when
        // the flag is off.
        picture->Fill(c.pixel, nullptr);
        ref_ptr<IKAlphaMap> map = KestCreateAlphaMap();
        ASSERT_TRUE(map);
        // The map already has another size, which CreateFromPicture must replace with the
        // picture's.
        map->Create(1, 1);
        ASSERT_EQ(map->CreateFromPicture(picture.get()), S_OK);
        EXPECT_EQ(map->GetSize()->cx, 5);
        EXPECT_EQ(map->GetSize()->cy, 2);
        EXPECT_EQ(Values(map.get()), std::vector<uint8_t>(10, c.expected)) << std::hex << c.pixel;
    }
    // Each row of the picture lands in its own row of the map.
    auto picture = Solid(3, 2, 0);
    // Row 1, column 2 is value 1 * 3 + 2 = 5, the last of the six.
    picture->GetRowTable()[1][2] = 0xFFFFFF;
    ref_ptr<IKAlphaMap> map(new KestAlphaMap);
    ASSERT_EQ(map->CreateFromPicture(picture.get()), S_OK);
    EXPECT_EQ(Values(map.get()), (std::vector<uint8_t>{0, 0, 0, 0, 0, 254}));
    EXPECT_EQ(map->CreateFromPicture(nullptr), E_FAIL);
    EXPECT_EQ(map->GetBits(), nullptr);
}

}  // namespace
