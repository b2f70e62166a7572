// Surfaces: storage, flags, whole-surface operations, named data.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/interface_mng.h"
#include "data/buffer.h"
#include "data/cdb.h"
#include "pixel/kernel_table.h"
#include "platform/bitmap.h"
#include "render/bg.h"

namespace {

// Checks the surface class on its own: how pixels are stored on the heap or in a DIB, what the
// alpha flag does to them, and how named data is kept. Most tests create a surface, write known
// words through Fill or GetBits and look at the words, flags and handles left by the next call.
// Failing calls are checked for the state they leave, since a refused Create drops the old pixels
// but still takes the new alpha flag. The named data tests use KestCreateBg with an interface
// manager alive, and release each buffer they are handed.
ref_ptr<IKBg> NewBg() { return ref_ptr<IKBg>(new KestBg); }

TEST(Bg, NewSurfaceIsEmptyWithUserValueMinusOne)
{
    auto bg = NewBg();
    EXPECT_EQ(bg->GetBits(), nullptr);
    EXPECT_EQ(bg->GetRowTable(), nullptr);
    EXPECT_EQ(bg->GetUserValue(), -1);
    EXPECT_FALSE(bg->GetAlphaChannel());
    EXPECT_EQ(bg->GetDC(), nullptr);
    // Without pixels there is nothing to fill, and the call reports it instead of succeeding
    // quietly.
    EXPECT_EQ(bg->Fill(0, nullptr), E_FAIL);
}

// The count belongs to the whole process, so it must be 1 however many surfaces this test and
// earlier ones have made.
TEST(Bg, FirstSurfaceInstallsKernelsOnce)
{
    auto a = NewBg();
    auto b = NewBg();
    EXPECT_EQ(KestPixelKernelInitCount(), 1);
    EXPECT_TRUE(KestKernelSlotFilled(KestKernelSlotId::emptyKernel));
}

TEST(Bg, CreateClearsAndLaysOutRows)
{
    auto bg = NewBg();
    ASSERT_EQ(bg->Create(3, 2, true, false), S_OK);
    // The pitch is in bytes, 3 pixels of 4 bytes, while the row pointers below step in words. Rows
    // follow each other without padding.
    EXPECT_EQ(bg->GetPitch(), 12);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(bg->GetBits()) % 8, 0u);
    uint32_t** rows = bg->GetRowTable();
    for (int i = 0; i < 2; ++i) EXPECT_EQ(rows[i], bg->GetBits() + i * 3);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(bg->GetBits()[i], 0u);
    EXPECT_EQ(bg->GetRect()->right, 3);
    EXPECT_EQ(bg->GetRect()->bottom, 2);
    // Create again replaces the pixels with zeros.
    bg->Fill(0x12345678, nullptr);
    ASSERT_EQ(bg->Create(2, 2, false, false), S_OK);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(bg->GetBits()[i], 0u);
}

TEST(Bg, RefusedSizes)
{
    struct Case {
        int32_t w, h;
        bool dib;
        HRESULT hr;
    };
    // 65536 x 65536 is 2^32 pixels, which wraps to 0 in 32 bits, so the size has to be worked out
    // in a wider type to be refused. The same sizes give a different error code for a heap surface
    // and for a DIB.
    const Case cases[] = {
        {0, 10, false, KEST_E_SURFACE_TOO_SMALL}, {10, -1, true, KEST_E_SURFACE_TOO_SMALL},
        {65536, 65536, false, E_OUTOFMEMORY},     {INT32_MAX, INT32_MAX, false, E_OUTOFMEMORY},
        {65536, 65536, true, KEST_E_DIB_FAILED},      {INT32_MAX, INT32_MAX, true, KEST_E_DIB_FAILED},
    };
    for (const Case& c : cases) {
        auto bg = NewBg();
        // Gives the surface pixels and a cleared alpha flag, so the checks below show that the
        // refused Create dropped the first and set the second.
        bg->Create(4, 4, false, false);
        EXPECT_EQ(bg->Create(c.w, c.h, true, c.dib), c.hr) << c.w << "x" << c.h;
        // Starts at -1 to prove that QuerySize writes zeros for an empty surface.
        int32_t w = -1, h = -1;
        bg->QuerySize(&w, &h);
        EXPECT_EQ(w, 0);
        EXPECT_EQ(h, 0);
        EXPECT_EQ(bg->GetBits(), nullptr);
        EXPECT_EQ(bg->GetRect()->right, 0);
        EXPECT_TRUE(bg->GetAlphaChannel());
    }
}

