// Fuzz target for the "AMAP" rule-map reader: every input goes through CanLoad and Load; a map
// that loads saves, and the saved file loads back to the same values.
//   scripts/fuzz amap [seconds]
#include <cstdint>
#include <cstring>
#include <vector>

#include "data/mem_stream.h"
#include "platform/path.h"
#include "render/alpha_map.h"

namespace {

std::vector<uint8_t> Values(IKAlphaMap* map) {
    const SIZE s = *map->GetSize();
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < s.cy; ++y) {
        const uint8_t* row = map->GetBits() + int64_t(y) * map->GetPitch();
        out.insert(out.end(), row, row + s.cx);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Refused files are logged: a game folder that does not exist drops those lines instead of
    // growing a log file with every input.
    kp::SetGameDir("/nonexistent/kest-fuzz-amap");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> copy(data, data + size);  // the stream reads through a view
    ref_ptr<KestMemStream> in(new KestMemStream(copy.data(), static_cast<uint32_t>(copy.size())));
    ref_ptr<IKAlphaMap> map(new KestAlphaMap);
    const bool can = map->CanLoad(in.get());
    if (in->Tell() != 0) __builtin_trap();  // CanLoad keeps the position
    if (FAILED(map->Load(in.get()))) return 0;
    if (!can) __builtin_trap();  // a file that loads starts with the magic
    ref_ptr<KestMemStream> saved(new KestMemStream());
    if (FAILED(map->Save(saved.get()))) __builtin_trap();
    saved->Seek(0);
    ref_ptr<IKAlphaMap> again(new KestAlphaMap);
    if (FAILED(again->Load(saved.get())) || Values(again.get()) != Values(map.get())) __builtin_trap();
    return 0;
}
