// kesttool lzss encode <in> <out>
// kesttool lzss decode <in> <out> [<plain size>]
#include <memory>
#include <string>

#include "data/lzss.h"
#include "tools/kesttool/command.h"

namespace {

// Turns one whole file into another through KestLZSS, packing or unpacking it in memory. RunLzss
// picks the direction from the first word, and each direction reads its input, settles the output
// size, fills a buffer of that size and writes it. The output file is written only after the codec
// reports success, so bad input leaves an existing one as it was.
int Encode(const std::string& inPath, const std::string& outPath) {
    std::vector<uint8_t> in;
    if (!kesttool::ReadFile(inPath, in)) return kesttool::Fail(kesttool::CannotRead(inPath));
    if (in.empty()) return kesttool::Fail(inPath + " is empty; the codec has nothing to encode");
    // The codec takes 32-bit lengths: without this check the cast below would turn 0x100000005
    // bytes into 5.
    if (in.size() > 0xFFFFFFFFull) return kesttool::Fail(inPath + " is larger than 4 GB");
    auto lz = std::make_unique<KestLZSS>();
    const uint32_t n = static_cast<uint32_t>(in.size());
    uint32_t len = lz->GetEncodedSize(in.data(), n);
    std::vector<uint8_t> out(len);
    // The codec gets the address of this pointer, but out keeps the memory and the file is written
    // from out, so the result has to land in this buffer.
    uint8_t* block = out.data();
    if (lz->EncodeInto(in.data(), n, &block, &len, false) != 0) return kesttool::Fail("encoding failed");
    if (!kesttool::WriteFile(outPath, out.data(), len)) return kesttool::Fail(kesttool::CannotWrite(outPath));
    return 0;
}

// A null sizeText means the plain size is worked out from the data itself; otherwise the caller's
// number sets both the buffer and how much must be decoded.
int Decode(const std::string& inPath, const std::string& outPath, const std::string* sizeText) {
    std::vector<uint8_t> in;
    if (!kesttool::ReadFile(inPath, in)) return kesttool::Fail(kesttool::CannotRead(inPath));
    if (in.size() > 0xFFFFFFFFull) return kesttool::Fail(inPath + " is larger than 4 GB");
    const uint32_t n = static_cast<uint32_t>(in.size());
    auto lz = std::make_unique<KestLZSS>();
    uint32_t plain = 0;
    if (sizeText) {
        if (!kesttool::ParseU32(*sizeText, plain) || plain == 0)
            return kesttool::Misuse("the plain size must be a number from 1 to 4294967295");
        // Checked before the output is allocated: a size the input cannot yield would only
        // ask for memory that the decode could never fill.
        const uint64_t most = uint64_t{n} * KestLZSS::kMaxExpansion;
        // The product is 64-bit so that a large input cannot wrap it. An empty input gives 0, so
        // any size is refused here.
        if (plain > most) {
            return kesttool::Fail(inPath + " (" + std::to_string(n) + " bytes) expands to at most " + std::to_string(most) +
                                  " bytes; the plain size " + *sizeText + " is larger");
        }
    } else {
        // Here 0 is the failure answer, so no empty buffer reaches the decoder.
        plain = lz->GetDecodedSize(in.data(), n);
        if (plain == 0) return kesttool::Fail(inPath + " is not complete LZSS data");
    }
    std::vector<uint8_t> out(plain);
    uint8_t* block = out.data();
    if (sizeText) {
        if (lz->Decode(in.data(), n, &block, plain, nullptr, false) != 0)
            return kesttool::Fail(inPath + " ends before " + *sizeText + " bytes are produced");
    } else if (lz->DecodeSized(in.data(), n, &block, &plain, false) != 0) {
        return kesttool::Fail(inPath + " is not complete LZSS data");
    }
    if (!kesttool::WriteFile(outPath, out.data(), plain)) return kesttool::Fail(kesttool::CannotWrite(outPath));
    return 0;
}

// The command's own name is already gone: for "lzss decode a b 4096", a[0] is "decode" and a[3] is
// "4096". A fourth word after encode is a usage error.
int RunLzss(const kesttool::Args& a) {
    if (a.size() == 3 && a[0] == "encode") return Encode(a[1], a[2]);
    if ((a.size() == 3 || a.size() == 4) && a[0] == "decode") return Decode(a[1], a[2], a.size() == 4 ? &a[3] : nullptr);
    return kesttool::UsageError("lzss");
}

}  // namespace

KESTTOOL_COMMAND("lzss", "lzss encode <in> <out> | lzss decode <in> <out> [<plain size>]",
                 "Compresses or decompresses a file with the engine's LZSS codec.\n"
                 "encode: Compresses a file with the engine's LZSS codec.\n"
                 "decode: Decompresses a file made by the engine's LZSS codec.",
                 "lzss encode in.bin in.lzss\n"
                 "lzss decode in.lzss out.bin",
                 RunLzss);
