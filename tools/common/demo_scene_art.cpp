// The scripted scenes' pictures painted as scenes (see demo_scenes.h): the two long pictures
// of the effect scenes with their figure, lance and light trail along the pan, the battlefield
// of the battle pan and its two end backgrounds, the lullaby's night in its three layers; and
// the minigame's (demo_minigame.h): the cleared page's morning and the cut-in.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

#include "platform/random.h"
#include "tools/common/demo_minigame.h"
#include "tools/common/demo_paint.h"
#include "tools/common/demo_scenes.h"

namespace {

// The program's generator from a given state, for stars and grass.
using Lcg = kp::RandomSequence;

void Stars(KestDemoPicture& p, const KestDemoRect& r, int32_t count, uint32_t seed) {
    Lcg g{seed};
    const int32_t w = r.right - r.left, h = r.bottom - r.top;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t x = r.left + g.Next() % w, y = r.top + g.Next() % h, bright = g.Next() % 4;
        const uint32_t c = bright == 0 ? 0xFFFFFFF0u : (bright == 1 ? 0xFFD0D8F0u : 0xFF8898C0u);
        p.Fill(x, y, x + 1, y + 1, c);
        if (bright == 0) KestPaintGlow(p, x + 0.5, y + 0.5, 5, 0xFFFFFFFF, 120);
    }
}

// A light trail from (x0, y0) to (x1, y1): a wide faint haze, a brighter band and a white core,
// with sparks scattered along it.
void Trail(KestDemoPicture& p, double x0, double y0, double x1, double y1, uint32_t tint, uint32_t seed) {
    KestPaintStroke(p, x0, y0, x1, y1, 120, (0x30u << 24) | (tint & 0xFFFFFF));
    KestPaintStroke(p, x0, y0, x1, y1, 56, (0x70u << 24) | (tint & 0xFFFFFF));
    KestPaintStroke(p, x0, y0, x1, y1, 22, 0xC0FFFFFF);
    KestPaintStroke(p, x0, y0, x1, y1, 8, 0xFFFFFFFF);
    Lcg g{seed};
    const double length = std::hypot(x1 - x0, y1 - y0);
    for (int32_t i = 0; i < static_cast<int32_t>(length / 12); ++i) {
        const double t = (g.Next() % 1000) / 1000.0, off = (g.Next() % 200 - 100) * 0.9;
        const double nx = -(y1 - y0) / length, ny = (x1 - x0) / length;
        const double x = x0 + (x1 - x0) * t + nx * off, y = y0 + (y1 - y0) * t + ny * off;
        KestPaintGlow(p, x, y, 6 + g.Next() % 8, 0xFFFFFFFF, 200);
    }
}

// A lance from its butt to its point: the shaft, a guard and a bright blade with its glow.
void Lance(KestDemoPicture& p, double x0, double y0, double x1, double y1) {
    const double length = std::hypot(x1 - x0, y1 - y0), ux = (x1 - x0) / length, uy = (y1 - y0) / length;
    const double bx = x1 - ux * 90, by = y1 - uy * 90;  // where the blade starts
    KestPaintStroke(p, x0, y0, bx, by, 9, 0xFF3A2A20);
    KestPaintStroke(p, bx - uy * 18, by + ux * 18, bx + uy * 18, by - ux * 18, 8, 0xFFC0A050);
    KestPaintPolygon(p, {{bx - uy * 10, by + ux * 10}, {x1, y1}, {bx + uy * 10, by - ux * 10}}, 0xFFF0F4FF);
    KestPaintGlow(p, x1 - ux * 30, y1 - uy * 30, 110, 0xFFFFFFFF, 170);
}

// Rolling hills along a horizon: `bumps` arcs across the width, up to `height` high.
void Hills(KestDemoPicture& p, int32_t horizon, int32_t height, int32_t period, uint32_t colour, int32_t phase) {
    std::vector<std::pair<double, double>> edge{{0, static_cast<double>(p.Height())}};
    for (int32_t x = 0; x <= p.Width(); x += 8) {
        const double a = 2.0 * 3.141592653589793 * (x + phase) / period;
        edge.emplace_back(x, horizon - height * (0.55 + 0.3 * std::sin(a) + 0.15 * std::sin(2.7 * a + 1.0)));
    }
    edge.emplace_back(p.Width(), p.Height());
    KestPaintPolygon(p, edge, colour);
}