TEST(Bg, FillStoresTheWordWhateverTheAlphaFlag)
{
    for (bool alpha : {false, true}) {
        auto bg = NewBg();
        bg->Create(2, 2, alpha, false);
        ASSERT_EQ(bg->Fill(0xFF0000FF, nullptr), S_OK);
        // The top byte stays FF with the flag off too; Fill does not mask it.
        const uint8_t expected[4] = {0xFF, 0x00, 0x00, 0xFF};
        for (int i = 0; i < 4; ++i) EXPECT_EQ(std::memcmp(bg->GetBits() + i, expected, 4), 0);
    }
}

TEST(Bg, FillRectStaysInsideTheSurface)
{
    auto bg = NewBg();
    bg->Create(4, 3, false, false);
    // Right and bottom are exclusive. Clipped to 4 x 3, the rect covers columns 0 and 1 of rows 1
    // and 2, which are words 4, 5, 8 and 9.
    const RECT r{-2, 1, 2, 9};
    ASSERT_EQ(bg->Fill(7, &r), S_OK);
    const uint32_t* p = bg->GetBits();
    const uint32_t expected[12] = {0, 0, 0, 0, 7, 7, 0, 0, 7, 7, 0, 0};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(p[i], expected[i]) << i;
}

TEST(Bg, ResizeKeepsPixelsOnlyAtTheSameSize)
{
    auto bg = NewBg();
    bg->Create(2, 2, true, false);
    bg->Fill(0x11223344, nullptr);
    ASSERT_EQ(bg->Resize(2, 2), S_OK);
    EXPECT_EQ(bg->GetBits()[3], 0x11223344u);
    ASSERT_EQ(bg->Resize(3, 2), S_OK);
    // A new size means fresh zeroed pixels, not a copy of the old ones; only the alpha flag is
    // carried over.
    EXPECT_EQ(bg->GetBits()[3], 0u);
    EXPECT_TRUE(bg->GetAlphaChannel());
}

// Turning the flag off sets each alpha byte to 0 and turning it on sets each to FF, so the earlier
// alpha values are lost. Setting the flag it already has must leave the pixels alone.
TEST(Bg, SetAlphaChannelRewritesAlphaOnlyOnChange)
{
    auto bg = NewBg();
    bg->Create(2, 1, true, false);
    bg->GetBits()[0] = 0x80102030;
    bg->GetBits()[1] = 0x00405060;
    bg->SetAlphaChannel(true);  // no change
    EXPECT_EQ(bg->GetBits()[0], 0x80102030u);
    bg->SetAlphaChannel(false);
    EXPECT_EQ(bg->GetBits()[0], 0x00102030u);
    // An alpha byte of 0x12 under a cleared flag would be wiped if the repeated call did the
    // rewrite again.
    bg->GetBits()[0] = 0x12102030;
    bg->SetAlphaChannel(false);  // no change
    EXPECT_EQ(bg->GetBits()[0], 0x12102030u);
    bg->SetAlphaChannel(true);
    EXPECT_EQ(bg->GetBits()[0], 0xFF102030u);
    EXPECT_EQ(bg->GetBits()[1], 0xFF405060u);
}

TEST(Bg, DibSurfaceHasContextAndBitmapOverItsPixels)
{
    const int32_t liveBefore = kp::LiveBitmapCount();
    {
        auto bg = NewBg();
        ASSERT_EQ(bg->Create(3, 2, false, true), S_OK);
        ASSERT_NE(bg->GetDC(), nullptr);
        ASSERT_NE(bg->GetBitmap(), nullptr);
        // The bitmap has to be selected into the context, so that drawing through the context
        // lands in the surface's pixels.
        EXPECT_EQ(kp::GetCurrentBitmap(bg->GetDC()), bg->GetBitmap());
        uint32_t* bits = nullptr;
        int32_t w = 0, h = 0;
        ASSERT_TRUE(kp::GetBitmapPixels(bg->GetBitmap(), &bits, &w, &h));
        EXPECT_EQ(bits, bg->GetBits());
        EXPECT_EQ(w, 3);
        EXPECT_EQ(h, 2);
    }
    EXPECT_EQ(kp::LiveBitmapCount(), liveBefore);
}

