// Fuzz target for the ".ft" glyph font reader: every input goes through KestFont's
// LoadFromStream; every glyph of an accepted file is asked for as a mask and as a picture, and
// the glyphs it serves are written again and read back unchanged.
//   scripts/fuzz ft_font [seconds]
#include <cstdint>
#include <cstdlib>
#include <set>
#include <vector>

#include "core/interface_mng.h"
#include "data/buffer.h"
#include "data/mem_stream.h"
#include "render/bg.h"
#include "sprite/font_file.h"
#include "sprite/kest_font.h"

namespace {

std::vector<uint8_t> MaskOf(IKFont* font, uint16_t code, KestGlyphMetrics* m) {
    IKBuffer* raw = nullptr;
    if (FAILED(font->GetGlyphMask(code, &raw, m)) || !raw) return {};
    ref_ptr<IKBuffer> mask;
    mask.attach(raw);
    return std::vector<uint8_t>(mask->GetData(), mask->GetData() + mask->GetSize());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("KEST_PLATFORM", "headless", 0);
    static KestInterfaceMng mng;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    std::vector<uint8_t> copy(data, data + size);
    ref_ptr<KestMemStream> in(new KestMemStream(copy.data(), static_cast<uint32_t>(copy.size())));
    ref_ptr<KestFont> font(new KestFont());
    if (FAILED(font->LoadFromStream(in.get()))) return 0;
    in->Seek(0);
    KestFontFileImage image;
    if (KestReadFontFile(in.get(), image) != nullptr) __builtin_trap();  // the reader accepted it
    std::set<uint16_t> codes;
    for (const KestFontFileIndex& e : image.entries) {
        if (e.code != 0) codes.insert(e.code);
    }
    std::vector<uint16_t> served;
    for (uint16_t code : codes) {
        KestGlyphMetrics m;
        const std::vector<uint8_t> mask = MaskOf(font.get(), code, &m);
        IKBg* picture = nullptr;
        const HRESULT hp = font->GetGlyphPicture(code, &picture, nullptr);
        if (picture) picture->Release();
        if (mask.empty() != FAILED(hp)) __builtin_trap();
        if (!mask.empty()) {
            if (mask.size() != size_t(m.advance) * m.height) __builtin_trap();
            served.push_back(code);
        }
    }
    if (served.empty()) return 0;
    // A glyph whose stored form would pass 65,535 bytes is left out by the writer.
    KestFontFileBuild build;
    if (FAILED(KestBuildFontFile(font.get(), served, build))) return 0;
    ref_ptr<KestMemStream> out(new KestMemStream());
    if (FAILED(KestWriteFontFile(build, out.get()))) __builtin_trap();
    out->Seek(0);
    ref_ptr<KestFont> again(new KestFont());
    if (FAILED(again->LoadFromStream(out.get()))) __builtin_trap();
    const std::set<uint16_t> leftOut(build.leftOut.begin(), build.leftOut.end());
    for (uint16_t code : served) {
        if (leftOut.count(code)) continue;
        KestGlyphMetrics a, b;
        if (MaskOf(font.get(), code, &a) != MaskOf(again.get(), code, &b)) __builtin_trap();
    }
    return 0;
}
