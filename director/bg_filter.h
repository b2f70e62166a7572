// Picture filters of the stage: a filter keeps a source picture and writes its result into an
// output picture. BgFocusOutFilter is the disk blur behind a defocused background: every
// channel value goes through a curve that lifts bright values above 255, the lifted values
// are averaged over a disk of the given radius (only the part of the disk inside the picture
// counts), and the average is limited to 255. The output has no alpha (its alpha bytes are 0).
#pragma once
#include <array>
#include <cstdint>

#include "core/object.h"
#include "render/bg.h"

class BgFilter {
public:
    explicit BgFilter(IKBg* source);
    virtual ~BgFilter();
    BgFilter(const BgFilter&) = delete;
    BgFilter& operator=(const BgFilter&) = delete;

    // The base writes nothing.
    virtual void Apply(IKBg* out);

protected:
    ref_ptr<IKBg> source_;
};

class BgFocusOutFilter : public BgFilter {
public:
    BgFocusOutFilter(IKBg* source, int32_t radius);

    // Re-creates out at the source's size (no alpha, cleared) and writes the defocused source:
    // radius 0 copies the source, a negative radius leaves the cleared picture. Nothing
    // happens with a null out or without a source.
    void Apply(IKBg* out) override;

    // The curve: T[v] = v^3 / 1728000 + 21 v / 20, plus (v - 160)^2 / 100 from 160 on.
    static std::array<int32_t, 256> WeightTable();

private:
    int32_t radius_;
};

// The defocused background of the stage: the picture without margins of w * c / 2 and
// h * c / 2 (c the single-precision number next below 3/13) scaled (nearest) to half size,
// blurred at radius 7, and block-averaged back to full size. Pictures under 2 x 2 pixels
// come back as they are.
struct KestDefocusGeometry {
    int32_t marginX = 0;
    int32_t marginY = 0;
    int32_t halfWidth = 0;
    int32_t halfHeight = 0;
};
KestDefocusGeometry KestDefocusGeometryOf(int32_t width, int32_t height);
ref_ptr<IKBg> KestMakeDefocusedBg(IKBg* picture);
