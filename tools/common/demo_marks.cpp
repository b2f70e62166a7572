// The demo's glyph marks (see demo_marks.h).
#include "tools/common/demo_marks.h"

#include <cmath>
#include <cstring>

namespace {

// Shapes in the mark's own square: u to the right and v downwards, both -1 .. 1 across the
// picture inside its clear border.
bool Disc(double u, double v, double cx, double cy, double r) { return (u - cx) * (u - cx) + (v - cy) * (v - cy) <= r * r; }
bool Ring(double u, double v, double cx, double cy, double inner, double outer) {
    const double d = (u - cx) * (u - cx) + (v - cy) * (v - cy);
    return d >= inner * inner && d <= outer * outer;
}
// A stroke with round ends: the points within `half` of the segment from a to b.
bool Stroke(double u, double v, double ax, double ay, double bx, double by, double half) {
    const double dx = bx - ax, dy = by - ay;
    double t = ((u - ax) * dx + (v - ay) * dy) / (dx * dx + dy * dy);
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    const double px = ax + t * dx - u, py = ay + t * dy - v;
    return px * px + py * py <= half * half;
}
// A drop hanging from its tip at (cx, top) to a round bottom of radius r centred at (cx, cy).
bool Drop(double u, double v, double cx, double top, double cy, double r) {
    if (Disc(u, v, cx, cy, r)) return true;
    if (v < top || v > cy) return false;
    return std::fabs(u - cx) <= r * (v - top) / (cy - top);
}

bool Heart(double u, double v) {
    // Two round lobes and the point below them.
    if (Disc(u, v, -0.47, -0.38, 0.52) || Disc(u, v, 0.47, -0.38, 0.52)) return true;
    if (v < -0.3 || v > 0.92) return false;
    return std::fabs(u) <= 0.97 * (0.92 - v) / 1.22;
}

bool Surprise(double u, double v) {
    // "!": a bar narrowing downwards, then its dot.
    if (v >= -0.95 && v <= 0.35 && std::fabs(u) <= 0.1 + 0.16 * (0.35 - v) / 1.3) return true;
    return Disc(u, v, 0, 0.74, 0.2);
}

bool Anger(double u, double v) {
    // Four arcs bowed towards the middle, one in each quarter, apart along the axes.
    for (const double sx : {-1.0, 1.0}) {
        for (const double sy : {-1.0, 1.0}) {
            if (u * sx < 0.14 || v * sy < 0.14) continue;
            if (Ring(u, v, sx * 1.0, sy * 1.0, 0.5, 0.8)) return true;
        }
    }
    return false;
}

bool Sweat(double u, double v) {
    // A drop with a shine left clear.
    if (Disc(u, v, -0.2, 0.38, 0.13)) return false;
    return Drop(u, v, 0.05, -0.95, 0.35, 0.55);
}

bool Tears(double u, double v) {
    // An eye squeezed shut ("∩") and two tears falling from it.
    if (v <= -0.35 && Ring(u, v, 0, -0.35, 0.45, 0.66)) return true;
    if (Stroke(u, v, -0.56, -0.35, -0.56, -0.33, 0.1) || Stroke(u, v, 0.56, -0.35, 0.56, -0.33, 0.1)) return true;
    return Drop(u, v, -0.55, -0.15, 0.45, 0.3) || Drop(u, v, 0.55, 0.05, 0.68, 0.26);
}

bool Blush(double u, double v) {
    // "///"
    for (const double x : {-0.55, 0.0, 0.55}) {
        if (Stroke(u, v, x + 0.28, -0.62, x - 0.28, 0.62, 0.12)) return true;
    }
    return false;
}

bool Face(double u, double v) { return Ring(u, v, 0, 0, 0.8, 0.98); }

bool Smile(double u, double v) {
    // Eyes "^ ^" and a wide smile.
    if (Face(u, v)) return true;
    for (const double x : {-0.32, 0.32}) {
        if (v <= -0.12 && Ring(u, v, x, -0.12, 0.12, 0.26)) return true;
    }
    return v >= 0.12 && Ring(u, v, 0, 0.12, 0.32, 0.48);
}

bool Downcast(double u, double v) {
    // Gloom lines over the brow, eyes dropped low and a small frown.
    if (Face(u, v)) return true;
    for (const double x : {-0.3, 0.0, 0.3}) {
        if (Stroke(u, v, x, -0.6, x, -0.28, 0.07)) return true;
    }
    if (Stroke(u, v, -0.42, 0.18, -0.2, 0.18, 0.09) || Stroke(u, v, 0.2, 0.18, 0.42, 0.18, 0.09)) return true;
    return v <= 0.62 && Ring(u, v, 0, 0.62, 0.12, 0.26);
}

bool Dash(double u, double v) {
    // A puff of dust at the right and speed lines trailing it.
    if (Disc(u, v, 0.5, -0.18, 0.36) || Disc(u, v, 0.62, 0.3, 0.32) || Disc(u, v, 0.28, 0.32, 0.3)) return true;
    return Stroke(u, v, -0.88, -0.45, 0.1, -0.45, 0.1) || Stroke(u, v, -0.7, 0.05, 0.0, 0.05, 0.1) ||
           Stroke(u, v, -0.9, 0.55, 0.05, 0.55, 0.1);
}

bool Dot(double u, double v) { return Disc(u, v, 0, 0, 0.82); }

struct Mark {
    const char* prefix;  // the picture's name starts so
    bool (*inside)(double u, double v);
};
constexpr Mark kMarks[] = {
    {"heart", Heart},  {"dot", Dot},     {"odoroki", Surprise}, {"ikari", Anger},           {"ase", Sweat},
    {"naki", Tears},   {"tere", Blush},  {"warai", Smile},      {"utsumuki", Downcast},     {"dash", Dash},
};

}  // namespace

KestDemoPicture KestDemoMarkPicture(const char* name, int32_t size) {
    KestDemoPicture picture(size, size, 0x00000000);
    const Mark* mark = nullptr;
    for (const Mark& m : kMarks) {
        if (std::strncmp(name, m.prefix, std::strlen(m.prefix)) == 0) mark = &m;
    }
    if (mark == nullptr || size < 3) return picture;
    constexpr int32_t kSamples = 4;
    const double half = (size - 2) / 2.0, middle = size / 2.0;
    for (int32_t y = 1; y < size - 1; ++y) {
        for (int32_t x = 1; x < size - 1; ++x) {
            int32_t hits = 0;
            for (int32_t sy = 0; sy < kSamples; ++sy) {
                for (int32_t sx = 0; sx < kSamples; ++sx) {
                    const double u = (x + (sx + 0.5) / kSamples - middle) / half;
                    const double v = (y + (sy + 0.5) / kSamples - middle) / half;
                    hits += mark->inside(u, v) ? 1 : 0;
                }
            }
            const uint32_t alpha = static_cast<uint32_t>(hits * 255 / (kSamples * kSamples));
            if (alpha != 0) picture.Fill(x, y, x + 1, y + 1, alpha << 24 | 0xFFFFFFu);
        }
    }
    return picture;
}
