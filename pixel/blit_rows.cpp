// The table of fast blit and fill rows and its installer.
#include "pixel/blit_rows.h"

KestBlitRowTable KestBlitRows;

KestBlitRowTable KestBlitRowsAt(KestSimdLevel level)
{
    KestBlitRowTable table;
    if (level == KestSimdLevel::Sse2) KestSetBlitRowsSse2(table);
    if (level == KestSimdLevel::Avx2) KestSetBlitRowsAvx2(table);
    if (level == KestSimdLevel::Avx512) KestSetBlitRowsAvx512(table);
    return table;
}

void KestInstallBlitRows(KestSimdLevel level)
{
    // Lower levels first: a level fills what it implements and keeps the rest of the one below.
    KestBlitRowTable table;
    if (level >= KestSimdLevel::Sse2) KestSetBlitRowsSse2(table);
    if (level >= KestSimdLevel::Avx2) KestSetBlitRowsAvx2(table);
    if (level >= KestSimdLevel::Avx512) KestSetBlitRowsAvx512(table);
    KestBlitRows = table;
}

namespace {

const char* const kName[] = {
#define KEST_BLIT_ROW(name, Fn) #name,
#include "pixel/blit_rows.def"
#undef KEST_BLIT_ROW
};

using ImplFn = const char* (*)();
const ImplFn kImpl[] = {
#define KEST_BLIT_ROW(name, Fn) []() { return KestBlitRows.name.impl; },
#include "pixel/blit_rows.def"
#undef KEST_BLIT_ROW
};

}  // namespace

const char* KestBlitRowName(KestBlitRowId id) { return kName[static_cast<int32_t>(id)]; }
const char* KestBlitRowImpl(KestBlitRowId id) { return kImpl[static_cast<int32_t>(id)](); }
