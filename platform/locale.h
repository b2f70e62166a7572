// Number formatting and parsing are locale-free: the process keeps the C locale.
#pragma once

namespace kp {

// Puts the process in the C locale (decimal point ".", no digit grouping) for every
// category; the program's start calls it once before anything formats or parses numbers.
void UseCLocale();

}  // namespace kp
