// The demo's gallery files (see demo_gallery.h).
#include "tools/common/demo_gallery.h"

#include <cstdint>
#include <optional>
#include <utility>

#include "core/interface_mng.h"
#include "tools/common/demo_caption.h"
#include "tools/common/demo_picture.h"
#include "tools/common/wave_writer.h"

namespace {

using Pictures = std::vector<std::pair<std::string, KestDemoPicture>>;

// A strip of `cells` framed cells of w x h, each a lighter shade (normal, on, focus, ...).
KestDemoPicture Strip(int32_t cells, int32_t w, int32_t h, uint32_t base) {
    KestDemoPicture p(cells * w, h, 0x00000000);
    p.SetCells(cells);
    for (int32_t i = 0; i < cells; ++i) {
        const uint32_t lift = static_cast<uint32_t>(i) * 0x00181818u;
        p.Fill(i * w, 0, (i + 1) * w, h, 0xFF000000u | ((base & 0x00FFFFFFu) + lift));
        p.Fill(i * w + 2, 2, (i + 1) * w - 2, h - 2, 0xFF000000u | (((base & 0x00FEFEFEu) >> 1) + lift));
    }
    return p;
}

void AddLayout(KestDemoCaptions& text, Pictures& out) {
    KestDemoPicture memory(800, 600, 0x00000000);
    const KestDemoRect& panel = kDemoGalleryPanel;
    memory.Fill(panel.left, panel.top, panel.right, panel.bottom, 0x80101830);
    memory.Add({"win", 0, 0, 0, 800, 600});
    const KestDemoRect& ret = kDemoGalleryReturn;
    const int32_t buttons[4][4] = {{40, 20, 180, 60}, {190, 20, 330, 60}, {340, 20, 480, 60}, {ret.left, ret.top, ret.right, ret.bottom}};
    for (int32_t i = 0; i < 4; ++i) {
        memory.Add({"%btn_common", i, buttons[i][0], buttons[i][1], buttons[i][2], buttons[i][3]});
    }
    memory.Add({"%list", 0, kDemoGalleryList[0], kDemoGalleryList[1], kDemoGalleryList[2], kDemoGalleryList[3]});
    memory.Add({"%sld_bg", 0, 690, 120, 714, 520});
    memory.Add({"%sld", 0, 690, 130, 714, 510});
    memory.Add({"%btn_up", 0, 690, 90, 714, 114});
    memory.Add({"%btn_down", 0, 690, 526, 714, 550});
    memory.Add({"%percent", 0, 610, 30, 680, 44});
    memory.Add({"%comp_win", 0, 560, 16, 700, 60});
    memory.Add({"%bgm", 0, kDemoGalleryBgm[0], kDemoGalleryBgm[1], kDemoGalleryBgm[2], kDemoGalleryBgm[3]});
    out.emplace_back("parts/memory/memory.pgx", memory);

    // Three mode tabs stacked in each of six cells: pictures, scenes, music; and the return.
    KestDemoPicture modes = Strip(6, 140, 120, 0x305080);
    const char* const tabs[3] = {"CG", "回想", "音楽"};
    for (int32_t i = 0; i < 3; ++i) {
        for (int32_t c = 0; c < 6; ++c) {
            modes.Fill(c * 140, i * 40, (c + 1) * 140, i * 40 + 2, 0xFF000000);  // apart from the tab above
            text.Centred(modes, tabs[i], {c * 140, i * 40, (c + 1) * 140, i * 40 + 40}, 22, 0xFFFFFFFF, 0xFF101828);
        }
        modes.Add({"%parts", i, 0, i * 40, 140, i * 40 + 40});
    }
    out.emplace_back("parts/memory/btn_memories.pgx", modes);
    const int32_t backW = kDemoGalleryReturn.right - kDemoGalleryReturn.left, backH = kDemoGalleryReturn.bottom - kDemoGalleryReturn.top;
    KestDemoPicture back = Strip(6, backW, backH, 0x804030);
    for (int32_t c = 0; c < 6; ++c) text.Centred(back, "戻る", {c * backW, 0, (c + 1) * backW, backH}, 20, 0xFFFFFFFF, 0xFF101828);
    out.emplace_back("parts/memory/btn_memory_return.pgx", back);

    const int32_t tw = kDemoGalleryThumb[0], th = kDemoGalleryThumb[1];
    KestDemoPicture thumb = Strip(3, tw, th, 0x606060);
    thumb.Add({"%thumb", 0, 6, 6, tw - 6, th - 6});
    out.emplace_back("parts/memory/thumb.pgx", thumb);
    KestDemoPicture full = Strip(3, tw, th, 0xC0A020);
    full.Add({"%thumb", 0, 6, 6, tw - 6, th - 6});
    out.emplace_back("parts/memory/thumb_full.pgx", full);
    out.emplace_back("parts/memory/sld_bg.pgx", Strip(6, 24, 400, 0x303040));
    out.emplace_back("parts/memory/sld_pick.pgx", Strip(6, 24, 40, 0x8080C0));
    KestDemoPicture up = Strip(6, 24, 24, 0x6080A0), down = Strip(6, 24, 24, 0x6080A0);
    for (int32_t c = 0; c < 6; ++c) {
        text.Centred(up, "▲", {c * 24, 0, (c + 1) * 24, 24}, 16, 0xFFFFFFFF);
        text.Centred(down, "▼", {c * 24, 0, (c + 1) * 24, 24}, 16, 0xFFFFFFFF);
    }
    out.emplace_back("parts/memory/btn_up.pgx", up);
    out.emplace_back("parts/memory/btn_down.pgx", down);
    // The completion frame: its label left of the percentage ("%percent" lies 50 to 120 across
    // it, 14 to 28 down) and the sign after it.
    KestDemoPicture comp = Strip(1, 140, 44, 0x202040);
    text.Centred(comp, "達成率", {2, 12, 50, 30}, 14, 0xFFE0E8FF);
    text.Centred(comp, "%", {120, 12, 138, 30}, 16, 0xFFE0E8FF);
    out.emplace_back("parts/memory/win_comp.pgx", comp);

    // One face per music entry in table order, a label area and the button width.
    constexpr int32_t kEntries = 4, kFaceH = 40, kFaceW = 440;
    // The tabs' navy, so that the music list reads as a part of the same screen.
    constexpr uint32_t kMusicFace = 0x305080u;
    // Each entry's face is a part of its own, so each has its whole frame.
    KestDemoPicture bgm(4 * kFaceW, kEntries * kFaceH, 0x00000000);
    bgm.SetCells(4);
    for (int32_t c = 0; c < 4; ++c) {
        const uint32_t lift = static_cast<uint32_t>(c) * 0x00181818u;
        for (int32_t i = 0; i < kEntries; ++i) {
            const int32_t x = c * kFaceW, y = i * kFaceH;
            bgm.Fill(x, y, x + kFaceW, y + kFaceH, 0xFF000000u | (kMusicFace + lift));
            bgm.Fill(x + 2, y + 2, x + kFaceW - 2, y + kFaceH - 2, 0xFF000000u | ((kMusicFace >> 1) + lift));
        }
    }
    for (int32_t i = 0; i < kEntries; ++i) bgm.Add({"%parts", i, 0, i * kFaceH, kFaceW, (i + 1) * kFaceH});
    // The label's picture is the line with its margins, its top at the layer's: the layer's top
    // sets the words in the face's middle.
    bgm.Add({"%text", 0, 40, kDemoGalleryBgmLabelTop, kFaceW, kFaceH});
    bgm.Add({"%table", 0, 0, 0, kFaceW, kFaceH});
    out.emplace_back("parts/memory/thumb_bgm.pgx", bgm);

    out.emplace_back("bg/bg5090b.pgx", KestDemoPicture(800, 600, 0xFF182838));
}

// Event pictures: a solid colour with a bar every 100 px, so a scrolled picture is seen to move.
KestDemoPicture EventPicture(int32_t w, uint32_t colour) {
    KestDemoPicture p(w, 600, colour);
    for (int32_t x = 0; x < w; x += 100) p.Fill(x, 0, x + 8, 600, 0xFFFFFFFF);
    return p;
}

void AddEventPictures(Pictures& out) {
    // Group 10..12 (the short route shows 10), group 20..21 (seen whole), group 30 (never
    // seen), 40 the wide picture.
    const std::pair<int32_t, uint32_t> events[] = {
        {10, 0xFFB04040}, {11, 0xFFB07040}, {12, 0xFFB0A040}, {20, 0xFF40B040},
        {21, 0xFF40B0A0}, {30, 0xFF4040B0}, {40, 0xFF8040B0},
    };
    for (const auto& [n, colour] : events) {
        const std::string name = "ev" + std::to_string(n);
        out.emplace_back("cg/" + name + ".pgx", EventPicture(n == 40 ? kDemoGalleryWide : 800, colour));
        KestDemoPicture t(kDemoGalleryThumb[0] - 12, kDemoGalleryThumb[1] - 12, colour);
        out.emplace_back("cg/" + name + "_t.pgx", t);
    }
}

}  // namespace

bool KestDemoMakeGalleryFiles(std::vector<KestDemoFile>& out, std::string& error) {
    std::optional<KestInterfaceMng> local;
    if (KestGetInterfaceMng() == nullptr) local.emplace();
    KestDemoCaptions text;
    if (!text.Ready(error)) return false;
    Pictures pictures;
    AddLayout(text, pictures);
    AddEventPictures(pictures);
    if (!text.Check(error) || !KestDemoEncodePictures(pictures, out, error)) return false;
    // Two seconds of each tone, looped by the music manager.
    for (int32_t i = 0; i < 3; ++i) {
        const std::vector<int16_t> samples = kestwave::Sine(44100 * 2, 2, 44100, kDemoGalleryTones[i], 8000.0);
        out.push_back(KestDemoFile{"music", "m0" + std::to_string(i + 1) + ".wav", kestwave::PcmWave16(samples, 2, 44100)});
    }
    return true;
}
