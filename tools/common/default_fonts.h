// The engine's two default font sets for tools and benchmarks that draw text without a running
// application: a font maker made and published (as the text font maker and the font maker),
// with the default text and ruby font sets registered as the application's start-up registers
// them (16 and 10 pixel "ＭＳ Ｐゴシック", white with a half-transparent black edge of one
// pixel).
//
//   std::string error;
//   if (!KestPublishDefaultFonts(error)) ...;
#pragma once
#include <string>

// False, with why, when the font maker or a font cannot be made.
bool KestPublishDefaultFonts(std::string& error);
