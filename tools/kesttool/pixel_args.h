// Argument helpers of the pixel commands (blend, blur): signed numbers, number lists and PNG
// pictures read and written whole.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/picture_codec.h"

namespace kesttool {

// A decimal signed 32-bit number; false on anything else.
bool ParseI32(const std::string& text, int32_t& out);
// A decimal signed 64-bit number; false on anything else.
bool ParseI64(const std::string& text, int64_t& out);
// "<W>x<H>", both at least 1.
bool ParseSize(const std::string& text, int32_t& w, int32_t& h);
// A finite decimal number in the C locale ("30", "-12.5").
bool ParseDouble(const std::string& text, double& out);
// Exactly `count` signed numbers separated by commas ("3,-4").
bool ParseI32List(const std::string& text, size_t count, std::vector<int32_t>& out);
// A PNG file decoded; error set on failure.
bool ReadPng(const std::string& path, kp::PictureData& picture, std::string& error);
bool WritePng(const std::string& path, const kp::PictureData& picture, std::string& error);

}  // namespace kesttool
