// The 4x4 matrix helpers of the sprites (row-major, row vectors, translation in the last row)
// and the 8-bit alpha product.
#include <cfloat>
#include <cmath>
#include <cstring>
#include <utility>

#include "sprite/sprite_base.h"

uint8_t KestMulAlpha8(uint8_t a, uint8_t b) {
    return static_cast<uint8_t>((uint32_t(b) * (uint32_t(a) + (uint32_t(a) >> 7))) >> 8);
}

void KestMatrix4SetTranslation(float* m, float x, float y, float z) {
    std::memset(m, 0, 16 * sizeof(float));
    m[0] = m[5] = m[10] = m[15] = 1.0f;
    m[12] = x;
    m[13] = y;
    m[14] = z;
}

void KestMatrix4Multiply(float* out, const float* a, const float* b) {
    float r[16];
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            float s = a[i * 4] * b[j];
            s += a[i * 4 + 1] * b[4 + j];
            s += a[i * 4 + 2] * b[8 + j];
            s += a[i * 4 + 3] * b[12 + j];
            r[i * 4 + j] = s;
        }
    }
    std::memcpy(out, r, sizeof(r));
}

void KestMatrix4Transform(float* out, const float* m, const float* p) {
    const float x = p[0], y = p[1], z = p[2];
    const float rx = x * m[0] + y * m[4] + z * m[8] + m[12];
    const float ry = x * m[1] + y * m[5] + z * m[9] + m[13];
    const float rz = x * m[2] + y * m[6] + z * m[10] + m[14];
    const float w = x * m[3] + y * m[7] + z * m[11] + m[15];
    out[0] = rx / w;
    out[1] = ry / w;
    out[2] = rz / w;
}

namespace {

// A double held to the float range: a nearly singular matrix inverts to values beyond it, and
// the plain conversion of such a value is undefined.
float ToFloatHeld(double v) {
    if (v > FLT_MAX) return FLT_MAX;
    if (v < -FLT_MAX) return -FLT_MAX;
    return static_cast<float>(v);
}

}  // namespace

// LU decomposition (Crout) with partial pivoting on rows scaled by their largest magnitude,
// then one forward and back substitution per unit vector, in double.
void KestMatrix4Invert(float* out, const float* m) {
    constexpr int n = 4;
    constexpr double kTiny = 1.0e-20;
    double a[n][n];
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) a[i][j] = m[i * n + j];
    }
    double scale[n];
    for (int i = 0; i < n; ++i) {
        double big = 0.0;
        for (int j = 0; j < n; ++j) big = std::fmax(big, std::fabs(a[i][j]));
        // An all-zero row has no magnitude to scale by; any factor ranks it the same.
        scale[i] = big > 0.0 ? 1.0 / big : 1.0;
    }
    int index[n];
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < j; ++i) {
            double sum = a[i][j];
            for (int k = 0; k < i; ++k) sum -= a[i][k] * a[k][j];
            a[i][j] = sum;
        }
        double big = 0.0;
        int imax = j;
        for (int i = j; i < n; ++i) {
            double sum = a[i][j];
            for (int k = 0; k < j; ++k) sum -= a[i][k] * a[k][j];
            a[i][j] = sum;
            const double rank = scale[i] * std::fabs(sum);
            if (rank >= big) {
                big = rank;
                imax = i;
            }
        }
        if (j != imax) {
            for (int k = 0; k < n; ++k) std::swap(a[imax][k], a[j][k]);
            scale[imax] = scale[j];
        }
        index[j] = imax;
        if (a[j][j] == 0.0) a[j][j] = kTiny;
        if (j != n - 1) {
            const double inv = 1.0 / a[j][j];
            for (int i = j + 1; i < n; ++i) a[i][j] *= inv;
        }
    }
    double inverse[n][n];
    for (int col = 0; col < n; ++col) {
        double b[n] = {0.0, 0.0, 0.0, 0.0};
        b[col] = 1.0;
        int first = -1;
        for (int i = 0; i < n; ++i) {
            const int ip = index[i];
            double sum = b[ip];
            b[ip] = b[i];
            if (first >= 0) {
                for (int k = first; k < i; ++k) sum -= a[i][k] * b[k];
            } else if (sum != 0.0) {
                first = i;
            }
            b[i] = sum;
        }
        for (int i = n - 1; i >= 0; --i) {
            double sum = b[i];
            for (int k = i + 1; k < n; ++k) sum -= a[i][k] * b[k];
            b[i] = sum / a[i][i];
        }
        for (int i = 0; i < n; ++i) inverse[i][col] = b[i];
    }
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) out[i * n + j] = ToFloatHeld(inverse[i][j]);
    }
}
