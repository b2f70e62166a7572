// The one size check of the readers with a bound (see size_bound.h).
#include "data/size_bound.h"

#include <cstdint>

#include "data/stream.h"

namespace {

std::string Bytes(uint64_t size) {
    return size >= UINT32_MAX ? "4 GiB or more" : std::to_string(size) + " bytes";
}

std::string Refusal(uint64_t size, const std::string& sizeText, uint64_t bound, const char* what) {
    if (size <= bound) return {};
    const std::string limit = bound % (uint64_t{1} << 20) == 0 ? std::to_string(bound >> 20) + " MiB"
                                                                 : std::to_string(bound) + " bytes";
    return std::string("larger than ") + what + " (" + sizeText + "; the bound is " + limit + ")";
}

}  // namespace

std::string KestSizeRefusal(uint64_t size, uint64_t bound, const char* what) {
    return Refusal(size, std::to_string(size) + " bytes", bound, what);
}

std::string KestStreamSizeRefusal(IKStream* stream, uint64_t bound, const char* what) {
    if (stream == nullptr) return {};
    const uint64_t size = stream->GetSize();
    const uint64_t at = stream->Tell();
    // A stream that saturated its size holds at least that much past any position.
    const uint64_t left = size >= UINT32_MAX ? UINT32_MAX : (size > at ? size - at : 0);
    return Refusal(left, Bytes(left), bound, what);
}