// A banner on its pole, its foot at (x, ground).
void Banner(KestDemoPicture& p, double x, double ground, double height, uint32_t pole, uint32_t cloth) {
    KestPaintStroke(p, x, ground, x, ground - height, 5, pole);
    KestPaintPolygon(p, {{x + 2, ground - height}, {x + height * 0.45, ground - height * 0.9}, {x + 2, ground - height * 0.78}}, cloth);
}

struct BattlePalette {
    uint32_t skyTop, skyLow, far, near, groundTop, groundLow, smoke, sun;
};

// The battlefield: a sky with smoke rising, far hills with a line of soldiers, banners and
// spears on the near rise, the trodden ground hatched.
KestDemoPicture Battlefield(int32_t w, const BattlePalette& c, uint32_t seed) {
    KestDemoPicture p(w, 600, 0xFF000000);
    KestPaintGradient(p, {0, 0, w, 340}, c.skyTop, c.skyLow);
    KestPaintGlow(p, w * 0.7, 250, 240, c.sun, 150);
    Lcg g{seed};
    // Columns of smoke drifting right as they rise.
    for (int32_t i = 0; i < w / 260; ++i) {
        const double x = 80 + g.Next() % (w - 160);
        for (int32_t k = 0; k < 9; ++k) KestPaintGlow(p, x + k * k * 2.5, 320 - k * 30, 34 + k * 7, c.smoke, 150);
    }
    Hills(p, 340, 70, 460, c.far, static_cast<int32_t>(seed % 97));
    KestPaintGradient(p, {0, 340, w, 600}, c.groundTop, c.groundLow);
    KestPaintHatch(p, {0, 340, w, 600}, 14, 0xFF000000, 50, true);
    // The lines of the two armies on the plain, small with the distance.
    for (int32_t x = 10; x < w; x += 17) KestPaintFigure(p, x + g.Next() % 6, 366 + (x / 17 % 2) * 4, 30, c.far, false);
    Hills(p, 470, 60, 700, c.near, static_cast<int32_t>(seed % 131) + 200);
    for (int32_t x = 40; x < w; x += 150) {
        Banner(p, x + g.Next() % 40, 480, 150 + g.Next() % 40, 0xFF201410, 0xFFB03828);
        for (int32_t k = 0; k < 4; ++k) KestPaintStroke(p, x + 50 + 9 * k, 500, x + 70 + 9 * k, 380, 3, 0xFF201410);
    }
    return p;
}

constexpr BattlePalette kDay{0xFF5A6A8A, 0xFFE8B078, 0xFF4A4050, 0xFF2A2018, 0xFF7A5A38, 0xFF3A2818, 0xFFB8B0A8, 0xFFFFE0A0};
constexpr BattlePalette kDusk{0xFF1E2A40, 0xFF6AA088, 0xFF20303A, 0xFF101A18, 0xFF3A5040, 0xFF16201A, 0xFF90A098, 0xFFC0F0D0};

}  // namespace

