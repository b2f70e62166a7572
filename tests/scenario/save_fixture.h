// Fixtures of the save tests: a player with the services fixture and a cipher (the recording
// stand-in, whose transformation is not its own identity per key, or a pass-through one with
// fixed key blocks that shows the format's own bytes), a save point to write, and helpers
// that make and take apart save bytes.
#pragma once
#include <cstring>
#include <string>

#include "../data/cipher_fixture.h"
#include "data/le_bytes.h"
#include "data/lzss_buffer.h"
#include "scenario/sc_save_check.h"
#include "scenario/sc_save_file.h"
#include "services_fixture.h"
#include "tools/common/pass_cipher.h"

namespace kest_scenario_test {

// A 32-bit field of save bytes, read and replaced.
inline uint32_t Field(const std::string& save, uint32_t offset) {
    return KestGetLe32(reinterpret_cast<const uint8_t*>(save.data()) + offset);
}
inline std::string WithField(std::string save, uint32_t offset, uint32_t value) {
    KestPutLe32(reinterpret_cast<uint8_t*>(save.data()) + offset, value);
    return save;
}

// The info tree of save bytes, with whatever check it holds.
inline ref_ptr<IKCDBNode> InfoTreeOf(const std::string& save) {
    const uint32_t info = Field(save, KEST_SAVE_INFO_OFFSET);
    ref_ptr<IKBuffer> bytes = KestCreateBuffer();
    bytes->Alloc(info);
    std::memcpy(bytes->GetData(), save.data() + KEST_SC_SAVE_HEADER_SIZE, info);
    ref_ptr<IKCDBNode> tree = KestCreateCDBNode();
    EXPECT_NE(tree->LoadFromBuffer(bytes.get()), 0u);
    return tree;
}

// The save with another info tree in place of its info block (the header's info size updated).
inline std::string WithInfoTree(const std::string& save, IKCDBNode* tree) {
    IKBuffer* raw = nullptr;
    const uint32_t size = tree->SaveToBuffer(&raw);
    ref_ptr<IKBuffer> image;
    image.attach(raw);
    const std::string out = save.substr(0, KEST_SC_SAVE_HEADER_SIZE) +
                            std::string(reinterpret_cast<const char*>(image->GetData()), size) +
                            save.substr(KEST_SC_SAVE_HEADER_SIZE + Field(save, KEST_SAVE_INFO_OFFSET));
    return WithField(out, KEST_SAVE_INFO_OFFSET, size);
}

// The save with the title padded with zero bytes to its end, as the writers before the mark
// padded it (the header's sum made again).
inline std::string WithoutMark(std::string save) {
    save[KEST_SAVE_MARK_OFFSET] = '\0';
    return WithField(save, KEST_SAVE_CHECKSUM_OFFSET, KestSaveChecksum(reinterpret_cast<const uint8_t*>(save.data())));
}

// The same save as one written before saves carried the body check: its info block without
// the check nodes and its header without the mark, every other byte as it was.
inline std::string WithoutBodyCheck(const std::string& save) {
    ref_ptr<IKCDBNode> tree = InfoTreeOf(save);
    uint32_t sum = 0;
    bool differ = false;
    EXPECT_TRUE(KestTakeSaveCheck(tree.get(), sum, differ));
    return WithoutMark(WithInfoTree(save, tree.get()));
}

// The same save as one written with the check before the header carried the mark: no mark,
// and a sum that leaves out the info size.
inline std::string WithCheckBeforeTheMark(const std::string& save) {
    ref_ptr<IKCDBNode> tree = InfoTreeOf(save);
    uint32_t sum = 0;
    bool differ = false;
    EXPECT_TRUE(KestTakeSaveCheck(tree.get(), sum, differ));
    const std::string old = WithoutMark(save);
    KestSaveCheckSum check;
    EXPECT_TRUE(KestStartSaveCheck(check, reinterpret_cast<const uint8_t*>(old.data()), tree.get()));
    const size_t after = KEST_SC_SAVE_HEADER_SIZE + Field(old, KEST_SAVE_INFO_OFFSET);
    check.Add(reinterpret_cast<const uint8_t*>(old.data()) + after, old.size() - after);
    KestPutSaveCheck(tree.get(), check.Get());
    const std::string out = WithInfoTree(old, tree.get());
    EXPECT_EQ(out.size(), old.size());
    return out;
}

class SaveTest : public ServicesTest {
protected:
    explicit SaveTest(bool passCipher = false) {
        if (passCipher) {
            KestRegisterPassCipher();
        } else {
            KestRegisterFactory<kest_cipher_test::RecordingSecureMng>(CLSID_KestSecureMng);
        }
    }

    // The whole save of the current save point.
    std::string MakeSave(const char* title = nullptr) {
        ref_ptr<KestMemStream> out(new KestMemStream());
        EXPECT_EQ(player->SaveToStream(out.get(), title), S_OK);
        return Contents(out.get());
    }

    // The whole save of the current save point with an info tree like the game's director
    // fills (a copy of the page and the chapter) in place of the test director's empty one.
    std::string MakeSaveWithPageInfo() {
        const std::string plain = MakeSave();
        IKCDBNode* body = nullptr;
        IKBg* picture = nullptr;
        EXPECT_EQ(player->ReadSaveBody(StreamOf(plain).get(), nullptr, &body), S_OK);
        EXPECT_EQ(player->ReadSaveInfo(StreamOf(plain).get(), nullptr, &picture, nullptr), S_OK);
        ref_ptr<IKCDBNode> heldBody;
        heldBody.attach(body);
        ref_ptr<IKBg> heldPicture;
        heldPicture.attach(picture);
        if (body == nullptr) return plain;
        ref_ptr<IKCDBNode> info = KestCreateCDBNode();
        info->CreateNode("page")->CopyFrom(body->FindNode("page"));
        info->GetString("page/text/text")->Set("a page of the story as the save screen shows it");
        info->GetLong("chaptor")->Set(3);
        KestSaveContent content;
        content.appName = "kest-test";
        content.title = "SaveData";
        content.body = body;
        content.info = info.get();
        content.thumbnail = picture;
        ref_ptr<KestMemStream> out(new KestMemStream());
        ref_ptr<IKSecureMng> ciphers = KestCreateSaveCiphers();
        EXPECT_EQ(KestWriteSave(out.get(), content, ciphers.get()), S_OK);
        return Contents(out.get());
    }

    // A save point with an 800 x 600 thumbnail of the pattern screen, stored at cx x cy.
    void ThumbnailSavePoint(int32_t cx, int32_t cy, uint32_t seed = 1) {
        PatternScreen(seed);
        settings->GetLong("savedata/thumbnail")->Set(1);
        settings->GetLong("savedata/thumbnail_size_cx")->Set(cx);
        settings->GetLong("savedata/thumbnail_size_cy")->Set(cy);
        player->UpdateSavePoint();
        player->CaptureThumbnail(nullptr);
    }
};

class PlainSaveTest : public SaveTest {
protected:
    PlainSaveTest() : SaveTest(true) {}
};

}  // namespace kest_scenario_test
