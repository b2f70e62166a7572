/*
 * Turns command words into checked numbers and moves PNG pictures between files and memory. The
 * parsers report bad input by returning false alone, while the picture functions also fill a
 * one-line error. List items go through the same signed 32-bit parser as single numbers.
 */
#include "tools/kesttool/pixel_args.h"

#include <charconv>
#include <cmath>

#include "tools/kesttool/command.h"
#include "tools/kesttool/picture_file.h"

namespace kesttool {

bool ParseI32(const std::string& text, int32_t& out)
{
    const bool negative = !text.empty() && text[0] == '-';
    uint32_t magnitude = 0;
    if (!ParseU32(negative ? text.substr(1) : text, magnitude)) return false;
    // Widening first lets -2147483648 through: its magnitude 2147483648 does not fit int32_t until
    // negated, and the same digits without the sign fail the range check.
    const int64_t v = negative ? -int64_t(magnitude) : int64_t(magnitude);
    if (v < INT32_MIN || v > INT32_MAX) return false;
    out = int32_t(v);
    return true;
}

bool ParseI64(const std::string& text, int64_t& out)
{
    const char* first = text.data();
    const char* last = first + text.size();
    const auto r = std::from_chars(first, last, out);
    // The end check refuses trailing characters, yet "12x" has already put 12 in out, so read out
    // only after true.
    return !text.empty() && r.ec == std::errc() && r.ptr == last;
}

bool ParseSize(const std::string& text, int32_t& w, int32_t& h)
{
    const size_t x = text.find('x');
    uint32_t uw = 0, uh = 0;
    if (x == std::string::npos || !ParseU32(text.substr(0, x), uw) || !ParseU32(text.substr(x + 1), uh) || uw < 1 ||
        uh < 1 || uw > INT32_MAX || uh > INT32_MAX) {
        return false;
    }
    w = static_cast<int32_t>(uw);
    h = static_cast<int32_t>(uh);
    return true;
}

bool ParseDouble(const std::string& text, double& out)
{
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, out);
    // from_chars also accepts "inf" and "nan"; isfinite turns them away.
    return !text.empty() && r.ec == std::errc() && r.ptr == end && std::isfinite(out);
}

bool ParseI32List(const std::string& text, size_t count, std::vector<int32_t>& out)
{
    out.clear();
    size_t from = 0;
    while (true) {
        const size_t comma = text.find(',', from);
        int32_t v = 0;
        // For "3,-4" the first pass takes "3" and moves from to 2, the second takes "-4" and ends
        // the loop.
        if (!ParseI32(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from), v))
            return false;
        out.push_back(v);
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    return out.size() == count;
}

bool ReadPng(const std::string& path, kp::PictureData& picture, std::string& error)
{
    std::vector<uint8_t> bytes;
    if (!ReadFile(path, bytes, kAnyPicture)) {
        error = CannotRead(path);
        return false;
    }
    std::string why;
    if (!kp::DecodePng(bytes.data(), bytes.size(), picture, &why)) {
        error = path + ": " + why;
        return false;
    }
    return true;
}

bool WritePng(const std::string& path, const kp::PictureData& picture, std::string& error)
{
    std::vector<uint8_t> png;
    // Encoding finishes in memory first, so a failure here leaves any file at path untouched.
    if (!kp::EncodePng(picture, png)) {
        error = "the PNG cannot be made";
        return false;
    }
    if (!WriteFile(path, png.data(), png.size())) {
        error = CannotWrite(path);
        return false;
    }
    return true;
}

}  // namespace kesttool
