// The demo's painting tools (see demo_paint.h).
#include "tools/common/demo_paint.h"

#include <algorithm>
#include <cmath>

namespace {

// Turns a signed distance plus 0.5 into the 0 to 255 that Blend takes. The clamp lets callers pass
// values far outside the edge: 0.5, a pixel centre right on the edge, gives 128.
uint32_t Coverage(double c) { return static_cast<uint32_t>(std::lround(std::clamp(c, 0.0, 1.0) * 255.0)); }

// The program's generator (design: one generator everywhere), from a given state.
struct Lcg {
    uint32_t state;
    int32_t Next() {
        // Unsigned arithmetic wraps modulo 2^32, and the mask below leaves 0 to 32767, so the
        // remainders KestPaintSnow takes are never negative.
        state = state * 214013u + 2531011u;
        return static_cast<int32_t>((state >> 16) & 32767);
    }
};

}  // namespace

uint32_t KestPaintMix(uint32_t a, uint32_t b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    uint32_t out = a & 0xFF000000u;
    for (int32_t shift = 0; shift < 24; shift += 8) {
        const double ca = static_cast<double>((a >> shift) & 0xFF), cb = static_cast<double>((b >> shift) & 0xFF);
        // Each channel is rounded, not cut: from 0x00 to 0xFF at t 0.5 is 127.5, which gives 128.
        // Since t is clamped, the result stays within 8 bits and can't spill into the next
        // channel.
        out |= static_cast<uint32_t>(std::lround(ca + (cb - ca) * t)) << shift;
    }
    return out;
}

void KestPaintGradient(KestDemoPicture& p, const KestDemoRect& r, uint32_t top, uint32_t bottom) {
    // The last row is bottom - 1, so for rows 0 to 299 the divisor is 299 and row 299 gets exactly
    // `bottom`. The minimum of 1 keeps a one-row rectangle from dividing by zero.
    const int32_t rows = std::max(1, r.bottom - r.top - 1);
    // Fill does no bounds check, so the clipping has to happen here. The mix below still counts
    // from the unclipped r.top, so a rectangle partly outside keeps its colours in place.
    for (int32_t y = std::max(0, r.top); y < std::min(p.Height(), r.bottom); ++y) {
        const uint32_t c = KestPaintMix(top, bottom, static_cast<double>(y - r.top) / rows) | 0xFF000000u;
        p.Fill(std::max(0, r.left), y, std::min(p.Width(), r.right), y + 1, c);
    }
}

void KestPaintEllipse(KestDemoPicture& p, double cx, double cy, double rx, double ry, uint32_t colour) {
    if (rx <= 0 || ry <= 0) return;
    // The box is one pixel larger on each side to hold the soft edge. It isn't clipped, because
    // Blend ignores points outside the picture.
    for (int32_t y = static_cast<int32_t>(std::floor(cy - ry)) - 1; y <= static_cast<int32_t>(std::ceil(cy + ry)) + 1; ++y) {
        for (int32_t x = static_cast<int32_t>(std::floor(cx - rx)) - 1; x <= static_cast<int32_t>(std::ceil(cx + rx)) + 1; ++x) {
            const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
            // The distance outside the edge in pixels, roughly: (d - 1) times the smaller radius.
            const double d = std::sqrt(dx * dx + dy * dy);
            // On the edge d is 1 and the coverage is half. With radius 10 it reaches 0 at d 1.05,
            // half a pixel outside.
            p.Blend(x, y, colour, Coverage((1.0 - d) * std::min(rx, ry) + 0.5));
        }
    }
}

void KestPaintGlow(KestDemoPicture& p, double cx, double cy, double r, uint32_t colour, uint32_t strength) {
    for (int32_t y = static_cast<int32_t>(cy - r) - 1; y <= static_cast<int32_t>(cy + r) + 1; ++y) {
        for (int32_t x = static_cast<int32_t>(cx - r) - 1; x <= static_cast<int32_t>(cx + r) + 1; ++x) {
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy) / r;
            if (d >= 1.0) continue;
            // The squared fall-off is steep near the middle and flat at the rim, so no ring shows
            // at r: strength 200 is down to 50 halfway out.
            const double fall = (1.0 - d) * (1.0 - d);
            p.Blend(x, y, colour, static_cast<uint32_t>(std::lround(strength * fall)));
        }
    }
}

void KestPaintPolygon(KestDemoPicture& p, const std::vector<std::pair<double, double>>& points, uint32_t colour) {
    if (points.size() < 3) return;
    double top = points[0].second, bottom = top;
    for (const auto& pt : points) top = std::min(top, pt.second), bottom = std::max(bottom, pt.second);
    for (int32_t y = std::max(0, static_cast<int32_t>(std::floor(top))); y <= std::min(p.Height() - 1, static_cast<int32_t>(std::ceil(bottom))); ++y) {
        const double sy = y + 0.5;
        std::vector<double> xs;
        for (size_t i = 0; i < points.size(); ++i) {
            const auto& a = points[i];
            const auto& b = points[(i + 1) % points.size()];
            // Counting an end on the scan line as above it makes a shared corner count
            // consistently for both its edges, so the crossings come in pairs. Horizontal edges
            // are skipped too, which keeps the division below from being by zero.
            if ((a.second <= sy) == (b.second <= sy)) continue;
            xs.push_back(a.first + (sy - a.second) * (b.first - a.first) / (b.second - a.second));
        }
        std::sort(xs.begin(), xs.end());
        for (size_t i = 0; i + 1 < xs.size(); i += 2) {
            // Rounding picks the pixels whose centres lie between the crossings: 10.4 to 12.6
            // paints columns 10 to 12. Polygons sharing an edge therefore neither overlap nor
            // leave a gap along it.
            const int32_t from = std::max(0, static_cast<int32_t>(std::lround(xs[i])));
            const int32_t to = std::min(p.Width(), static_cast<int32_t>(std::lround(xs[i + 1])));
            for (int32_t x = from; x < to; ++x) p.Blend(x, y, colour, 255);
        }
    }
}