TEST(Bg, DibFailuresAndAContextThatCannotBeMade)
{
    auto bg = NewBg();
    // The failure applies to the next DIB only, so the Create after it can succeed.
    kp::FailNextDIBSection(true);
    EXPECT_EQ(bg->Create(2, 2, false, true), KEST_E_DIB_FAILED);
    EXPECT_EQ(bg->GetBits(), nullptr);
    // A missing context does not fail the Create. The surface has pixels and a bitmap, so code
    // that needs GetDC must allow for null even after S_OK.
    kp::FailNextCompatibleDC(true);
    ASSERT_EQ(bg->Create(2, 2, false, true), S_OK);
    EXPECT_NE(bg->GetBits(), nullptr);
    EXPECT_NE(bg->GetBitmap(), nullptr);
    EXPECT_EQ(bg->GetDC(), nullptr);
}

TEST(Bg, CopyFromIntoADifferentSizeMakesAHeapSurface)
{
    auto src = NewBg();
    src->Create(3, 3, true, false);
    // Pixel i carries i in both its top and its low byte, such as 0x08000008 for the last, so a
    // lost alpha byte or a misplaced pixel shows in the compare.
    for (int i = 0; i < 9; ++i) src->GetBits()[i] = 0x01000000u * uint32_t(i) + uint32_t(i);
    auto dst = NewBg();
    // The target differs from the source in size, alpha flag and storage, and all three must
    // change.
    dst->Create(5, 5, false, true);
    ASSERT_EQ(dst->CopyFrom(src.get()), S_OK);
    EXPECT_EQ(dst->GetDC(), nullptr);
    EXPECT_EQ(dst->GetBitmap(), nullptr);
    EXPECT_EQ(dst->GetSize()->cx, 3);
    EXPECT_EQ(dst->GetSize()->cy, 3);
    EXPECT_TRUE(dst->GetAlphaChannel());
    EXPECT_EQ(std::memcmp(dst->GetBits(), src->GetBits(), 36), 0);
    // The same size keeps the DIB.
    auto dib = NewBg();
    dib->Create(3, 3, false, true);
    dib->CopyFrom(src.get());
    EXPECT_NE(dib->GetBitmap(), nullptr);
    EXPECT_EQ(dib->GetBits()[8], src->GetBits()[8]);
}

TEST(Bg, FreeSurfaceKeepsFlagsAndNamedData)
{
    // Declared first, so it is destroyed last, after the surface and the buffer.
    KestInterfaceMng mng;
    auto bg = KestCreateBg();
    ASSERT_TRUE(bg.get());
    bg->Create(2, 2, true, true);
    ref_ptr<IKBuffer> data = KestCreateBuffer();
    data->Alloc(1);
    bg->SetNamedData("k", data.get());
    bg->FreeSurface();
    EXPECT_EQ(bg->GetBits(), nullptr);
    EXPECT_EQ(bg->GetDC(), nullptr);
    EXPECT_TRUE(bg->GetAlphaChannel());
    int32_t count = 0;
    bg->GetNamedDataCount(&count);
    EXPECT_EQ(count, 1);
}

std::string BufferText(IKBuffer* b) { return std::string(reinterpret_cast<const char*>(b->GetData()), b->GetSize()); }

// Stores the text without a closing zero, which is why BufferText goes by the buffer's size.
ref_ptr<IKBuffer> TextBuffer(const std::string& text)
{
    ref_ptr<IKBuffer> b = KestCreateBuffer();
    b->Alloc(uint32_t(text.size()));
    std::memcpy(b->GetData(), text.data(), text.size());
    return b;
}

