// Fast row implementations of the surfaces' blit and fill loops (render/blt_loops.cpp,
// render/fill_rect_loop.h, render/bilinear_loops.cpp) and of the layer blit's gather. Those loops are not reached through the kernel table: they apply
// their pixel rule themselves, row by row. Where this table holds a row function for a loop, the
// loop hands it each row of an unscaled walk instead; the function gives exactly the bytes of the
// loop's own rule. A null entry leaves the loop on its rule (the reference).
//
// The table is filled by the kernel set-up (KestInstallPixelKernels) for the active SIMD level.
#pragma once
#include <cstdint>

#include "pixel/kernel_types.h"
#include "pixel/simd.h"

// Fill rows: row, count, colour 0x00RRGGBB, opacity 0..255.
using KestColourRowFn = void (*)(uint32_t* row, int32_t count, uint32_t colour, uint32_t opacity);
// Colour blits: destination row, source (or mask) row, count, colour, opacity (a byte, or a word
// 0x00RRGGBB of one opacity per channel).
using KestColourBlitRowFn = void (*)(uint32_t* dst, const uint32_t* src, int32_t count, uint32_t colour,
                                     uint32_t opacity);

// Bilinear stretch rows: destination row, upper and lower source rows, per pixel the
// left sample column (its right neighbour exists) and the horizontal weight 0..255, count, the
// vertical weight 0..255 and the opacity byte.
using KestBilinearBlitRowFn = void (*)(uint32_t* dst, const uint32_t* upper, const uint32_t* lower,
                                       const int32_t* cols, const uint32_t* wxs, int32_t count, uint32_t wy,
                                       uint32_t opacity);

// The nearest samples of a scaled row: dst[i] = src[(x + i step) >> 16], every position at or
// above 0 and inside the row (the layer blit's gather, pixel/stretch_rect.cpp).
using KestNearestGatherRowFn = void (*)(uint32_t* dst, int32_t count, const uint32_t* src, int64_t x, int64_t step);

template <class Fn>
struct KestBlitRow {
    Fn fn = nullptr;
    const char* impl = "reference";  // "reference" while fn is null, else "sse2", "avx2" or "avx512"
};

struct KestBlitRowTable {
#define KEST_BLIT_ROW(name, Fn) KestBlitRow<Fn> name;
#include "pixel/blit_rows.def"
#undef KEST_BLIT_ROW
};

enum class KestBlitRowId : uint16_t {
#define KEST_BLIT_ROW(name, Fn) name,
#include "pixel/blit_rows.def"
#undef KEST_BLIT_ROW
    Count
};
constexpr int32_t kKestBlitRowCount = static_cast<int32_t>(KestBlitRowId::Count);

// The rows the loops use; written only by the set-up.
extern KestBlitRowTable KestBlitRows;

// Fills KestBlitRows with the best implementations `level` allows (none at Scalar).
void KestInstallBlitRows(KestSimdLevel level);
// The implementations of exactly one level (entries of other levels null), for the differential
// tests and the benchmarks; Scalar, or a level this build has no code for, gives an empty table.
KestBlitRowTable KestBlitRowsAt(KestSimdLevel level);

// Name and installed implementation of a row by its id (diagnostics).
const char* KestBlitRowName(KestBlitRowId id);
const char* KestBlitRowImpl(KestBlitRowId id);

// Each SIMD file sets the rows it implements (pixel/blit_rows_sse2.cpp, pixel/blit_rows_avx2.cpp,
// pixel/blit_rows_avx512.cpp: the source-over rows only).
void KestSetBlitRowsSse2(KestBlitRowTable& table);
void KestSetBlitRowsAvx2(KestBlitRowTable& table);
void KestSetBlitRowsAvx512(KestBlitRowTable& table);
