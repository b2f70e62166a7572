// The ending's demo pictures (see demo_ending.h).
#include "tools/common/demo_ending.h"

#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "core/interface_mng.h"
#include "tools/common/demo_caption.h"
#include "tools/common/demo_picture.h"

namespace {

// The closing picture: a night sky over a white field, a pale moon and dark houses.
KestDemoPicture Fin() {
    KestDemoPicture p(800, 600, kDemoFinSky);
    p.Fill(0, 200, 800, 420, 0xFF182440);
    p.Fill(0, 480, 800, 600, 0xFFE8ECF4);
    p.Fill(600, 80, 660, 140, 0xFFF0F0D8);
    for (int32_t i = 0; i < 6; ++i) p.Fill(60 + 120 * i, 400 - 20 * (i % 3), 140 + 120 * i, 480, 0xFF202028);
    for (int32_t i = 0; i < 6; ++i) p.Fill(90 + 120 * i, 430, 110 + 120 * i, 450, 0xFFE0C060);
    return p;
}

// A soft disc: opaque in the middle, fading to nothing at the edge.
KestDemoPicture Snow() {
    KestDemoPicture p(kDemoSnowSize, kDemoSnowSize, 0x00000000);
    const float c = (kDemoSnowSize - 1) / 2.0f;
    for (int32_t y = 0; y < kDemoSnowSize; ++y) {
        for (int32_t x = 0; x < kDemoSnowSize; ++x) {
            const float d = std::sqrt((x - c) * (x - c) + (y - c) * (y - c)) / (kDemoSnowSize / 2.0f);
            const int32_t a = d >= 1.0f ? 0 : static_cast<int32_t>((1.0f - d * d) * 255.0f);
            if (a > 0) p.Fill(x, y, x + 1, y + 1, (static_cast<uint32_t>(a) << 24) | 0xFFFFFF);
        }
    }
    return p;
}

// The credits: a heading and its names per block, on a transparent picture.
KestDemoPicture StaffText(KestDemoCaptions& text) {
    static const struct {
        const char* heading;
        std::vector<const char*> names;
    } kBlocks[] = {
        {"企画・シナリオ", {"遠野 ほのか", "白石 涼"}},
        {"キャラクターデザイン", {"霧島 さくら"}},
        {"背景", {"青木 航", "森川 しずく", "春日 蒼"}},
        {"音楽", {"七瀬 透", "水無月 楓"}},
        {"プログラム", {"日向 陽介", "桐谷 まどか"}},
        {"ミニゲーム", {"早瀬 光", "三上 葵", "柊 つばさ"}},
        {"声の出演", {"灯里  … 秋山 まひろ", "湊  … 北条 蓮"}},
        {"テストプレイ", {"デモ開発チームのみなさん"}},
        {"スペシャルサンクス", {"遊んでくれたあなた"}},
        {"制作", {"TESK"}},
    };
    KestDemoPicture p(kDemoStaffTextW, kDemoStaffTextH, 0x00000000);
    // The first heading low on the first screen: the roll opens with credits in view.
    int32_t y = 360;
    for (const auto& block : kBlocks) {
        if (y > kDemoStaffTextH - 400) break;
        text.Centred(p, block.heading, {0, y, 800, y + 24}, 22, kDemoStaffHeadingColour, 0xFF000000);
        y += 40;
        for (const char* name : block.names) {
            text.Centred(p, name, {0, y, 800, y + 28}, 26, 0xFFFFFFFF, 0xFF000000);
            y += 32;
        }
        y += 50;
    }
    p.Add({"%bg", 0, 0, 0, kDemoStaffTextW, kDemoStaffTextH});
    return p;
}

KestDemoPicture Skip(KestDemoCaptions& text) {
    KestDemoPicture p(120, 32, 0x00000000);
    p.Fill(0, 0, 120, 32, 0xA0000000);
    text.Centred(p, "Esc スキップ", {0, 0, 120, 32}, 18, 0xFFFFFFFF);
    return p;
}

// The staff roll's background: a dusk gradient in bands.
KestDemoPicture StaffBackground() {
    KestDemoPicture p(800, 600, 0xFF000000);
    for (int32_t y = 0; y < 600; y += 30) p.Fill(0, y, 800, y + 30, KestDemoStaffDusk(y));
    return p;
}

}  // namespace

uint32_t KestDemoStaffDusk(int32_t y) {
    const uint32_t v = static_cast<uint32_t>(20 + (y / 30) * 4);
    return 0xFF000000 | (v / 2) << 16 | (v / 2) << 8 | v;
}

bool KestDemoMakeEndingPictures(std::vector<KestDemoFile>& out, std::string& error) {
    std::optional<KestInterfaceMng> local;
    if (KestGetInterfaceMng() == nullptr) local.emplace();
    KestDemoCaptions text;
    if (!text.Ready(error)) return false;
    std::vector<std::pair<std::string, KestDemoPicture>> pictures;
    pictures.emplace_back("bg/bg5132.pgx", StaffBackground());
    pictures.emplace_back("parts/staffroll/fin.pgx", Fin());
    pictures.emplace_back("parts/staffroll/snow.pgx", Snow());
    pictures.emplace_back("parts/staffroll/text.pgx", StaffText(text));
    pictures.emplace_back("parts/staffroll/skip.pgx", Skip(text));
    return text.Check(error) && KestDemoEncodePictures(pictures, out, error);
}