TEST(BgNamedData, KeysInByteOrderAndCopiesOut)
{
    KestInterfaceMng mng;
    auto bg = KestCreateBg();
    // Added out of order, so the order read back comes from sorting and not from insertion.
    for (const char* key : {"b", "a", "ab"}) bg->SetNamedData(key, TextBuffer(std::string("v") + key).get());
    int32_t count = 0;
    bg->GetNamedDataCount(&count);
    ASSERT_EQ(count, 3);
    const char* order[] = {"a", "ab", "b"};
    for (int i = 0; i < 3; ++i) {
        IKBuffer* key = nullptr;
        IKBuffer* data = nullptr;
        ASSERT_EQ(bg->GetNamedDataAt(i, &key, &data), S_OK);
        // A key buffer includes its closing zero, so "ab" takes 3 bytes; the data has only the
        // bytes that were set.
        EXPECT_EQ(key->GetSize(), std::strlen(order[i]) + 1);
        EXPECT_EQ(key->GetData()[key->GetSize() - 1], 0);
        EXPECT_STREQ(reinterpret_cast<const char*>(key->GetData()), order[i]);
        EXPECT_EQ(BufferText(data), std::string("v") + order[i]);
        // Both buffers come with a reference that the caller must release.
        key->Release();
        data->Release();
    }
    // A made-up address that is only compared, never followed: a failed call must not write to the
    // data pointer.
    IKBuffer* untouched = reinterpret_cast<IKBuffer*>(uintptr_t(0x10));
    IKBuffer* key = untouched;
    EXPECT_EQ(bg->GetNamedDataAt(3, &key, &untouched), E_FAIL);
    EXPECT_EQ(bg->GetNamedDataAt(-1, &key, &untouched), E_FAIL);
    EXPECT_EQ(bg->GetNamedData("zz", &untouched), E_FAIL);
    EXPECT_EQ(untouched, reinterpret_cast<IKBuffer*>(uintptr_t(0x10)));
    // A key with a high byte sorts after plain ASCII (unsigned byte order).
    bg->SetNamedData("\x82\xa0", TextBuffer("x").get());
    IKBuffer* data = nullptr;
    ASSERT_EQ(bg->GetNamedDataAt(3, &key, &data), S_OK);
    EXPECT_STREQ(reinterpret_cast<const char*>(key->GetData()), "\x82\xa0");
    key->Release();
    data->Release();
    // The copy is a new buffer: changing it leaves the stored one.
    ASSERT_EQ(bg->GetNamedData("a", &data), S_OK);
    data->GetData()[0] = 'X';
    data->Release();
    ASSERT_EQ(bg->GetNamedData("a", &data), S_OK);
    EXPECT_EQ(BufferText(data), "va");
    data->Release();
    bg->ClearNamedData();
    bg->GetNamedDataCount(&count);
    EXPECT_EQ(count, 0);
}

TEST(BgNamedData, EntryWithoutBufferHandsOutAnEmptyCopy)
{
    KestInterfaceMng mng;
    auto bg = KestCreateBg();
    // A null buffer still makes an entry, so the lookup succeeds and gives a buffer of size 0
    // rather than null.
    bg->SetNamedData("none", nullptr);
    IKBuffer* data = nullptr;
    ASSERT_EQ(bg->GetNamedData("none", &data), S_OK);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->GetSize(), 0u);
    data->Release();
}

// Setting the key "info" also makes a new node for GetInfo, even when the data is no valid image
// or is null. The match is exact in case, so "Info" is an ordinary key.
TEST(BgNamedData, InfoKeyReplacesTheNodeOthersLeaveIt)
{
    KestInterfaceMng mng;
    auto bg = KestCreateBg();
    EXPECT_EQ(bg->GetInfo(), nullptr);
    bg->SetNamedData("info", TextBuffer("not an image").get());
    ref_ptr<IKCDBNode> keep(bg->GetInfo());  // held, so a new node cannot reuse its address
    IKCDBNode* first = keep.get();
    ASSERT_NE(first, nullptr);
    bg->SetNamedData("Info", TextBuffer("x").get());
    EXPECT_EQ(bg->GetInfo(), first);
    bg->SetNamedData("info", nullptr);
    EXPECT_NE(bg->GetInfo(), nullptr);
    EXPECT_NE(bg->GetInfo(), first);
    // The info node survives ClearNamedData.
    IKCDBNode* second = bg->GetInfo();
    bg->ClearNamedData();
    EXPECT_EQ(bg->GetInfo(), second);
}

}  // namespace
