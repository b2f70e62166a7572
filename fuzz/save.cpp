// Fuzz target for the save file readers: the header check, the info and thumbnail blocks, the
// held characters the info tree keeps, and the body (sizes, LZSS, "CDBD" image). The ciphers
// pass their bytes through, and the magic, the application name and the checksum are repaired
// before reading, so that the fuzzer reaches the blocks instead of stopping at the header. A
// body that is accepted is written again and must read back to the same tree, and the holds
// read back to the same holds. With KEST_FUZZ_SEEDS=<folder> a valid save is
// written there first:
//   KEST_FUZZ_SEEDS=build-fuzz/corpus/save scripts/fuzz save
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/class_registry.h"
#include "core/interface_mng.h"
#include "data/cdb.h"
#include "data/le_bytes.h"
#include "data/mem_stream.h"
#include "data/secure.h"
#include "fuzz/seeds.h"
#include "render/bg.h"
#include "scenario/sc_save_file.h"
#include "scenario/sc_save_holds.h"
#include "tools/common/pass_cipher.h"

namespace {

const char kApp[] = "fuzz";

void Setup() {
    static const bool ready = [] {
        KestCreateInterfaceMng();
        KestRegisterPassCipher();
        KestRegisterEngineClasses();
        return true;
    }();
    (void)ready;
}

std::vector<uint8_t> Contents(KestMemStream* s) {
    std::vector<uint8_t> out(s->GetSize());
    s->Seek(0);
    if (!out.empty()) s->Read(out.data(), static_cast<uint32_t>(out.size()));
    return out;
}

std::vector<uint8_t> Image(IKCDBNode* node) {
    ref_ptr<KestMemStream> s(new KestMemStream());
    node->Save(s.get());
    return Contents(s.get());
}

std::vector<uint8_t> WriteSave(IKCDBNode* body, IKCDBNode* info, IKBg* thumb) {
    ref_ptr<IKSecureMng> ciphers = KestCreateSaveCiphers();
    KestSaveContent content;
    content.appName = kApp;
    content.title = "seed";
    content.body = body;
    content.info = info;
    content.thumbnail = thumb;
    ref_ptr<KestMemStream> out(new KestMemStream());
    if (FAILED(KestWriteSave(out.get(), content, ciphers.get()))) return {};
    return Contents(out.get());
}

void WriteSeeds(const char* folder) {
    ref_ptr<IKCDBNode> body = KestCreateCDBNode();
    body->GetString("page/text/text")->Set("seed page");
    body->GetLong("page/exec_ptr/lineno")->Set(12);
    body->GetLong("local/flags/$v")->Set(3);
    body->GetString("sequence/0/label")->Set("start");
    body->GetLong("sequence/0/lineno")->Set(12);
    body->GetString("history/0/text/text")->Set("older");
    ref_ptr<IKCDBNode> info = KestCreateCDBNode();
    info->GetLong("chaptor")->Set(2);
    KestPutSaveHolds(info.get(), {{"akari", -100, 0, 3600000}, {"minato", 100, 0, 1200}});
    ref_ptr<IKBg> thumb = KestCreateBgSized(4, 3, false, false);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x) thumb->GetRowTable()[y][x] = 0xFF000000u | static_cast<uint32_t>(x * 40 + y);
    const std::vector<uint8_t> save = WriteSave(body.get(), info.get(), thumb.get());
    KestFuzzWriteSeed(folder, "seed-save", save);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Setup();
    KestFuzzSeedsFromEnvironment(WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Setup();
    if (size > 0x1000000) return 0;
    std::vector<uint8_t> bytes(data, data + size);
    if (bytes.size() >= KEST_SC_SAVE_HEADER_SIZE) {
        std::memcpy(bytes.data(), kKestSaveMagic, KEST_SAVE_MAGIC_SIZE);
        std::memset(bytes.data() + KEST_SAVE_APP_OFFSET, 0, KEST_SAVE_NAME_SIZE);
        std::memcpy(bytes.data() + KEST_SAVE_APP_OFFSET, kApp, sizeof kApp - 1);
        KestPutLe32(bytes.data() + KEST_SAVE_CHECKSUM_OFFSET, KestSaveChecksum(bytes.data()));
    }
    const uint32_t n = static_cast<uint32_t>(bytes.size());
    ref_ptr<IKSecureMng> ciphers = KestCreateSaveCiphers();
    uint8_t header[KEST_SC_SAVE_HEADER_SIZE];

    // The save screen's read: header, info tree, thumbnail.
    ref_ptr<KestMemStream> in(new KestMemStream(bytes.data(), n));
    ref_ptr<IKCDBNode> info;
    ref_ptr<IKBg> thumb;
    if (FAILED(KestCheckSaveHeader(in.get(), header, kApp))) return 0;
    const bool infoRead = SUCCEEDED(KestReadSaveInfoBlock(in.get(), header, false, info)) &&
                          SUCCEEDED(KestReadSaveThumbBlock(in.get(), header, false, thumb));

    // The load's read: blocks passed over, then the body.
    ref_ptr<KestMemStream> again(new KestMemStream(bytes.data(), n));
    ref_ptr<IKCDBNode> skipped;
    ref_ptr<IKBg> none;
    ref_ptr<IKCDBNode> body;
    if (FAILED(KestCheckSaveHeader(again.get(), header, kApp)) ||
        FAILED(KestReadSaveInfoBlock(again.get(), header, true, skipped)) ||
        FAILED(KestReadSaveThumbBlock(again.get(), header, true, none)) ||
        FAILED(KestReadSaveBodyBlock(again.get(), header, ciphers.get(), body))) {
        return 0;
    }
    if (!infoRead) return 0;
    // The holds as the load takes them: what it keeps is written into a new tree and read back
    // the same, with nothing left out.
    std::vector<KestSaveHold> holds;
    std::vector<std::string> dropped;
    const bool kept = KestReadSaveHolds(info.get(), holds, &dropped);
    if (holds.size() > static_cast<size_t>(KEST_SAVE_MAX_HOLDS) || (!kept && !(holds.empty() && dropped.empty())))
        __builtin_trap();
    if (kept) {
        ref_ptr<IKCDBNode> rewritten = KestCreateCDBNode();
        KestPutSaveHolds(rewritten.get(), holds);
        std::vector<KestSaveHold> again;
        std::vector<std::string> droppedAgain;
        if (!KestReadSaveHolds(rewritten.get(), again, &droppedAgain) || !droppedAgain.empty() || again.size() != holds.size())
            __builtin_trap();
        for (size_t k = 0; k < holds.size(); ++k) {
            if (again[k].name != holds[k].name || again[k].x != holds[k].x || again[k].y != holds[k].y || again[k].ms != holds[k].ms)
                __builtin_trap();
        }
    }
    // What was accepted is written again and reads back to the same trees.
    const std::vector<uint8_t> resaved = WriteSave(body.get(), info.get(), thumb.get());
    if (resaved.empty()) __builtin_trap();
    ref_ptr<KestMemStream> back(new KestMemStream(const_cast<uint8_t*>(resaved.data()), static_cast<uint32_t>(resaved.size())));
    ref_ptr<IKCDBNode> info2;
    ref_ptr<IKBg> thumb2;
    ref_ptr<IKCDBNode> body2;
    if (FAILED(KestCheckSaveHeader(back.get(), header, kApp)) ||
        FAILED(KestReadSaveInfoBlock(back.get(), header, false, info2)) ||
        FAILED(KestReadSaveThumbBlock(back.get(), header, false, thumb2)) ||
        FAILED(KestReadSaveBodyBlock(back.get(), header, ciphers.get(), body2)) ||
        Image(body.get()) != Image(body2.get()))
        __builtin_trap();
    return 0;
}
