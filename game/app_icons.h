// The program's icons 101 (32 x 32, the window's big icon) and 102 (16 x 16, its small
// icon), drawn from code compiled into the program; made once, kept for the process.
#pragma once
#include <cstdint>

#include "platform/types.h"

inline constexpr int32_t AVG_ICON_BIG = 101;
inline constexpr int32_t AVG_ICON_SMALL = 102;

// The icon of that resource number; null for another number.
HICON AvgLoadIcon(int32_t id);
