// kesttool cdb dump <image>            the text dump of a "CDBD" image, as UTF-8 on stdout
// kesttool cdb roundtrip <image> <out> load the image and save it again
//
// An image with a key nested deeper than the database's bound (data/cdb_depth.h) is refused
// as "kesttool: <image>: a key is too deeply nested: more than 256 levels", as `save info`
// refuses such a save.
#include <cstdio>
#include <string>

#include "data/cdb.h"
#include "data/cdb_depth.h"
#include "data/cdb_key.h"
#include "data/le_bytes.h"
#include "data/mem_stream.h"
#include "platform/text.h"
#include "tools/kesttool/command.h"

namespace {

// The name stored for the image's top node (loading never applies it; the tool keeps it so
// that a round trip reproduces the file). Empty when the image does not say.
std::string TopName(const std::vector<uint8_t>& b) {
    if (b.size() < 40) return {};
    const uint64_t count = KestGetLe32(&b[4]);
    const uint64_t headEnd = 16 + uint64_t{KestGetLe32(&b[8])};
    const uint64_t start = 16 + 24 * count + KestGetLe32(&b[16]);
    if (count == 0 || headEnd > b.size() || start >= headEnd) return {};
    std::string name;
    for (uint64_t i = start; i < headEnd; ++i) {
        if (b[i] == 0) return KestCDBNameHasSeparator(name) ? std::string() : name;
        name += static_cast<char>(b[i]);
    }
    return {};
}

// Loads the whole file as an image into a new root node; empty on failure (with the message).
ref_ptr<IKCDBNode> LoadFile(const std::string& path, std::string& error) {
    std::vector<uint8_t> bytes;
    if (!kesttool::ReadFile(path, bytes)) {
        error = kesttool::CannotRead(path);
        return {};
    }
    if (bytes.size() > 0xFFFFFFFFull) {
        error = path + " is larger than 4 GB";
        return {};
    }
    ref_ptr<IKCDBNode> root = KestCreateCDBNode();
    if (!root) {
        error = "the configuration database is not available";
        return {};
    }
    const std::string name = TopName(bytes);
    ref_ptr<IKCDBNode> top(name.empty() ? root.get() : root->CreateChild(name.c_str()));
    ref_ptr<KestMemStream> in(new KestMemStream(bytes.data(), static_cast<uint32_t>(bytes.size())));
    if (top->Load(in.get()) == 0) {
        const std::string refusal = KestCDBRefusal();
        error = refusal.empty() ? path + " is not a valid CDBD image" : path + ": " + refusal;
        return {};
    }
    return top;
}

std::string StreamBytes(KestMemStream* s) {
    std::string out(s->GetSize(), '\0');
    s->Seek(0);
    s->Read(out.data(), static_cast<uint32_t>(out.size()));
    return out;
}

int Dump(const std::string& path) {
    std::string error;
    ref_ptr<IKCDBNode> root = LoadFile(path, error);
    if (!root) return kesttool::Fail(error);
    ref_ptr<KestMemStream> text(new KestMemStream());
    root->Dump(text.get(), 1);
    const std::string utf8 = kesttool::EchoLines(kp::SjisToUtf8Lossy(StreamBytes(text.get())));
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    return 0;
}

int Roundtrip(const std::string& path, const std::string& outPath) {
    std::string error;
    ref_ptr<IKCDBNode> root = LoadFile(path, error);
    if (!root) return kesttool::Fail(error);
    ref_ptr<KestMemStream> image(new KestMemStream());
    if (root->Save(image.get()) == 0) return kesttool::Fail("saving the image failed");
    const std::string bytes = StreamBytes(image.get());
    if (!kesttool::WriteFile(outPath, bytes.data(), bytes.size())) return kesttool::Fail(kesttool::CannotWrite(outPath));
    return 0;
}

int RunCdb(const kesttool::Args& a) {
    if (a.size() == 2 && a[0] == "dump") return Dump(a[1]);
    if (a.size() == 3 && a[0] == "roundtrip") return Roundtrip(a[1], a[2]);
    return kesttool::UsageError("cdb");
}

}  // namespace

KESTTOOL_COMMAND("cdb", "cdb dump <image> | cdb roundtrip <image> <out>",
                 "Prints a configuration-database image as text, or loads it and saves it again.\n"
                 "dump: Prints a configuration-database image as text.\n"
                 "roundtrip: Loads a configuration-database image and saves it again.",
                 "cdb dump settings.cdb\n"
                 "cdb roundtrip settings.cdb again.cdb",
                 RunCdb);
