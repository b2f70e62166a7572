// The ending's demo pictures (see demo_ending.h).
#include "tools/common/demo_ending.h"

#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/interface_mng.h"
#include "tools/common/demo_caption.h"
#include "tools/common/demo_paint.h"
#include "tools/common/demo_picture.h"

namespace {

// The closing picture: a snowy night over a village, the moon with its halo, houses of
// several shapes with snow on their roofs and lit windows, flakes in the air and the closing
// mark over the sky.
KestDemoPicture Fin(KestDemoCaptions& text) {
    KestDemoPicture p(800, 600, kDemoFinSky);
    for (int32_t y = 0; y < 480; ++y) p.Fill(0, y, 800, y + 1, KestDemoFinSkyAt(y));
    KestPaintGlow(p, 630, 110, 130, 0xFFC8D4F0, 120);
    KestPaintEllipse(p, 630, 110, 34, 34, 0xFFF0F0D8);
    KestPaintEllipse(p, 620, 102, 8, 7, 0xFFD8D8C4);
    // The houses: walls, a gable or a flat roof with its snow, a chimney on some, windows lit.
    for (int32_t i = 0; i < 6; ++i) {
        const double l = 40 + 125 * i, r = l + 90 + (i % 2) * 14, wall = 400 - 18 * (i % 3);
        const double mid = (l + r) / 2, ridge = wall - 40 - 8 * (i % 2);
        p.Fill(static_cast<int32_t>(l), static_cast<int32_t>(wall), static_cast<int32_t>(r), 480, kDemoFinHouse);
        if (i % 3 != 1) {
            KestPaintPolygon(p, {{l - 8, wall}, {mid, ridge}, {r + 8, wall}}, 0xFF262436);
            KestPaintPolygon(p, {{l - 8, wall}, {mid, ridge}, {r + 8, wall}, {mid, ridge + 8}}, 0xFFE8ECF4);
        } else {
            p.Fill(static_cast<int32_t>(l) - 4, static_cast<int32_t>(wall) - 8, static_cast<int32_t>(r) + 4, static_cast<int32_t>(wall), 0xFFE8ECF4);
        }
        if (i % 2 == 0) p.Fill(static_cast<int32_t>(r) - 26, static_cast<int32_t>(ridge) + 6, static_cast<int32_t>(r) - 16, static_cast<int32_t>(wall) - 14, kDemoFinHouse);
        for (int32_t k = 0; k < 2; ++k) {
            const int32_t wx = static_cast<int32_t>(l) + 18 + 40 * k, wy = static_cast<int32_t>(wall) + 26;
            p.Fill(wx, wy, wx + 18, wy + 20, 0xFFE0C060);
            KestPaintGlow(p, wx + 9, wy + 10, 26, 0xFFFFD080, 70);
        }
    }
    // The field of snow in front, its drifts shaded blue.
    KestPaintGradient(p, {0, 470, 800, 560}, 0xFFD0D8E8, 0xFFE8ECF4);
    p.Fill(0, 560, 800, 600, 0xFFE8ECF4);
    for (int32_t x = 0; x < 800; x += 160) KestPaintEllipse(p, x + 80, 478, 120, 10, 0xFFF4F6FA);
    // Flakes over the sky and the village (the falling ones are the snow pictures).
    KestPaintSnow(p, {40, 40, 760, 380}, 140, 29, 0xE0FFFFFF);
    // The closing mark in the sky's middle.
    p.Fill(260, 214, 540, 216, 0xC0E8ECF4);
    p.Fill(260, 290, 540, 292, 0xC0E8ECF4);
    text.Centred(p, "おわり", {260, 216, 540, 290}, 56, 0xFFF4F6FA, 0xFF101830);
    return p;
}

// A flake: a soft disc, opaque in the middle, fading to nothing at the edge.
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

// A credit's heading centred in its row, each "・" in a full-width cell with its dot in the
// middle, as the game's own text draws it: the proportional face gives the dot a narrow cell, and
// "企画・シナリオ" would read as if written with the half-width "･".
void Heading(KestDemoCaptions& text, KestDemoPicture& p, const std::string& words, const KestDemoRect& r, int32_t height) {
    const std::string dot = "・";
    std::vector<std::string> pieces{""};
    for (size_t i = 0; i < words.size();) {
        if (words.compare(i, dot.size(), dot) == 0) {
            pieces.emplace_back();
            i += dot.size();
        } else {
            pieces.back() += words[i++];
        }
    }
    const int32_t cell = text.Width("口", height);
    int32_t width = static_cast<int32_t>(pieces.size() - 1) * cell;
    for (const std::string& piece : pieces) width += text.Width(piece, height);
    int32_t x = r.left + (r.right - r.left - width) / 2;
    const int32_t y = r.top + (r.bottom - r.top - height) / 2;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) {
            text.Draw(p, dot, x + (cell - text.Width(dot, height)) / 2, y, height, kDemoStaffHeadingColour, 0xFF000000);
            x += cell;
        }
        text.Draw(p, pieces[i], x, y, height, kDemoStaffHeadingColour, 0xFF000000);
        x += text.Width(pieces[i], height);
    }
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
        Heading(text, p, block.heading, {0, y, 800, y + 24}, 22);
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

uint32_t KestDemoFinSkyAt(int32_t y) { return KestPaintMix(kDemoFinSky, 0xFF34446E, y / 479.0) | 0xFF000000u; }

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
    pictures.emplace_back("parts/staffroll/fin.pgx", Fin(text));
    pictures.emplace_back("parts/staffroll/snow.pgx", Snow());
    pictures.emplace_back("parts/staffroll/text.pgx", StaffText(text));
    pictures.emplace_back("parts/staffroll/skip.pgx", Skip(text));
    return text.Check(error) && KestDemoEncodePictures(pictures, out, error);
}
