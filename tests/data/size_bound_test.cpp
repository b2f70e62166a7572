// The engine's readers that take a whole file or stream, given a sparse file just past their
// bound and one of 3 GiB (ftruncate: no disk is used): each refuses it by its size (the sealed
// image, which reads only up to its end, by the size its header declares), with its failure
// result and words that name the size and the bound, before any of it is read.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "audio/pcm_mem.h"
#include "audio/sound_fault_log.h"
#include "core/interface_mng.h"
#include "core/report.h"
#include "data/cdb.h"
#include "data/cdb_depth.h"
#include "data/csv_read.h"
#include "data/data_keys.h"
#include "data/file_stream.h"
#include "data/le_bytes.h"
#include "data/seal_stream.h"
#include "data/size_bound.h"
#include "platform/path.h"
#include "render/alpha_map.h"
#include "scenario/sc_scenario.h"
#include "sprite/font_file.h"
#include "support/support.h"

namespace {

namespace fs = std::filesystem;

long OwnPeakKiB() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

ref_ptr<KestFileStream> OpenSized(const fs::path& p) {
    ref_ptr<KestFileStream> file(new KestFileStream());
    EXPECT_TRUE(file->Open(p.filename().string().c_str(), "rb"));  // a name in the game folder
    return file;
}

std::string SizedLe32(uint32_t v) {
    std::string s(4, '\0');
    KestPutLe32(reinterpret_cast<uint8_t*>(s.data()), v);
    return s;
}

std::string SystemLogOf(const fs::path& dir) {
    KestSystemLog().Close();
    return fs::exists(dir / "log_system.txt") ? kest_test::ReadFile(dir / "log_system.txt") : std::string();
}

// One reader: the head its file begins with (a header that, were the size not looked at,
// would make it read or allocate the rest), its bound, and a run that answers what it said;
// `refused` is set to whether it gave its failure result.
struct SizedReader {
    const char* name;
    std::function<std::string(uint64_t size)> head;
    uint64_t bound;
    const char* words;  // "larger than <what>"
    std::function<std::string(const fs::path& file, bool& refused)> run;
};

TEST(SizeBound, AFilePastAnEngineReadersBoundIsRefusedBeforeItIsRead) {
    kest_test::TempDir dir;
    kp::SetGameDir(dir.str());
    KestInterfaceMng mng;  // the stream manager and the sound decoder
    const uint64_t soundBound = uint64_t{KestPcmMem::kMaxBytes} + 1 + (uint64_t{1} << 20);
    const auto clamp32 = [](uint64_t v) { return static_cast<uint32_t>(std::min<uint64_t>(v, UINT32_MAX)); };
    const SizedReader readers[] = {
        {"table", [](uint64_t) { return std::string("seq,line\r\n"); }, kKestMaxWholeFile, "larger than any table",
         [&](const fs::path& file, bool& refused) {
             KestCsvRead table;
             refused = !table.LoadFile(file.filename().string().c_str());
             ref_ptr<KestFileStream> in = OpenSized(file);
             EXPECT_FALSE(table.LoadStream(in.get()));
             EXPECT_EQ(KestScTableFault(table, in.get()), table.GetSizeRefusal());
             return SystemLogOf(dir.path());
         }},
        {"data image",
         [&](uint64_t size) { return "CDBD" + SizedLe32(0) + SizedLe32(clamp32(size - 16)) + SizedLe32(0); },
         kKestMaxWholeFile, "larger than any data image",
         [&](const fs::path& file, bool& refused) {
             ref_ptr<IKCDBNode> node = KestCreateCDBNode();
             refused = node->Load(OpenSized(file).get()) == 0;
             return KestCDBRefusal();
         }},
        {"global data",
         [&](uint64_t size) {
             // A sealed header whose plain size is the file's size (the reader restores the
             // order of bytes 4..15 from the settings).
             const std::string plain = SizedLe32(0) + SizedLe32(0) + SizedLe32(0) + SizedLe32(clamp32(size));
             std::string header = plain;
             for (int k = 0; k < 12; ++k) header[4 + k] = plain[KestGetDataKeys().sealOrder[k]];
             return header;
         },
         kKestMaxWholeFile, "larger than any sealed image",
         [&](const fs::path& file, bool& refused) {
             ref_ptr<KestSealStream> sealed(new KestSealStream());
             refused = !sealed->ReadFrom(OpenSized(file).get());
             EXPECT_EQ(sealed->ReadRefusal().rfind("larger than any sealed image", 0), 0u);
             ref_ptr<IKCDBNode> tree;
             return KestScReadGlobalImage(OpenSized(file).get(), nullptr, tree);
         }},
        {"glyph font",
         [&](uint64_t size) {
             return std::string(reinterpret_cast<const char*>(KestFontFileSignature()), 20) + SizedLe32(0) +
                    SizedLe32(clamp32(size - kKestFontFileHeaderSize));
         },
         kKestMaxWholeFile, "larger than any glyph font",
         [&](const fs::path& file, bool& refused) {
             KestFontFileImage image;
             std::string detail;
             const char* failed = KestReadFontFile(OpenSized(file).get(), image, &detail);
             refused = failed != nullptr && std::string(failed) == "size";
             return detail;
         }},
        {"rule map",
         [&](uint64_t) {
             // The largest map whose packed payload is its plain size: 256 MiB read were the
             // size not looked at.
             return "AMAP" + std::string("\x00\x40\x00\x40", 4) + SizedLe32(0) + SizedLe32(1u << 28) + SizedLe32(1u << 28);
         },
         kKestMaxWholeFile, "larger than any rule map",
         [&](const fs::path& file, bool& refused) {
             ref_ptr<IKAlphaMap> map = KestCreateAlphaMap();
             refused = FAILED(map->Load(OpenSized(file).get()));
             return SystemLogOf(dir.path());
         }},
        {"sound",
         [&](uint64_t size) {
             // A PCM wave (8 kHz, mono, 16 bits) whose data chunk takes the whole file.
             return "RIFF" + SizedLe32(clamp32(size - 8)) + "WAVE" + "fmt " + SizedLe32(16) +
                    std::string("\x01\x00\x01\x00\x40\x1f\x00\x00\x80\x3e\x00\x00\x02\x00\x10\x00", 16) + "data" +
                    SizedLe32(clamp32(size - 44));
         },
         soundBound, "larger than any sound held in memory",
         [&](const fs::path& file, bool& refused) {
             ref_ptr<KestPcmMem> sound(new KestPcmMem(nullptr));
             refused = FAILED(sound->Load(OpenSized(file).get(), nullptr));
             return KestSoundFaultLine("KestSeMng", file.filename().string());
         }},
    };
    const fs::path big = dir.path() / "big";
    for (const SizedReader& r : readers) {
        for (const uint64_t size : {r.bound + 1, uint64_t{3} << 30}) {
            SCOPED_TRACE(std::string(r.name) + " of " + std::to_string(size) + " bytes");
            SystemLogOf(dir.path());
            fs::remove(dir.path() / "log_system.txt");
            kest_test::WriteFile(big, r.head(size));
            fs::resize_file(big, size);
            const long before = OwnPeakKiB();
            bool refused = false;
            const std::string said = r.run(big, refused);
            const long after = OwnPeakKiB();
            EXPECT_TRUE(refused);
            const std::string words = std::string(r.words) + " (" + std::to_string(size) + " bytes; the bound is ";
            EXPECT_NE(said.find(words), std::string::npos) << said;
            EXPECT_EQ(said.find(words), said.rfind(words)) << "said once: " << said;
            EXPECT_LT(after - before, 16 * 1024) << "the file was read: the peak grew by " << after - before << " KiB";
        }
    }
    kp::SetGameDir("");
}

}  // namespace
