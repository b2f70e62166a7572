// Views of a surface's pixels for the blit and fill loops (render/surface_view.h).
#pragma once
#include "render/bg.h"
#include "render/surface_view.h"

// A view whose format says whether the loop reads the alpha bytes.
template <class Format>
Surface<Format> KestBgView(IKBg* bg)
{
    return Surface<Format>(bg->GetBits(), bg->GetRect()->right, bg->GetRect()->bottom, bg->GetPitch(),
                           bg->GetRowTable());
}

// A view for the walks of the colour blits, which treat the alpha bytes by themselves.
inline SurfaceBase KestBgWalkView(IKBg* bg)
{
    return SurfaceBase(bg->GetBits(), bg->GetRect()->right, bg->GetRect()->bottom, bg->GetPitch(),
                       bg->GetRowTable());
}