void KestPaintStroke(KestDemoPicture& p, double x0, double y0, double x1, double y1, double width, uint32_t colour) {
    const double dx = x1 - x0, dy = y1 - y0, length2 = dx * dx + dy * dy, half = width / 2.0;
    const int32_t left = static_cast<int32_t>(std::floor(std::min(x0, x1) - half)) - 1;
    const int32_t right = static_cast<int32_t>(std::ceil(std::max(x0, x1) + half)) + 1;
    const int32_t top = static_cast<int32_t>(std::floor(std::min(y0, y1) - half)) - 1;
    const int32_t bottom = static_cast<int32_t>(std::ceil(std::max(y0, y1) + half)) + 1;
    for (int32_t y = std::max(0, top); y <= std::min(p.Height() - 1, bottom); ++y) {
        for (int32_t x = std::max(0, left); x <= std::min(p.Width() - 1, right); ++x) {
            const double px = x + 0.5 - x0, py = y + 0.5 - y0;
            // The nearest point of the segment, as a fraction of its length. The clamp gives the
            // round ends, and a stroke of no length becomes a dot.
            const double u = length2 > 0 ? std::clamp((px * dx + py * dy) / length2, 0.0, 1.0) : 0.0;
            const double d = std::hypot(px - u * dx, py - u * dy);
            // For width 2, a centre 0.5 from the line is fully covered and one 1.5 away not at
            // all.
            p.Blend(x, y, colour, Coverage(half - d + 0.5));
        }
    }
}

void KestPaintHatch(KestDemoPicture& p, const KestDemoRect& r, int32_t spacing, uint32_t colour, uint32_t coverage, bool rising) {
    for (int32_t y = std::max(0, r.top); y < std::min(p.Height(), r.bottom); ++y) {
        for (int32_t x = std::max(0, r.left); x < std::min(p.Width(), r.right); ++x) {
            // Lines are counted from the picture's origin, not the rectangle's, so hatching in
            // neighbouring rectangles joins up. `spacing` must not be 0.
            const int32_t k = rising ? x + y : x - y + 100000 * spacing;
            // Only over what is painted: a hatched clear pixel would show as a line in the air.
            if (k % spacing == 0 && (p.At(x, y) >> 24) == 0xFF) p.Blend(x, y, colour, coverage);
        }
    }
}

void KestPaintSnow(KestDemoPicture& p, const KestDemoRect& r, int32_t count, uint32_t seed, uint32_t colour) {
    Lcg g{seed};
    const int32_t w = std::max(1, r.right - r.left), h = std::max(1, r.bottom - r.top);
    for (int32_t i = 0; i < count; ++i) {
        // Each flake takes three numbers in a fixed order: x, y, radius. Another draw in between
        // would move the flakes after it, while a larger `count` only adds flakes after the same
        // first ones.
        const double x = r.left + g.Next() % w, y = r.top + g.Next() % h;
        const double radius = 1.5 + (g.Next() % 6) * 0.5;
        KestPaintEllipse(p, x, y, radius, radius, colour);
    }
}

void KestPaintFigure(KestDemoPicture& p, double x, double ground, double height, uint32_t colour, bool hair) {
    // Offsets below are measured up from `ground` in this scale; the head's top comes to 152 + 16
    // = 168. The parts overlap, so a colour that isn't opaque would show the overlaps.
    const double s = height / 170.0;  // drawn for a figure 170 high
    // Legs, a coat widening to its hem, shoulders, the neck and the head.
    KestPaintStroke(p, x - 9 * s, ground - 60 * s, x - 10 * s, ground - 3 * s, 12 * s, colour);
    KestPaintStroke(p, x + 9 * s, ground - 60 * s, x + 10 * s, ground - 3 * s, 12 * s, colour);
    KestPaintPolygon(p, {{x - 22 * s, ground - 126 * s}, {x + 22 * s, ground - 126 * s}, {x + 32 * s, ground - 52 * s}, {x - 32 * s, ground - 52 * s}},
                     colour);
    KestPaintStroke(p, x - 20 * s, ground - 122 * s, x - 28 * s, ground - 70 * s, 10 * s, colour);  // arms
    KestPaintStroke(p, x + 20 * s, ground - 122 * s, x + 28 * s, ground - 70 * s, 10 * s, colour);
    KestPaintStroke(p, x, ground - 140 * s, x, ground - 124 * s, 10 * s, colour);
    KestPaintEllipse(p, x, ground - 152 * s, 14 * s, 16 * s, colour);
    if (hair) KestPaintPolygon(p, {{x - 15 * s, ground - 160 * s}, {x + 15 * s, ground - 160 * s}, {x + 19 * s, ground - 104 * s}, {x - 19 * s, ground - 104 * s}}, colour);
}
