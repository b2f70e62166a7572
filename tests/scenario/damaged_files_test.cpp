// The files the game writes and reads back of its own: a save (the quick save and the save
// folder's slots are the same file) and the global save data. Every damaged copy (a bit flipped
// in each part, a zero byte in each part, cut short in each part, grown past its end) is either
// refused with its cause named, or read as it was written: nothing reads otherwise.
// (The settings file's own faults are in tests/platform/profile_test.cpp; the game never reads
// its log back.)
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "save_fixture.h"

using namespace kest_scenario_test;

namespace {

std::string DumpOf(IKCDBNode* node) {
    if (node == nullptr) return "(none)";
    ref_ptr<KestMemStream> text(new KestMemStream());
    node->Dump(text.get(), 1);
    return Contents(text.get());
}

// A named byte range of a file.
struct Part {
    std::string name;
    size_t from, to;
};

// The damaged copies of `good`: in each part, at up to `perPart` places spread over it, the
// lowest bit flipped, the byte made zero and the file cut there; then the file grown by 4 KiB.
struct Damaged {
    std::string what;
    std::string bytes;
};
std::vector<Damaged> DamagedCopies(const std::string& good, const std::vector<Part>& parts, size_t perPart) {
    std::vector<Damaged> out;
    for (const Part& p : parts) {
        const size_t step = std::max<size_t>(1, (p.to - p.from) / perPart);
        for (size_t at = p.from; at < p.to; at += step) {
            const std::string where = p.name + " at byte " + std::to_string(at);
            std::string flipped = good;
            flipped[at] = static_cast<char>(flipped[at] ^ 0x01);
            out.push_back({"a bit flipped in " + where, flipped});
            if (good[at] != '\0') {
                std::string zero = good;
                zero[at] = '\0';
                out.push_back({"a zero byte in " + where, zero});
            }
            out.push_back({"cut short in " + where, good.substr(0, at)});
        }
    }
    out.push_back({"grown by 4 KiB", good + std::string(4096, 'x')});
    return out;
}

// The damaged copies of a save whose header fields are changed in each of their bits (from the
// header's own sum to its end: the body's sizes, the key blocks, the info size, the thumbnail's
// size), and whose info block is given every other length up to 16 bytes past its own, the
// info size set to match (a shorter block, or one that takes in the bytes after it).
std::vector<Damaged> DamagedHeaderFields(const std::string& good) {
    std::vector<Damaged> out;
    for (uint32_t at = KEST_SAVE_CHECKSUM_OFFSET; at < KEST_SC_SAVE_HEADER_SIZE; at += 4) {
        for (uint32_t bit = 0; bit < 32; ++bit) {
            out.push_back({"bit " + std::to_string(bit) + " of the header's field at byte " + std::to_string(at),
                           WithField(good, at, Field(good, at) ^ (1u << bit))});
        }
    }
    const uint32_t info = Field(good, KEST_SAVE_INFO_OFFSET);
    const std::string before = good.substr(0, KEST_SC_SAVE_HEADER_SIZE);
    const std::string after = good.substr(KEST_SC_SAVE_HEADER_SIZE + info);
    for (uint32_t length = 0; length <= info + 16; ++length) {
        if (length == info) continue;
        const std::string block = length < info ? good.substr(KEST_SC_SAVE_HEADER_SIZE, length)
                                                : good.substr(KEST_SC_SAVE_HEADER_SIZE, info) + std::string(length - info, '\0');
        out.push_back({"an info block of " + std::to_string(length) + " bytes, not " + std::to_string(info),
                       WithField(before, KEST_SAVE_INFO_OFFSET, length) + block + after});
    }
    return out;
}

class DamagedFiles : public SaveTest {};

TEST_F(DamagedFiles, ASaveIsRefusedWithItsCauseOrReadAsWritten) {
    ThumbnailSavePoint(4, 3);
    player->DefineVariable("$v", true, 5, true);
    player->UpdateSavePoint();
    const std::string good = MakeSaveWithPageInfo();
    const auto read = [&](const std::string& bytes, std::string& info, std::string& body, std::string& cause) {
        IKCDBNode* infoTree = nullptr;
        IKCDBNode* bodyTree = nullptr;
        IKBg* picture = nullptr;
        cause.clear();
        if (FAILED(player->CheckSaveLoads(StreamOf(bytes).get(), &cause))) return false;
        EXPECT_EQ(player->ReadSaveInfo(StreamOf(bytes).get(), nullptr, &picture, &infoTree), S_OK);
        EXPECT_EQ(player->ReadSaveBody(StreamOf(bytes).get(), nullptr, &bodyTree), S_OK);
        info = DumpOf(infoTree) + (picture != nullptr ? std::to_string(picture->GetRowTable()[2][3]) : "");
        body = DumpOf(bodyTree);
        for (IUnknown* object : {static_cast<IUnknown*>(infoTree), static_cast<IUnknown*>(bodyTree),
                                 static_cast<IUnknown*>(picture)})
            if (object != nullptr) object->Release();
        return true;
    };
    std::string info, body, cause;
    ASSERT_TRUE(read(good, info, body, cause)) << cause;

    const size_t infoEnd = KEST_SC_SAVE_HEADER_SIZE + Field(good, KEST_SAVE_INFO_OFFSET);
    const size_t thumbEnd = infoEnd + 4 * 3 * 4;
    const std::vector<Part> parts = {
        {"the magic", 0, KEST_SAVE_APP_OFFSET},
        {"the application name", KEST_SAVE_APP_OFFSET, KEST_SAVE_TITLE_OFFSET},
        {"the title", KEST_SAVE_TITLE_OFFSET, KEST_SAVE_CHECKSUM_OFFSET},
        {"the header's sum", KEST_SAVE_CHECKSUM_OFFSET, KEST_SAVE_PLAIN_OFFSET},
        {"the body's sizes", KEST_SAVE_PLAIN_OFFSET, KEST_SAVE_KEYS_OFFSET},
        {"the key blocks", KEST_SAVE_KEYS_OFFSET, KEST_SAVE_INFO_OFFSET},
        {"the info size", KEST_SAVE_INFO_OFFSET, KEST_SAVE_CX_OFFSET},
        {"the thumbnail size", KEST_SAVE_CX_OFFSET, KEST_SC_SAVE_HEADER_SIZE},
        {"the info block", KEST_SC_SAVE_HEADER_SIZE, infoEnd},
        {"the thumbnail", infoEnd, thumbEnd},
        {"the body block", thumbEnd, good.size()},
    };
    std::vector<Damaged> damaged = DamagedCopies(good, parts, 24);
    for (Damaged& d : DamagedHeaderFields(good)) damaged.push_back(std::move(d));
    size_t refused = 0;
    for (const Damaged& d : damaged) {
        std::string dInfo, dBody, dCause;
        if (!read(d.bytes, dInfo, dBody, dCause)) {
            EXPECT_FALSE(dCause.empty()) << d.what;
            ++refused;
            continue;
        }
        EXPECT_EQ(dInfo, info) << d.what;
        EXPECT_EQ(dBody, body) << d.what;
    }
    EXPECT_GT(refused, 0u);
}

using DamagedGlobalData = ServicesTest;

TEST_F(DamagedGlobalData, TheGlobalDataIsRefusedAndNamedOrReadAsWritten) {
    const std::string file = "save/data0000.sav";
    player->DefineVariable("$g", false, 42, true);
    ASSERT_EQ(player->SaveGlobalData(), S_OK);
    const std::string good = kest_test::ReadFile(dir / file);
    const std::string written = DumpOf(player->GetGlobalNode());
    size_t refused = 0;
    for (const Damaged& d : DamagedCopies(good, {{"the file", 0, good.size()}}, 200)) {
        kest_test::WriteFile(dir / file, d.bytes);
        KestSystemLog().Close();
        std::filesystem::remove(dir / "log_system.txt");
        player->GetGlobalNode()->GetLong("flags/$g")->Set(7);
        if (FAILED(player->LoadGlobalData())) {
            KestSystemLog().Close();
            const std::string log = kest_test::ReadFile(dir / "log_system.txt");
            EXPECT_NE(log.find("global save data: " + file + " could not be read ("), std::string::npos) << d.what << log;
            EXPECT_EQ(LongAt(player->GetGlobalNode(), "flags/$g"), 7) << d.what;
            ++refused;
            continue;
        }
        EXPECT_EQ(DumpOf(player->GetGlobalNode()), written) << d.what;
    }
    EXPECT_GT(refused, 0u);
}

}  // namespace
