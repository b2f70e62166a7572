// kesttool seal <in> <out>    the sealed image of a file's bytes
// kesttool unseal <in> <out>  the bytes a sealed image holds
#include <string>
#include <vector>

#include "data/file_stream.h"
#include "data/mem_stream.h"
#include "data/seal_stream.h"
#include "tools/kesttool/cipher_setup.h"
#include "tools/kesttool/command.h"

namespace {

// The image is built whole in memory, and the output path is first touched by the last step, so a
// failure before it leaves an existing output file as it was.
int Seal(const kesttool::Args& a) {
    if (a.size() != 2) return kesttool::UsageError("seal");
    std::string error;
    if (!kesttool::PrepareDataKeys(error, false)) return kesttool::Fail(error);
    std::vector<uint8_t> bytes;
    if (!kesttool::ReadFile(a[0], bytes)) return kesttool::Fail(kesttool::CannotRead(a[0]));
    if (bytes.empty()) return kesttool::Fail(a[0] + " is empty: there is nothing to seal");
    // The stream calls below take 32-bit sizes. Without this bound the casts would drop the high
    // bits: a file of 0x100000001 bytes would be sealed as a single byte.
    if (bytes.size() > 0xFFFFFFF0ull) return kesttool::Fail(a[0] + " is too large");
    // The contents are exactly the file's bytes (not padded to the stream's first 100 bytes).
    ref_ptr<KestSealStream> sealed(new KestSealStream());
    sealed->Clear();
    sealed->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    ref_ptr<KestMemStream> image(new KestMemStream());
    if (sealed->WriteTo(image.get()) == 0) return kesttool::Fail("sealing failed");
    std::vector<uint8_t> out(image->GetSize());
    // The same stream was just written to, so it is rewound for the read to start at the image's
    // first byte.
    image->Seek(0);
    image->Read(out.data(), static_cast<uint32_t>(out.size()));
    if (!kesttool::WriteFile(a[1], out.data(), out.size())) return kesttool::Fail(kesttool::CannotWrite(a[1]));
    return 0;
}

// The reverse of Seal, with the same key setup first. The sealed stream takes in the image, and
// its plain contents are then copied out through a buffer of PlainSize() bytes.
int Unseal(const kesttool::Args& a) {
    if (a.size() != 2) return kesttool::UsageError("unseal");
    std::string error;
    if (!kesttool::PrepareDataKeys(error, false)) return kesttool::Fail(error);
    ref_ptr<KestFileStream> in(new KestFileStream());
    if (!kesttool::OpenInput(*in, a[0])) return kesttool::Fail(kesttool::CannotRead(a[0]));
    ref_ptr<KestSealStream> sealed(new KestSealStream());
    // One false result stands for both cases, so the message names both. Nothing has been written
    // at this point.
    if (!sealed->ReadFrom(in.get())) return kesttool::Fail(a[0] + " is not a sealed image (or is damaged)");
    std::vector<uint8_t> out(sealed->PlainSize());
    sealed->Seek(0);
    sealed->Read(out.data(), static_cast<uint32_t>(out.size()));
    if (!kesttool::WriteFile(a[1], out.data(), out.size())) return kesttool::Fail(kesttool::CannotWrite(a[1]));
    return 0;
}

}  // namespace

KESTTOOL_COMMAND("seal", "seal <in> <out>",
                 "Writes the sealed image of a file's bytes.",
                 "seal in.bin in.sealed",
                 Seal);
KESTTOOL_COMMAND("unseal", "unseal <in> <out>",
                 "Gives back the bytes a sealed image holds.",
                 "unseal in.sealed in.bin",
                 Unseal);
