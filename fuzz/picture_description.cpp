// libFuzzer target: arbitrary bytes as the description image ("info") of a 16 x 16 picture.
// Every reader of the description runs on it (cells, each layer it names with every entry,
// options, the whole-description check the picture manager and "pgx make" run), picture sprites select every cell and layer it names, the "%zoom" frame is built
// at two sizes, and one frame pass draws the sprites.
//
// Checked: every rectangle a reader or a sprite hands out lies inside the picture or is empty;
// reading never adds anything to the description (its image stays the same); a built frame
// has the size asked for.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/interface_mng.h"
#include "core/root_job.h"
#include "data/buffer.h"
#include "data/cdb.h"
#include "platform/path.h"
#include "render/bg.h"
#include "render/bg_description_check.h"
#include "sprite/bg_builders.h"
#include "sprite/bg_info.h"
#include "sprite/sprite_bg.h"

namespace {

constexpr int32_t kSide = 16;
constexpr int32_t kMaxEntries = 8;  // entries per layer and layers looked at

void Check(bool ok) {
    if (!ok) std::abort();
}

bool Inside(const RECT& r) {
    const bool empty = r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0;
    return empty || (r.left >= 0 && r.left <= r.right && r.right <= kSide && r.top >= 0 && r.top <= r.bottom &&
                     r.bottom <= kSide);
}

std::vector<uint8_t> Image(IKCDBNode* node) {
    IKBuffer* raw = nullptr;
    node->SaveToBuffer(&raw);
    ref_ptr<IKBuffer> image;
    image.attach(raw);
    if (!image || image->GetSize() == 0) return {};
    return std::vector<uint8_t>(image->GetData(), image->GetData() + image->GetSize());
}

// The names of the layers under "LayerInfo", at most kMaxEntries.
std::vector<std::string> LayerNames(IKCDBNode* info) {
    std::vector<std::string> names;
    IKCDBNode* layers = info->FindNode("LayerInfo");
    if (layers == nullptr) return names;
    KestCDBNodeEnum* e = layers->BeginNodeEnum();
    while (IKCDBNode* child = layers->NextNode(e)) {
        names.push_back(child->GetName());
        if (names.size() >= kMaxEntries) break;
    }
    layers->EndEnum(e);
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("KEST_PLATFORM", "headless", 0);
    static KestInterfaceMng mng;
    // The faults found are logged: keep "log_system.txt" out of the working folder.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "kest-fuzz-picture-description";
    std::filesystem::create_directories(dir);
    kp::SetGameDir(dir.string());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    ref_ptr<IKBg> picture = KestCreateBg();
    picture->Create(kSide, kSide, true, false);
    for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide; ++x) picture->GetRowTable()[y][x] = 0x80000000u | uint32_t(y << 8 | x);
    ref_ptr<IKBuffer> buffer(new KestBuffer());
    buffer->Alloc(static_cast<uint32_t>(size));
    if (size != 0) std::memcpy(buffer->GetData(), data, size);
    picture->SetNamedData("info", buffer.get());
    IKCDBNode* info = picture->GetInfo();
    if (info == nullptr) return 0;
    const std::vector<uint8_t> before = Image(info);
    for (const KestDescFault& fault : KestCheckDescription(info, kSide, kSide)) {
        Check(!fault.path.empty() && !fault.cause.empty());
    }

    ref_ptr<KestRootJob> root(new KestRootJob());
    const int32_t screen[2] = {64, 64};
    root->Init(screen);
    std::vector<ref_ptr<KestSpriteBg>> sprites;
    auto show = [&](ref_ptr<KestSpriteBg> s) {
        RECT r;
        Check(s->GetSourceRect(&r) == S_OK && Inside(r));
        s->SetPosition(static_cast<int32_t>(sprites.size() % 4) * 16, static_cast<int32_t>(sprites.size() / 4) * 8, 0);
        root->AddChild(s.get(), 0);
        sprites.push_back(s);
    };

    KestBgInfo reader(picture.get());
    const int32_t cells = reader.GetCellCount();
    Check(cells >= 0 && cells <= kSide);
    for (int32_t n = -1; n <= cells + 1 && n <= kMaxEntries; ++n) {
        RECT r;
        Check(reader.GetCellRect(n, &r) == S_OK && Inside(r));
        ref_ptr<KestSpriteBg> s(new KestSpriteBg());
        s->SetBgCell(picture.get());
        s->SelectCell(n);
        show(s);
    }
    for (const std::string& name : LayerNames(info)) {
        const int32_t count = reader.GetLayerCount(name.c_str());
        for (int32_t n = 0; n <= count && n < kMaxEntries; ++n) {
            RECT r;
            reader.GetLayerRect(name.c_str(), n, &r);
            Check(Inside(r));
            const char* option = reader.GetLayerOption(name.c_str(), n);
            Check((option != nullptr) == (n < count));
            ref_ptr<KestSpriteBg> s(new KestSpriteBg());
            s->SetBgLayer(picture.get(), name.c_str(), n);
            show(s);
        }
    }
    for (const SIZE& size2 : {SIZE{40, 24}, SIZE{5, 3}}) {
        ref_ptr<IKBg> frame = KestCreateBgFromParts(picture.get(), nullptr, size2.cx, size2.cy);
        if (frame) {
            int32_t w = 0, h = 0;
            frame->QuerySize(&w, &h);
            Check(w == size2.cx && h == size2.cy);
        }
    }
    root->FramePass();
    root->RemoveAllChildren();
    Check(Image(info) == before);
    return 0;
}
