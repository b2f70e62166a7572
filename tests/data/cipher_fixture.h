// Test fixtures for the archive, stream manager and cipher tests: an interface manager per
// test, either with the real cipher module loaded from build/game/module/secure.dll or with a
// recording stand-in cipher registered first (the first registration of a class wins).
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/factory.h"
#include "core/guids.h"
#include "core/interface_mng.h"
#include "data/archive.h"
#include "data/buffer.h"
#include "data/mem_stream.h"
#include "data/secure.h"
#include "platform/path.h"

namespace kest_cipher_test {

// One Encode or Decode call of the stand-in: which key block made the cipher (its first four
// bytes, little-endian), the direction and the buffer size.
struct CipherCall {
    uint32_t key;
    bool encode;
    uint32_t size;
};

inline std::vector<CipherCall>& Calls() {
    static std::vector<CipherCall> calls;
    return calls;
}

inline uint32_t KeyId(const uint8_t* key) {
    return uint32_t{key[0]} | (uint32_t{key[1]} << 8) | (uint32_t{key[2]} << 16) | (uint32_t{key[3]} << 24);
}

// Key blocks are numbered 1, 2, 3, ... in the order CreateKeyBlock hands them out.
inline uint32_t& NextKeyBlock() {
    static uint32_t next = 1;
    return next;
}

// The stand-in's transformation (its own inverse), for tests that read files directly.
inline void RecordingTransform(const uint8_t* key, uint8_t* data, size_t n) {
    for (size_t i = 0; i < n; ++i) data[i] ^= key[i % 16] ^ static_cast<uint8_t>(i * 31 + 7);
}

// The key block the stand-in hands out as number n.
inline std::vector<uint8_t> RecordingKeyBlock(uint32_t n) {
    std::vector<uint8_t> block(16, 0);
    for (int i = 0; i < 4; ++i) block[i] = static_cast<uint8_t>(n >> (8 * i));
    block[15] = 0xA5;
    return block;
}

class RecordingSecure : public KestUnknown<IKSecure> {
public:
    explicit RecordingSecure(const uint8_t* key) { std::memcpy(key_, key, 16); }
    HRESULT Encode(IKBuffer* in, IKBuffer** out) override { return Run(in, out, true); }
    HRESULT Decode(IKBuffer* in, IKBuffer** out) override { return Run(in, out, false); }

private:
    HRESULT Run(IKBuffer* in, IKBuffer** out, bool encode) {
        Calls().push_back({KeyId(key_), encode, in->GetSize()});
        ref_ptr<IKBuffer> buffer = KestCreateBuffer();
        buffer->Alloc(in->GetSize());
        if (in->GetSize() != 0) std::memcpy(buffer->GetData(), in->GetData(), in->GetSize());
        RecordingTransform(key_, buffer->GetData(), in->GetSize());
        return buffer.copy_to(out);
    }
    uint8_t key_[16];
};

class RecordingSecureMng : public KestUnknown<IKSecureMng> {
public:
    HRESULT Reserved() override { return S_OK; }
    const uint8_t* CreateKeyBlock() override {
        const std::vector<uint8_t> block = RecordingKeyBlock(NextKeyBlock()++);
        std::memcpy(block_, block.data(), 16);
        return block_;
    }
    HRESULT CreateSecure(const uint8_t* key, IKSecure** out) override {
        auto* s = new RecordingSecure(key);
        s->AddRef();
        *out = s;
        return S_OK;
    }

private:
    uint8_t block_[16] = {};
};

// An interface manager for one test. With `recording`, the stand-in cipher is registered;
// otherwise the real module is loaded from the build's game folder.
class ManagerScope {
public:
    explicit ManagerScope(bool recording) {
        kp::SetGameDir(KEST_GAME_BUILD_DIR);
        EXPECT_EQ(KestCreateInterfaceMng(), S_OK);
        if (recording) {
            KestRegisterFactory<RecordingSecureMng>(CLSID_KestSecureMng);
        } else {
            EXPECT_GE(KestGetInterfaceMng()->LoadModule("module/secure.dll"), 0);
        }
        Calls().clear();
        NextKeyBlock() = 1;
    }
    ~ManagerScope() { KestReleaseInterfaceMng(); }
    ManagerScope(const ManagerScope&) = delete;
    ManagerScope& operator=(const ManagerScope&) = delete;
};

// An archive in memory made by the engine's writer from (name, bytes) pairs.
inline std::vector<uint8_t> MakeArchive(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& members,
                                        bool version20 = false) {
    ref_ptr<KestArchive2> archive(new KestArchive2());
    archive->SetCreateVersion20ForTests(version20);
    ref_ptr<KestMemStream> out(new KestMemStream());
    EXPECT_EQ(archive->Create(out.get()), S_OK);
    for (const auto& [name, bytes] : members) {
        EXPECT_EQ(archive->AddMemory(name.c_str(), bytes.data(), static_cast<uint32_t>(bytes.size())), S_OK);
    }
    EXPECT_EQ(archive->EndCreate(), S_OK);
    std::vector<uint8_t> image(out->GetSize());
    out->Seek(0);
    out->Read(image.data(), static_cast<uint32_t>(image.size()));
    return image;
}

// A deterministic byte pattern.
inline std::vector<uint8_t> Pattern(size_t n, uint32_t seed) {
    std::vector<uint8_t> v(n);
    uint32_t s = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; ++i) {
        s = s * 1103515245u + 12345u;
        v[i] = static_cast<uint8_t>(s >> 16);
    }
    return v;
}

}  // namespace kest_cipher_test
