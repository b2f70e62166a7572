// Fuzz target for the decoders of compressed picture data among the pixel kernels: residual bit
// pools, window LZSS streams and predictive-filter rows, with sizes taken from the input, through
// every role of each decoder. Buffers are exactly as large as the sizes handed over, so any read
// or write outside them is a finding. Roles must agree with each other, and whatever decodes
// re-encodes with the reference encoders to data that decodes to the same result.
//   scripts/fuzz pixel_decoders [seconds]
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#include "pixel/convert_kernels.h"
#include "pixel/filter_row_decoder.h"
#include "pixel/kernel_table.h"
#include "tools/common/filter_row_encoder.h"
#include "tools/common/residual_pool_encoder.h"
#include "tools/common/window_lzss_encoder.h"

namespace {

// Reads the input front to back; past its end every value is 0.
class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint32_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    uint32_t Word16() { return Byte() | Byte() << 8; }
    uint32_t Word32() { return Word16() | Word16() << 16; }
    std::vector<uint8_t> Bytes(size_t n)
    {
        std::vector<uint8_t> out(n, 0);
        const size_t take = std::min(n, size_ - at_);
        if (take) std::memcpy(out.data(), data_ + at_, take);
        at_ += take;
        return out;
    }
    std::vector<uint8_t> Rest() { return Bytes(size_ - at_); }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

template <class Fn>
std::vector<Fn> Roles(const KestKernelImpls<Fn>& impls)
{
    std::vector<Fn> out;
    for (Fn fn : {impls.plain, impls.integer, impls.mmx, impls.mmxExt, impls.sse})
        if (fn) out.push_back(fn);
    return out;
}

void FuzzResiduals(Input& in)
{
    const int32_t count = int32_t(in.Word16() % 3000) - 2;
    const std::vector<uint8_t> pool = in.Rest();
    const size_t words = size_t(std::max(count, 1));
    const auto& c = KestKernelCatalog();
    std::vector<uint32_t> first;
    bool firstOk = false;
    for (KestDecodeResidualsFn fn : Roles(c.decodeResidualsFirst)) {
        std::vector<uint32_t> out(words, 0xCDCDCDCD);
        const bool ok = fn(reinterpret_cast<uint8_t*>(out.data()), count, pool.data(), int32_t(pool.size()));
        if (first.empty()) {
            first = out;
            firstOk = ok;
        } else if (out != first || ok != firstOk) {
            __builtin_trap();
        }
    }
    // The next decoders on a zero lane give the first decoder's bytes, in every role.
    for (KestDecodeResidualsFn fn : Roles(c.decodeResidualsNext)) {
        std::vector<uint32_t> out(words, 0);
        // Lane 3 ends the buffer: its last byte is the last byte of the words.
        const bool ok = fn(reinterpret_cast<uint8_t*>(out.data()) + 3, count, pool.data(), int32_t(pool.size()));
        if (ok != firstOk) __builtin_trap();
        for (int32_t i = 0; i < count; ++i)
            if (out[size_t(i)] != (first[size_t(i)] & 0xFF) << 24) __builtin_trap();
    }
    if (!firstOk || count <= 0) return;
    std::vector<uint8_t> values(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) values[size_t(i)] = uint8_t(first[size_t(i)]);
    const std::vector<uint8_t> again = kest_tools::EncodeResidualLane(values.data(), count, 1);
    std::vector<uint32_t> back(static_cast<size_t>(count));
    if (!c.decodeResidualsFirst.plain(reinterpret_cast<uint8_t*>(back.data()), count, again.data(),
                                      int32_t(again.size())))
        __builtin_trap();
    for (int32_t i = 0; i < count; ++i)
        if (back[size_t(i)] != values[size_t(i)]) __builtin_trap();
}

void FuzzWindow(Input& in)
{
    const int32_t capacity = int32_t(in.Word16()) - 16;
    int32_t position = int32_t(in.Word16());
    const uint32_t fill = in.Byte();
    const std::vector<uint8_t> stream = in.Rest();
    std::vector<uint8_t> ring(4096);
    for (size_t i = 0; i < ring.size(); ++i) ring[i] = uint8_t(fill * i >> 4);
    const std::vector<uint8_t> startRing = ring;

    std::vector<uint8_t> firstOut, firstRing;
    int32_t firstPosition = 0, firstWritten = 0;
    bool seen = false;
    for (KestWindowDecompressFn fn : Roles(KestKernelCatalog().windowDecompress)) {
        std::vector<uint8_t> out(size_t(std::max(capacity, 0)));
        std::vector<uint8_t> r = startRing;
        int32_t written = -1;
        const int32_t at = fn(out.data(), capacity, stream.data(), int32_t(stream.size()), r.data(), position, &written);
        if (written < 0 || written > std::max(capacity, 0) || at < 0 || at > 4095) __builtin_trap();
        if (!seen) {
            firstOut = out;
            firstRing = r;
            firstPosition = at;
            firstWritten = written;
            seen = true;
        } else if (out != firstOut || r != firstRing || at != firstPosition || written != firstWritten) {
            __builtin_trap();
        }
    }
    // What came out packs again, from the same ring, into a stream that gives it back.
    std::vector<uint8_t> encoderRing = startRing;
    int32_t encoderAt = position;
    const std::vector<uint8_t> again =
        kest_tools::EncodeWindowLzss(firstOut.data(), size_t(firstWritten), encoderRing.data(), encoderAt);
    std::vector<uint8_t> back(static_cast<size_t>(firstWritten));
    std::vector<uint8_t> r = startRing;
    int32_t written = 0;
    const int32_t at = KestWindowDecompress(back.data(), firstWritten, again.data(), int32_t(again.size()), r.data(),
                                            position, &written);
    if (written != firstWritten || !std::equal(back.begin(), back.end(), firstOut.begin()) || at != encoderAt ||
        r != encoderRing)
        __builtin_trap();
}

void FuzzFilterRow(Input& in)
{
    const int32_t width = int32_t(in.Word16() % 300) - 4;
    const int32_t blocks = int32_t(in.Byte() % 48) - 2;
    const int32_t start = int32_t(in.Byte() % 48) - 2;
    const int32_t wordsPerBlock = int32_t(in.Byte() % 40) - 2;
    const int32_t oddSkip = int32_t(in.Byte() % 4) - 1;
    const uint32_t direction = in.Byte();
    const uint32_t initial = in.Word32();
    const size_t previousLength = in.Word16() % 400, currentLength = in.Word16() % 400;
    const size_t typeCount = in.Byte() % 64, residualCount = in.Word16() % 1500;
    const std::vector<uint8_t> typeBytes = in.Bytes(typeCount);
    std::vector<uint8_t> types(typeBytes);
    for (uint8_t& t : types) t = uint8_t(t % 34);  // a few above 31
    std::vector<uint32_t> previous(previousLength), residuals(residualCount), startRow(currentLength);
    for (uint32_t& p : previous) p = in.Word32();
    for (uint32_t& w : residuals) w = in.Word32();
    for (uint32_t& p : startRow) p = in.Word32();

    auto run = [&](auto fn, int32_t first) {
        std::vector<uint32_t> current = startRow;
        bool ok;
        if constexpr (std::is_same_v<decltype(fn), KestDecodeFilterRowFromFn>)
            ok = fn(previous.data(), int32_t(previousLength), current.data(), int32_t(currentLength), width, first,
                    blocks, types.data(), int32_t(typeCount), wordsPerBlock, residuals.data(), int32_t(residualCount),
                    initial, oddSkip, direction);
        else
            ok = fn(previous.data(), int32_t(previousLength), current.data(), int32_t(currentLength), width, blocks,
                    types.data(), int32_t(typeCount), wordsPerBlock, residuals.data(), int32_t(residualCount),
                    initial, oddSkip, direction);
        return std::make_pair(ok, current);
    };
    const auto& c = KestKernelCatalog();
    run(c.decodeFilterRowFrom.plain, start);
    const auto plain = run(c.decodeFilterRow.plain, 0);
    // The whole-block roles agree with the plain one where the width is whole blocks.
    const bool whole = width == 8 * blocks;
    for (KestDecodeFilterRowFn fn : {c.decodeFilterRow.mmx, c.decodeFilterRow.sse}) {
        const auto r = run(fn, 0);
        if (whole && r != plain) __builtin_trap();
    }
    // A decoded row with valid types re-encodes to words that decode to it again.
    if (!plain.first || blocks <= 0) return;
    kest_tools::FilterRowLayout layout{wordsPerBlock, oddSkip, direction, initial};
    if (kest_tools::FilterRowResidualCount(width, layout) == 0) return;  // a layout the encoder cannot fill
    // Only the blocks asked for were decoded: encode those.
    const int32_t decodedWidth = std::min(width, 8 * blocks);
    const std::vector<uint32_t> words =
        kest_tools::EncodeFilterRow(previous.data(), plain.second.data(), decodedWidth, types.data(), layout);
    std::vector<uint32_t> back = startRow;
    if (!KestDecodeFilterRow(previous.data(), int32_t(previousLength), back.data(), int32_t(currentLength), width,
                             blocks, types.data(), int32_t(typeCount), wordsPerBlock, words.data(), int32_t(words.size()),
                             initial, oddSkip, direction) ||
        back != plain.second)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    KestInstallPixelKernels(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 16)) return 0;
    Input in(data + 1, size - 1);
    switch (data[0] % 3) {
    case 0: FuzzResiduals(in); break;
    case 1: FuzzWindow(in); break;
    default: FuzzFilterRow(in); break;
    }
    return 0;
}
