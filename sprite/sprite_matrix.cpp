// KestSpriteMatrix: scale, skew, rotation, second scale and depth about the sprite's origin.
#include <cmath>
#include <cstring>

#include "sprite/sprite_base.h"

namespace {

// The design screen's centre: the eye of depth mode 2.
constexpr float kEyeX = 400.0f;
constexpr float kEyeY = 300.0f;
constexpr float kDepth = 0.001f;

void Identity(float* m) { KestMatrix4SetTranslation(m, 0.0f, 0.0f, 0.0f); }

void Scale(float* m, float x, float y) {
    Identity(m);
    m[0] = x;
    m[5] = y;
}

// A shear of x by kx * y followed by a shear of y by ky * x.
void Skew(float* m, float kx, float ky) {
    Identity(m);
    m[1] = ky;
    m[4] = kx;
    m[5] = kx * ky + 1.0f;
}

void Rotation(float* m, char axis, float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    Identity(m);
    switch (axis) {
        case 'x':  // rows (1, 0, 0), (0, c, s), (0, -s, c)
            m[5] = c;
            m[6] = s;
            m[9] = -s;
            m[10] = c;
            break;
        case 'y':  // rows (c, 0, -s), (0, 1, 0), (s, 0, c)
            m[0] = c;
            m[2] = -s;
            m[8] = s;
            m[10] = c;
            break;
        default:  // z: rows (c, s, 0), (-s, c, 0), (0, 0, 1)
            m[0] = c;
            m[1] = s;
            m[4] = -s;
            m[5] = c;
            break;
    }
}

// w gains d * z.
void Perspective(float* m, float d) {
    Identity(m);
    m[11] = d;
}

void MulBy(float* m, const float* b) { KestMatrix4Multiply(m, m, b); }

bool IsAxis(char c) { return c == 'x' || c == 'y' || c == 'z'; }

}  // namespace

KestSpriteMatrix::KestSpriteMatrix() { Identity(result_); }
KestSpriteMatrix::~KestSpriteMatrix() = default;

void KestSpriteMatrix::SetScale(float x, float y) {
    params.scale[0] = x;
    params.scale[1] = y;
}

void KestSpriteMatrix::SetRotation(float z, float x, float y) {
    params.angle[2] = z;
    params.angle[0] = x;
    params.angle[1] = y;
    params.axisOrder.clear();
}

HRESULT KestSpriteMatrix::ApplyTo(KestSprite* sprite) {
    const Params& p = params;
    float m[16];
    float e[16];
    Identity(m);
    bool changed = false;
    if (p.scale[0] != 1.0f || p.scale[1] != 1.0f) {
        Scale(m, p.scale[0], p.scale[1]);
        changed = true;
    }
    if (p.skew[0] != 0.0f || p.skew[1] != 0.0f) {
        Skew(e, p.skew[0], p.skew[1]);
        MulBy(m, e);
        changed = true;
    }
    if (p.angle[0] != 0.0f || p.angle[1] != 0.0f || p.angle[2] != 0.0f) {
        // With an axis order the letters decide the axes, angle i turning about letter i. An
        // order that does not begin with an axis letter falls back to the default order.
        const std::string& order = p.axisOrder;
        if (!order.empty() && IsAxis(order[0])) {
            for (size_t i = 0; i < 3 && i < order.size() && IsAxis(order[i]); ++i) {
                Rotation(e, order[i], p.angle[i]);
                MulBy(m, e);
            }
        } else {
            Rotation(e, 'z', p.angle[2]);
            MulBy(m, e);
            Rotation(e, 'x', p.angle[0]);
            MulBy(m, e);
            Rotation(e, 'y', p.angle[1]);
            MulBy(m, e);
        }
        changed = true;
    }
    if (p.scale2[0] != 1.0f || p.scale2[1] != 1.0f) {
        Scale(e, p.scale2[0], p.scale2[1]);
        MulBy(m, e);
        changed = true;
    }
    if (p.depthMode == 1) {
        Perspective(e, kDepth);
        MulBy(m, e);
        changed = true;
    }
    if (changed) {
        const float* o = sprite->ResolveOrigin();
        if (o[0] != 0.0f || o[1] != 0.0f || o[2] != 0.0f) {
            KestMatrix4SetTranslation(e, -o[0], -o[1], -o[2]);
            KestMatrix4Multiply(m, e, m);
            KestMatrix4SetTranslation(e, o[0], o[1], o[2]);
            MulBy(m, e);
        }
    }
    if (p.depthMode == 2) {
        // The world composition multiplies by the translation to the position afterwards, so
        // points are projected with the eye on the screen's centre.
        const float* at = sprite->GetPosition();
        KestMatrix4SetTranslation(e, at[0] - kEyeX, at[1] - kEyeY, at[2]);
        MulBy(m, e);
        Perspective(e, kDepth);
        MulBy(m, e);
        KestMatrix4SetTranslation(e, kEyeX - at[0], kEyeY - at[1], -at[2]);
        MulBy(m, e);
    }
    std::memcpy(result_, m, sizeof(m));
    sprite->SetMatrix(result_);
    return S_OK;
}
