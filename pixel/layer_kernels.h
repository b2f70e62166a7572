// The layer blend modes 16-31 (normal, linear dodge, linear burn, multiply, screen, overlay,
// hard light, power light, colour dodge, premultiplied colour dodge, colour burn, lighten,
// darken, difference, premultiplied difference, exclusion): four row kernels per mode (full and
// fade onto an opaque destination, alpha and alpha fade onto one with alpha), each in two roles:
//
// - plain: weight sa (fade: opacity * sa div 256) out of 256, table lookups for modes 21-26;
//   full and fade write alpha 0 (mode 30 keeps it), alpha and alpha fade keep da.
// - MMX: weight sa div 2 (fade: (sa div 2) * opacity div 256) out of 128, overlay and hard light
//   computed directly, results clamped; full and fade blend the alpha byte as a fourth channel.
//
// The functions here are the scalar references of both roles; the catalog holds them.
#pragma once
#include <cstdint>

struct KestPixelKernelCatalog;

// Stores the plain and MMX references of all 64 layer slots into the catalog.
void KestAddLayerBlendKernels(KestPixelKernelCatalog& catalog);