KestDemoPicture KestDemoFairyLong() {
    const int32_t w = kDemoFairyLongW, h = kDemoFairyLongH;
    KestDemoPicture p(w, h, 0xFF000000);
    // The night sky lightening to dawn down the picture, with stars and banks of cloud every
    // 400 rows and a faint hatching, so that the pan shows all the way.
    KestPaintGradient(p, {0, 0, w, h}, 0xFF0A0E2A, 0xFF6A4888);
    Stars(p, {0, 0, w, h * 2 / 3}, 900, 11);
    for (int32_t k = 0; k < 7; ++k) {
        const double cy = 260 + 400.0 * k, cx = (k % 2 == 0) ? 560 : 1500;
        KestPaintEllipse(p, cx, cy, 520, 70, 0x50B8A8E0);
        KestPaintEllipse(p, cx + 160, cy - 30, 300, 46, 0x40D8C8F0);
    }
    KestPaintHatch(p, {0, 0, w, h}, 26, 0xFFFFFFFF, 14, true);
    // The trail from the upper left down to the fairy, who holds the lance out along it.
    const double fx = 1330, fy = 2250;
    Trail(p, 260, 180, fx - 40, fy - 120, 0xFFC8B0FF, 5);
    KestPaintPolygon(p, {{fx - 10, fy - 150}, {fx - 190, fy - 330}, {fx - 150, fy - 120}}, 0xA0E8F4FF);  // wings
    KestPaintPolygon(p, {{fx + 10, fy - 150}, {fx + 150, fy - 340}, {fx + 140, fy - 130}}, 0xA0E8F4FF);
    KestPaintFigure(p, fx, fy, 300, 0xFF1A1430, true);
    Lance(p, fx - 200, fy - 330, fx + 380, fy + 330);
    KestPaintGlow(p, fx, fy - 150, 260, 0xFFE0D0FF, 80);
    return p;
}

KestDemoPicture KestDemoChargeLong() {
    const int32_t w = kDemoChargeLongW, h = kDemoChargeLongH;
    KestDemoPicture p(w, h, 0xFF000000);
    // An evening sky over a plain, hills and banners every 320 px along it, and the charge's
    // trail level with the lance all the way to its point.
    KestPaintGradient(p, {0, 0, w, 640}, 0xFF2A1630, 0xFFE88048);
    KestPaintGlow(p, 3400, 560, 320, 0xFFFFD090, 170);
    Hills(p, 640, 90, 900, 0xFF4A2838, 0);
    Hills(p, 660, 50, 530, 0xFF2E1A26, 300);
    KestPaintGradient(p, {0, 660, w, h}, 0xFF4A3028, 0xFF180E12);
    KestPaintHatch(p, {0, 660, w, h}, 16, 0xFF000000, 60, true);
    for (int32_t x = 120; x < w; x += 320) Banner(p, x, 700, 200, 0xFF180C10, 0xFFC04030);
    const double tipX = 3560, y = 600;
    Trail(p, 0, y, tipX - 200, y, 0xFFFFC890, 9);
    for (int32_t k = 0; k < 12; ++k) {
        const double sy = y - 170 + 30 * k;
        if (std::abs(sy - y) < 40) continue;
        KestPaintStroke(p, 400 + 230 * k, sy, 1500 + 160 * k, sy, 3, 0x90FFF0D8);  // speed lines
    }
    KestPaintFigure(p, 3180, 790, 300, 0xFF1A1018, true);
    Lance(p, 3000, 640, tipX, y);
    return p;
}

KestDemoPicture KestDemoChargeBackground() {
    KestDemoPicture p(kDemoChargeBgW, 600, 0xFF000000);
    KestPaintGradient(p, {0, 0, kDemoChargeBgW, 420}, 0xFF301828, 0xFFB86048);
    Hills(p, 420, 80, 640, 0xFF3A2030, 40);
    KestPaintGradient(p, {0, 420, kDemoChargeBgW, 600}, 0xFF3A2426, 0xFF140C10);
    KestPaintHatch(p, {0, 420, kDemoChargeBgW, 600}, 16, 0xFF000000, 60, true);
    return p;
}

KestDemoPicture KestDemoBattlePicture(int32_t row) {
    if (row == 5060) return Battlefield(1200, kDay, 60);
    return row == 5064 ? Battlefield(800, kDusk, 64) : Battlefield(800, kDay, 61);
}

