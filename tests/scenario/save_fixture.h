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

// The same save as one written before saves carried the body check: its info block without
// the check node (the header's info size updated), every other byte as it was.
inline std::string WithoutBodyCheck(const std::string& save) {
    const uint32_t info = Field(save, KEST_SAVE_INFO_OFFSET);
    ref_ptr<IKBuffer> bytes = KestCreateBuffer();
    bytes->Alloc(info);
    std::memcpy(bytes->GetData(), save.data() + KEST_SC_SAVE_HEADER_SIZE, info);
    ref_ptr<IKCDBNode> tree = KestCreateCDBNode();
    EXPECT_NE(tree->LoadFromBuffer(bytes.get()), 0u);
    uint32_t sum = 0;
    bool differ = false;
    EXPECT_TRUE(KestTakeSaveCheck(tree.get(), sum, differ));
    IKBuffer* raw = nullptr;
    const uint32_t size = tree->SaveToBuffer(&raw);
    ref_ptr<IKBuffer> image;
    image.attach(raw);
    const std::string out = save.substr(0, KEST_SC_SAVE_HEADER_SIZE) +
                            std::string(reinterpret_cast<const char*>(image->GetData()), size) +
                            save.substr(KEST_SC_SAVE_HEADER_SIZE + info);
    return WithField(out, KEST_SAVE_INFO_OFFSET, size);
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
