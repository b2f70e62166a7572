// Shared by the font tests: an interface manager (with optional factories registered before
// the engine's own, so a test can put a spy or a failing class in place), system fonts of the
// IPA faces, and hand-made ".ft" files.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/factory.h"
#include "core/interface_mng.h"
#include "core/interface_mng_impl.h"
#include "data/buffer.h"
#include "data/le_bytes.h"
#include "data/mem_stream.h"
#include "platform/bitmap.h"
#include "platform/font.h"
#include "platform/text.h"
#include "render/blend_tables.h"
#include "sprite/font_file.h"
#include "sprite/kest_font.h"

void KestSetInterfaceMng(IKInterfaceMng* mng);  // core/interface_mng.cpp

namespace kest_font_test {

// A factory that makes nothing: the class then cannot be created.
class NullFactory : public KestUnknown<IKFactory> {
public:
    IUnknown* CreateObject() override { return nullptr; }
};

class FontFixture : public ::testing::Test {
protected:
    // Factories to register before the engine's classes (first registration wins).
    std::vector<std::pair<GUID, ref_ptr<IKFactory>>> overrides;

    void SetUp() override { Boot(); }
    void TearDown() override {
        KestReleaseInterfaceMng();
        EXPECT_EQ(kp::LiveFontCount(), 0);
        EXPECT_EQ(kp::LiveDCCount(), 0);
    }
    void Boot() {
        KestReleaseInterfaceMng();
        auto* mng = new KestInterfaceMngClass();
        mng->AddRef();  // the global pointer's reference, dropped by KestReleaseInterfaceMng
        KestSetInterfaceMng(mng);
        for (auto& [cls, factory] : overrides) mng->RegisterFactory(cls, factory.get());
        ASSERT_EQ(mng->Initialize(), S_OK);
        KestBuildBlendTables();
    }
    template <class T>
    void Override(const GUID& cls) {
        overrides.emplace_back(cls, ref_ptr<IKFactory>(new KestFactory<T>()));
    }

    // A system font of the face at the height (oversampling 4); fails the test without the
    // IPA fonts.
    ref_ptr<KestFont> SystemFont(int32_t height, const char* utf8Face = "ＭＳ ゴシック") {
        ref_ptr<KestFont> font(new KestFont());
        font->Create(height, kp::Lit(utf8Face), 4);
        EXPECT_NE(font->GetSystemFont(), nullptr)
            << "no IPA font found: install the Debian packages fonts-ipafont-gothic and fonts-ipafont-mincho";
        return font;
    }
};

// A ".ft" file written entry by entry (no checks: tests make damaged files with it).
struct FtEntry {
    uint16_t code;
    int16_t advance, height, ascent, bearing, blackWidth;
    uint32_t offset;
    uint16_t size;
    uint16_t flags;
};

inline std::vector<uint8_t> MakeFt(const std::vector<FtEntry>& entries, const std::vector<uint8_t>& data,
                                   int32_t count = -1, int32_t dataSize = -1) {
    std::vector<uint8_t> out(KestFontFileSignature(), KestFontFileSignature() + 20);
    KestAppendLe32(out, count < 0 ? static_cast<uint32_t>(entries.size()) : static_cast<uint32_t>(count));
    KestAppendLe32(out, dataSize < 0 ? static_cast<uint32_t>(data.size()) : static_cast<uint32_t>(dataSize));
    for (const FtEntry& e : entries) {
        uint8_t b[20];
        KestPutLe16(b, e.code);
        KestPutLe16(b + 2, static_cast<uint16_t>(e.advance));
        KestPutLe16(b + 4, static_cast<uint16_t>(e.height));
        KestPutLe16(b + 6, static_cast<uint16_t>(e.ascent));
        KestPutLe16(b + 8, static_cast<uint16_t>(e.bearing));
        KestPutLe16(b + 10, static_cast<uint16_t>(e.blackWidth));
        KestPutLe32(b + 12, e.offset);
        KestPutLe16(b + 16, e.size);
        KestPutLe16(b + 18, e.flags);
        out.insert(out.end(), b, b + 20);
    }
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// A stream over a copy of the bytes.
inline ref_ptr<IKStream> StreamOf(const std::vector<uint8_t>& bytes) {
    ref_ptr<KestMemStream> s(new KestMemStream());
    if (!bytes.empty()) s->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    s->Seek(0);
    return ref_ptr<IKStream>(s);
}

inline std::vector<uint8_t> MaskBytes(IKBuffer* mask) {
    return mask ? std::vector<uint8_t>(mask->GetData(), mask->GetData() + mask->GetSize()) : std::vector<uint8_t>();
}

inline bool SameMetrics(const KestGlyphMetrics& a, const KestGlyphMetrics& b) {
    return a.advance == b.advance && a.height == b.height && a.ascent == b.ascent && a.bearing == b.bearing &&
           a.blackWidth == b.blackWidth;
}

}  // namespace kest_font_test
