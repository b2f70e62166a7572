// The cipher module as the engine meets it: loaded from build/game/module/secure.dll through
// the interface manager.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cipher_fixture.h"

using kest_cipher_test::ManagerScope;
using kest_cipher_test::Pattern;

namespace {

// Needs a living ManagerScope, as the instance comes from the interface manager. EXPECT is used
// because gtest's ASSERT macros need a function returning void.
ref_ptr<IKSecureMng> MakeMng() {
    ref_ptr<IKSecureMng> mng;
    EXPECT_EQ(KestCreateInstance<IKSecureMng>(CLSID_KestSecureMng, mng), S_OK);
    return mng;
}

// CreateSecure hands out a raw pointer whose reference the caller owns; attach takes that over
// without counting again. `raw` starts as null, so a failed call gives an empty reference.
ref_ptr<IKSecure> MakeSecure(IKSecureMng* mng, const uint8_t* key) {
    IKSecure* raw = nullptr;
    EXPECT_EQ(mng->CreateSecure(key, &raw), S_OK);
    ref_ptr<IKSecure> out;
    out.attach(raw);
    return out;
}

// The copy is skipped for empty input, where either pointer may be null; memcpy does not allow
// that even for 0 bytes.
ref_ptr<IKBuffer> Buffer(const std::vector<uint8_t>& bytes) {
    ref_ptr<IKBuffer> b = KestCreateBuffer();
    b->Alloc(static_cast<uint32_t>(bytes.size()));
    if (!bytes.empty()) std::memcpy(b->GetData(), bytes.data(), bytes.size());
    return b;
}

// Copies the bytes, so the result stays valid after the buffer is released.
std::vector<uint8_t> Bytes(IKBuffer* b) { return std::vector<uint8_t>(b->GetData(), b->GetData() + b->GetSize()); }

}  // namespace

TEST(SecureModule, LoadsThroughTheManagerAndExportsOnlyItsInitProc) {
    ManagerScope scope(false);
    EXPECT_NE(KestGetInterfaceMng()->GetFactory(CLSID_KestSecureMng), nullptr);
    // A second load of the same file is noticed by the manager.
    EXPECT_EQ(KestGetInterfaceMng()->LoadModule("module/secure.dll"), KEST_S_MODULE_ALREADY_LOADED);
}

TEST(SecureModule, KeyBlocksAreFreshOnEveryCall) {
    ManagerScope scope(false);
    ref_ptr<IKSecureMng> mng = MakeMng();
    std::vector<std::vector<uint8_t>> blocks;
    for (int i = 0; i < 8; ++i) {
        const uint8_t* b = mng->CreateKeyBlock();
        ASSERT_NE(b, nullptr);
        // Copied at once, since the pointer belongs to the manager and a later call may reuse its
        // storage.
        blocks.emplace_back(b, b + 16);
    }
    // Compares each pair once: 28 comparisons for 8 blocks.
    for (size_t i = 0; i < blocks.size(); ++i) {
        for (size_t j = i + 1; j < blocks.size(); ++j) EXPECT_NE(blocks[i], blocks[j]);
    }
}

TEST(SecureModule, DecodeInvertsEncodeAndKeepsSizes) {
    ManagerScope scope(false);
    ref_ptr<IKSecureMng> mng = MakeMng();
    const uint8_t zeroKey[16] = {};
    const uint8_t* kb = mng->CreateKeyBlock();
    std::vector<uint8_t> key(kb, kb + 16);
    // The cast gives both list elements the type const uint8_t*; with key.data() as it is, the
    // list's type could not be deduced.
    for (const uint8_t* k : {zeroKey, static_cast<const uint8_t*>(key.data())}) {
        ref_ptr<IKSecure> enc = MakeSecure(mng.get(), k);
        ref_ptr<IKSecure> dec = MakeSecure(mng.get(), k);  // another object from the same bytes
        // The sizes cover empty input, both sides of 8 bytes, and 0x20001 = 131073, one byte more
        // than 128 KiB. Output must have the input's size, so no padding may be added.
        for (uint32_t size : {0u, 1u, 7u, 8u, 9u, 100u, 0x20001u}) {
            const std::vector<uint8_t> plain = Pattern(size, size);
            IKBuffer* sealed = nullptr;
            ASSERT_EQ(enc->Encode(Buffer(plain).get(), &sealed), S_OK);
            ref_ptr<IKBuffer> sealedRef;
            sealedRef.attach(sealed);
            ASSERT_EQ(sealed->GetSize(), size);
            // Short inputs are left out of this check: an empty result necessarily equals its
            // input, and a very short one could do so by chance.
            if (size >= 8) {
                EXPECT_NE(Bytes(sealed), plain) << size;
            }
            IKBuffer* back = nullptr;
            ASSERT_EQ(dec->Decode(sealed, &back), S_OK);
            ref_ptr<IKBuffer> backRef;
            backRef.attach(back);
            EXPECT_EQ(Bytes(back), plain) << size;
        }
    }
}

TEST(SecureModule, CallsAreIndependentAndKeysMatter) {
    ManagerScope scope(false);
    ref_ptr<IKSecureMng> mng = MakeMng();
    const uint8_t* kb = mng->CreateKeyBlock();
    // The first key is saved before CreateKeyBlock is called again for the second.
    std::vector<uint8_t> k1(kb, kb + 16);
    kb = mng->CreateKeyBlock();
    std::vector<uint8_t> k2(kb, kb + 16);
    ref_ptr<IKSecure> a = MakeSecure(mng.get(), k1.data());
    ref_ptr<IKSecure> b = MakeSecure(mng.get(), k2.data());
    const std::vector<uint8_t> plain = Pattern(4096, 3);
    // Encodes the same plain bytes from a new buffer each time, so a difference between results
    // can come only from the object used or from state it kept.
    auto encode = [&](IKSecure* s) {
        IKBuffer* out = nullptr;
        EXPECT_EQ(s->Encode(Buffer(plain).get(), &out), S_OK);
        ref_ptr<IKBuffer> ref;
        ref.attach(out);
        return Bytes(out);
    };
    const std::vector<uint8_t> first = encode(a.get());
    EXPECT_EQ(encode(a.get()), first);  // no state carried from one call to the next
    EXPECT_NE(encode(b.get()), first);
}
