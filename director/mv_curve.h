// Easing curves of the stand moves. mv_bspline is a uniform cubic B-spline over a vector of
// control values (kept by pointer: the vector must outlive the curve), clamped at both ends so
// that it starts exactly at the first value and ends exactly at the last.
#pragma once
#include <vector>

class mv_base {
public:
    virtual ~mv_base() = default;
    virtual float Evaluate(float t) = 0;
};

class mv_bspline : public mv_base {
public:
    // The vector must not be empty.
    explicit mv_bspline(const std::vector<float>* points);
    // The spline at t in 0..1, as sum * largest + smallest.
    float Evaluate(float t) override;

private:
    const std::vector<float>* points_;
    float max_ = 0.0f;
    float min_ = 0.0f;
};
