/*
 * Evaluates a smooth curve over a borrowed list of control values: the constructor notes the
 * largest and smallest once, and each evaluation blends the points near t, then scales and shifts
 * the blend by these two.
 */
#include "director/mv_curve.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

mv_bspline::mv_bspline(const std::vector<float>* points) : points_(points) {
    if (points_ != nullptr && !points_->empty()) {
        max_ = *std::max_element(points_->begin(), points_->end());
        min_ = *std::min_element(points_->begin(), points_->end());
    }
}

float mv_bspline::Evaluate(float t) {
    if (points_ == nullptr || points_->empty()) return 0.0f;
    const std::vector<float>& p = *points_;
    const int64_t n = static_cast<int64_t>(p.size());
    // With n = 4, t = 0 gives u = -1 and t = 1 gives u = 4; around either, every weighted index
    // clamps to the same end point, so the blend equals that end value.
    const double u = static_cast<double>(n + 1) * t - 1.0;
    if (!std::isfinite(u)) return min_;
    const double f0 = std::floor(u);
    double sum = 0.0;
    for (int64_t k = -2; k <= 2; ++k) {
        const double i = f0 + static_cast<double>(k);
        // Clamped while still a double, so a huge t cannot overflow the integer cast.
        const int64_t index = i < 0.0 ? 0 : (i > static_cast<double>(n - 1) ? n - 1 : static_cast<int64_t>(i));
        const double d = std::fabs(u - i);
        double weight = 0.0;
        if (d < 1.0) {
            weight = (3.0 * d * d * d - 6.0 * d * d + 4.0) / 6.0;
        } else if (d < 2.0) {
            weight = (2.0 - d) * (2.0 - d) * (2.0 - d) / 6.0;
        }
        sum += weight * p[static_cast<size_t>(index)];
    }
    return static_cast<float>(sum * max_ + min_);
}