KestDemoPicture KestDemoLullabyBase() {
    KestDemoPicture p(800, 600, 0xFF000000);
    // A moonlit night over a valley: stars, the moon with its halo, a village's lights far off.
    KestPaintGradient(p, {0, 0, 800, 450}, 0xFF060A22, 0xFF2A3A66);
    Stars(p, {0, 0, 800, 380}, 220, 111);
    KestPaintGlow(p, 470, 150, 170, 0xFFB0C0F0, 140);
    KestPaintEllipse(p, 470, 150, 44, 44, 0xFFF4F0DC);
    KestPaintEllipse(p, 458, 140, 10, 9, 0xFFD8D4C0);
    KestPaintEllipse(p, 486, 164, 7, 6, 0xFFD8D4C0);
    Hills(p, 450, 50, 500, 0xFF18223A, 120);
    KestPaintGradient(p, {0, 450, 800, 600}, 0xFF141C30, 0xFF0A0E18);
    for (int32_t x = 300; x < 620; x += 23) {
        KestPaintGlow(p, x, 440 + (x / 23 % 3) * 4, 7, 0xFFFFD080, 230);
    }
    return p;
}

KestDemoPicture KestDemoLullabyHills() {
    // The mask layer: a dark hill over the lower left and a tree on the right are opaque, the
    // sky between them clear; the particles pass behind them. Their edges catch the moonlight.
    KestDemoPicture p(800, 600, 0x00000000);
    std::vector<std::pair<double, double>> hill{{0, 600}, {0, 300}};
    for (int32_t x = 0; x <= 540; x += 10) hill.emplace_back(x, 300 + 90 * (1 - std::cos(3.141592653589793 * x / 540.0)) / 2 + (x > 300 ? (x - 300) * 0.35 : 0));
    hill.insert(hill.end(), {{590, 530}, {630, 600}});
    KestPaintPolygon(p, hill, 0xFF182820);
    KestPaintHatch(p, {0, 300, 640, 600}, 9, 0xFF0C140E, 120, false);
    KestPaintStroke(p, 680, 600, 680, 260, 26, 0xFF100C0C);  // the tree's trunk and branches
    KestPaintStroke(p, 680, 330, 620, 250, 10, 0xFF100C0C);
    KestPaintStroke(p, 680, 300, 740, 220, 10, 0xFF100C0C);
    for (const auto& [x, y, r] : {std::tuple{680.0, 190.0, 80.0}, {620.0, 230.0, 56.0}, {740.0, 220.0, 60.0}, {690.0, 130.0, 50.0}}) {
        KestPaintEllipse(p, x, y, r, r * 0.8, 0xFF142018);
        KestPaintEllipse(p, x - r * 0.25, y - r * 0.3, r * 0.5, r * 0.3, 0xFF24382C);
    }
    return p;
}

KestDemoPicture KestDemoLullabyFront() {
    // The window in front of everything: its sill along the bottom and its frame at the sides.
    KestDemoPicture p(800, 600, 0x00000000);
    KestPaintGradient(p, {0, 560, 800, 600}, 0xFF3A2A20, 0xFF120C0A);
    p.Fill(0, 560, 800, 562, 0xFF6A5444);
    KestPaintGradient(p, {0, 0, 18, 560}, 0xFF1A1410, 0xFF2A2018);
    KestPaintGradient(p, {782, 0, 800, 560}, 0xFF1A1410, 0xFF2A2018);
    return p;
}

KestDemoPicture KestDemoClearedField() {
    KestDemoPicture p(800, 600, 0xFF000000);
    // The morning after the game: the sun coming up behind a line of pines over the snow.
    KestPaintGradient(p, {0, 0, 800, 400}, kDemoClearedBg, 0xFFF0C8A0);
    KestPaintGlow(p, 560, 390, 260, 0xFFFFE0A8, 200);
    KestPaintEllipse(p, 560, 392, 40, 40, 0xFFFFF0D0);
    Lcg g{5133};
    for (int32_t x = -10; x < 820; x += 26 + g.Next() % 18) {
        const double h = 50 + g.Next() % 50, base = 404;
        KestPaintPolygon(p, {{x - h * 0.28, base}, {x + 0.0, base - h}, {x + h * 0.28, base}}, 0xFF1E3038);
    }
    KestPaintGradient(p, {0, 400, 800, 600}, 0xFFF4F6FA, 0xFFC8D4E4);
    for (int32_t k = 0; k < 5; ++k) KestPaintEllipse(p, 80 + 170 * k, 460 + 30 * (k % 2), 140, 14, 0x60A8B8D0);  // drifts' shadows
    KestPaintHatch(p, {0, 400, 800, 600}, 11, 0xFF8898B8, 40, false);
    KestPaintSnow(p, {0, 410, 800, 600}, 90, 71, 0xC0FFFFFF);
    return p;
}

void KestDemoDrawCutinCharacter(KestDemoPicture& p, double x, double y, double scale) {
    // The dancer's bust as the cut-in shows it: long hair behind, the face with its eyes and
    // a smile, the coat with its collar, one hand raised in a wave. Drawn in the screen's
    // coordinates, each point and size mapped to (x, y) and `scale`.
    const auto at = [&](double px, double py) { return std::pair<double, double>{x + px * scale, y + py * scale}; };
    const auto shape = [&](std::initializer_list<std::pair<double, double>> points, uint32_t colour) {
        std::vector<std::pair<double, double>> mapped;
        for (const auto& [px, py] : points) mapped.push_back(at(px, py));
        KestPaintPolygon(p, mapped, colour);
    };
    const auto disc = [&](double cx, double cy, double rx, double ry, uint32_t colour) {
        KestPaintEllipse(p, at(cx, cy).first, at(cx, cy).second, rx * scale, ry * scale, colour);
    };
    const auto stroke = [&](double x0, double y0, double x1, double y1, double width, uint32_t colour) {
        KestPaintStroke(p, at(x0, y0).first, at(x0, y0).second, at(x1, y1).first, at(x1, y1).second, width * scale, colour);
    };
    const uint32_t hair = 0xFF5A3424, skin = 0xFFF6D8C0, coat = 0xFF3A5AB0, ink = 0xFF201818;
    shape({{330, 170}, {470, 170}, {500, 420}, {300, 420}}, hair);
    shape({{250, 600}, {290, 400}, {400, 360}, {510, 400}, {550, 600}}, coat);
    shape({{360, 372}, {400, 420}, {440, 372}, {400, 386}}, 0xFFF0F0F4);  // the collar
    stroke(520, 470, 590, 330, 40, coat);  // the raised arm and its hand
    disc(596, 312, 24, 26, skin);
    stroke(400, 330, 400, 372, 40, skin);
    disc(400, 260, 78, 92, skin);
    shape({{318, 250}, {340, 176}, {400, 154}, {462, 176}, {484, 250}, {450, 196}, {400, 210}, {350, 196}}, hair);
    for (int32_t side : {-1, 1}) {
        disc(400 + side * 30, 268, 10, 14, ink);
        disc(400 + side * 27, 263, 4, 5, 0xFFFFFFFF);
        disc(400 + side * 46, 296, 12, 6, 0x80F08090);  // cheeks
    }
    stroke(388, 312, 400, 318, 3, ink);
    stroke(400, 318, 412, 312, 3, ink);
}

KestDemoPicture KestDemoCutinCharacter() {
    KestDemoPicture p(800, 600, 0x00000000);
    KestDemoDrawCutinCharacter(p, 0, 0, 1.0);
    return p;
}

KestDemoPicture KestDemoCutinBackground() {
    // A band across the screen behind the cut-in: deep blue with rays from the middle.
    KestDemoPicture p(800, 600, 0x00000000);
    KestPaintGradient(p, {0, 120, 800, 480}, 0xFF203060, 0xFF283C78);
    for (int32_t k = 0; k < 24; k += 2) {
        const double a0 = 2 * 3.141592653589793 * k / 24, a1 = 2 * 3.141592653589793 * (k + 1) / 24;
        KestPaintPolygon(p, {{400, 300}, {400 + 900 * std::cos(a0), 300 + 900 * std::sin(a0)}, {400 + 900 * std::cos(a1), 300 + 900 * std::sin(a1)}},
                         0x30FFFFFF);
    }
    for (int32_t y = 0; y < 600; ++y)
        for (int32_t x = 0; x < 800; ++x)
            if (y < 120 || y >= 480) p.Fill(x, y, x + 1, y + 1, 0x00000000);
    p.Fill(0, 118, 800, 122, 0xFFF0F0F4);
    p.Fill(0, 478, 800, 482, 0xFFF0F0F4);
    return p;
}
