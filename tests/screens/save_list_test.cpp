// The save lists, their slot views and the preview on the demo game with real save files:
// slot and title pages, the newest entry, damaged and foreign files, loading one entry per
// frame outside fades, reloads after a save, the slot view's parts and looks, the stored order
// and the preview panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "core/frame_wait.h"
#include "data/cdb.h"
#include "render/bg.h"
#include "render/bg_mng.h"
#include "render/fade_wait.h"
#include "render/scene_fader.h"
#include "screens/save_data_sprite.h"
#include "sprite/bg_info.h"
#include "tests/screens/save_fixture.h"
#include "tools/common/demo_save.h"

using namespace save_test;

namespace {

constexpr int64_t kMar5 = 1204708020;  // 2008-03-05 09:07:00 UTC

class SaveListTest : public SaveTest {
protected:
    ref_ptr<AVGSaveDataList> Attach(AVGSaveDataList* list) {
        ref_ptr<AVGSaveDataList> held(list);
        Root()->AddChild(list, 1000);
        list->SetSize(500, 470);
        return held;
    }
    void LoadAll(AVGSaveDataList* list) {
        for (int i = 0; i < 40 && list->GetShownCount() < list->GetJob()->GetEntryCount(); ++i) KestRunFrame();
        ASSERT_EQ(list->GetShownCount(), list->GetJob()->GetEntryCount());
    }
    AVGSaveDataSprite* View(AVGSaveDataList* list, int32_t id) {
        KestRunFrame();  // the layout makes the views
        return dynamic_cast<AVGSaveDataSprite*>(list->GetItemView(id));
    }
    // Rewrites a save's application name and its header checksum: a valid save of another game.
    void MakeForeign(const std::string& relative) {
        std::fstream f(Host(relative), std::ios::in | std::ios::out | std::ios::binary);
        char header[620];
        f.read(header, sizeof header);
        std::fill(header + 20, header + 276, 0);
        std::memcpy(header + 20, "another", 7);
        uint32_t sum = 0;
        for (uint32_t i = 0; i < 532; ++i) sum += i * static_cast<uint8_t>(header[i]);
        for (int b = 0; b < 4; ++b) header[532 + b] = static_cast<char>(sum >> (8 * b));
        f.seekp(0);
        f.write(header, sizeof header);
    }
    // Flips one bit of a save's info size (header bytes 608..611, outside the header's sum).
    void FlipInfoSizeBit(const std::string& relative, uint32_t bit) {
        std::fstream f(Host(relative), std::ios::in | std::ios::out | std::ios::binary);
        char byte = 0;
        f.seekg(608 + bit / 8);
        f.read(&byte, 1);
        byte = static_cast<char>(byte ^ (1 << (bit % 8)));
        f.seekp(608 + bit / 8);
        f.write(&byte, 1);
    }
};

TEST_F(SaveListTest, SlotPageNumbersNewestAndUnreadableFiles) {
    Write({Slot(11, kMar5), Slot(13, kMar5 + 60), Slot(14, kMar5), Slot(15, kMar5 + 60), Slot(16, kMar5), Slot(17, kMar5),
           Slot(18, kMar5)});
    std::filesystem::resize_file(Host("save/data017.sav"), 300);  // cut inside the header
    std::ofstream(Host("save/data019.sav"), std::ios::binary) << "not a save";
    MakeForeign("save/data018.sav");
    // A high bit of the info size's first byte, and its top bit: the info block is not where
    // the header says, and the save's check is not taken for missing.
    FlipInfoSizeBit("save/data014.sav", 5);
    FlipInfoSizeBit("save/data016.sav", 31);
    for (const char* f : {"save/data014.sav", "save/data016.sav", "save/data017.sav", "save/data018.sav", "save/data019.sav"})
        KestSetFileUnixTime(Host(f), kMar5);

    for (const bool allEnabled : {false, true}) {
        ref_ptr<AVGSaveDataList> list = Attach(new AVGSaveDataList(Names(1), 1));
        list->SetAllEnabled(allEnabled);
        EXPECT_EQ(list->GetJob()->GetNewestId(), 2) << "the first of the two newest";
        LoadAll(list.get());
        const struct {
            int32_t id;
            bool exists;
        } cases[] = {{0, true},  {1, false}, {2, true},  {3, false}, {4, true},
                     {5, false}, {6, false}, {7, false}, {8, false}, {9, false}};
        for (const auto& c : cases) {
            AVGSaveDataInfo* e = list->GetJob()->GetEntry(c.id);
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->number, 11 + c.id);
            EXPECT_EQ(e->exists, c.exists) << c.id;
            EXPECT_EQ(e->loadAttempted, 1);
            if (!c.exists) {
                EXPECT_EQ(e->info.get(), nullptr) << c.id;
            }
            EXPECT_EQ(list->IsItemEnabled(c.id), allEnabled || c.exists) << c.id;
            AVGSaveDataSprite* v = View(list.get(), c.id);
            ASSERT_NE(v, nullptr) << c.id;
            // An empty face: no thumbnail or texts, the number all the same.
            EXPECT_EQ(v->GetThumbnailSprite() != nullptr, c.exists) << c.id;
            ASSERT_NE(v->GetNumber(), nullptr);
            EXPECT_EQ(v->GetNumber()->GetValue(), 11 + c.id);
        }
        AVGSaveDataInfo* missing = list->GetJob()->GetEntry(1);
        EXPECT_EQ(missing->writeTime.low | missing->writeTime.high, 0u);
        list->RemoveFromParent();
    }
}

TEST_F(SaveListTest, TitleListingNewestFirstInStableOrder) {
    std::vector<KestSaveFixture> saves;
    const int64_t times[] = {100, 300, 300, 200, 300};
    for (int i = 0; i < 5; ++i) {
        KestSaveFixture s;
        s.path = "savestream/ss20080305090700" + std::to_string(i) + ".sav";
        s.title = "history";
        s.unixTime = kMar5 + times[i];
        saves.push_back(s);
    }
    saves.push_back(Slot(1, kMar5 + 900));  // another title: not listed
    Write(saves);
    // The order the player's search gives, then the expected stable sort of it.
    std::vector<std::pair<std::string, int64_t>> listed;
    player->SetSaveFilter("history");
    KestScSaveListing record{};
    while (player->FindNextSave(&record)) listed.emplace_back(record.path, kp::FileTimeValue({record.writeTimeLow, record.writeTimeHigh}));
    player->EndFindSave();
    ASSERT_EQ(listed.size(), 5u);
    std::stable_sort(listed.begin(), listed.end(), [](const auto& a, const auto& b) { return a.second > b.second; });

    ref_ptr<AVGSaveDataList> list = Attach(new AVGSaveDataList("history"));
    ASSERT_EQ(list->GetJob()->GetEntryCount(), 5);
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(list->GetJob()->GetEntry(i)->path, listed[static_cast<size_t>(i)].first) << i;
        EXPECT_EQ(list->GetJob()->GetEntry(i)->number, 0);
    }
    EXPECT_EQ(list->GetJob()->GetNewestId(), 0);
    LoadAll(list.get());
    AVGSaveDataSprite* v = View(list.get(), 0);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->GetNumber(), nullptr) << "saves by title carry no number";
}

TEST_F(SaveListTest, LoadsOneEntryPerFrameOutsideFadesAndReloadsChangedOnes) {
    Write({Slot(1, kMar5), Slot(4, kMar5), Slot(7, kMar5), Slot(9, kMar5)});
    ref_ptr<AVGSaveDataList> list = Attach(new AVGSaveDataList(Names(0), 0));
    AVGSaveDataEnumJob* job = list->GetJob();
    EXPECT_EQ(job->GetLoadedCount(), 0);
    EXPECT_EQ(list->GetItemCount(), 0);
    // The first page shown selects nothing until its newest entry is an item.
    list->SelectNewest();
    EXPECT_EQ(list->GetSelectedInfo(), nullptr);
    for (int32_t f = 1; f <= 3; ++f) {
        KestRunFrame();
        EXPECT_EQ(job->GetLoadedCount(), f);
        EXPECT_LE(list->GetItemCount(), job->GetLoadedCount()) << "an item only after its entry";
    }
    // A freeze keeps the fader running: nothing loads until the fade has ended.
    KestFreezeScreen();
    const int32_t frozen = job->GetLoadedCount();
    for (int i = 0; i < 5; ++i) KestRunFrame();
    EXPECT_EQ(job->GetLoadedCount(), frozen);
    KestSkipFade();
    // A save into slot 7 before it was read: slot 9 still appears.
    Write({Slot(7, kMar5 + 5, kp::Lit("第二話"))});
    job->GetEntry(6)->changed = true;
    LoadAll(list.get());
    EXPECT_TRUE(list->HasItem(8));
    EXPECT_EQ(AvgSaveChapterTitle(job->GetEntry(6)->info.get()), kp::Lit("第二話"));

    // A changed entry is read again and its view rebuilt at the next frame.
    Write({Slot(4, kMar5 + 9, kp::Lit("第三話"))});
    // The old view is held, so that the new one cannot be made at its freed address.
    ref_ptr<KestSpriteParts> before(View(list.get(), 3));
    job->GetEntry(3)->changed = true;
    KestRunFrame();
    EXPECT_FALSE(job->GetEntry(3)->changed);
    EXPECT_EQ(AvgSaveChapterTitle(job->GetEntry(3)->info.get()), kp::Lit("第三話"));
    EXPECT_NE(View(list.get(), 3), before.get());
    EXPECT_EQ(TextOf(View(list.get(), 3)->GetTitleText()), kp::Lit("第三話"));

    // A file deleted outside loses exists at its next update.
    std::filesystem::remove(Host("save/data001.sav"));
    list->SetAllEnabled(false);
    job->GetEntry(0)->changed = true;
    KestRunFrame();
    EXPECT_FALSE(job->GetEntry(0)->exists);
    EXPECT_FALSE(list->IsItemEnabled(0));
}

TEST_F(SaveListTest, SlotViewPartsAndLooks) {
    const std::string t16(16, 'a'), t17(17, 'a'), t22(22, 'a'), t23(23, 'a');
    Write({Slot(7, kMar5, t16), Slot(8, kMar5, t17), Slot(9, kMar5, t22), Slot(10, kMar5, t23, 12), Slot(6, kMar5, "", 12)});
    ref_ptr<AVGSaveDataList> list = Attach(new AVGSaveDataList(Names(0), 0));
    LoadAll(list.get());
    ref_ptr<IKBg> item = KestLoadBg("pic/parts/save/data.pgx", 5);
    RECT title{0, 0, 0, 0};
    ASSERT_EQ(KestGetBgLayerRect(item.get(), "%info", 1, &title), S_OK);

    // Number 7 without a leading zero; the face sized to the cell less (8, 3).
    AVGSaveDataSprite* v = View(list.get(), 6);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->GetNumber()->GetValue(), 7);
    EXPECT_EQ(v->GetNumber()->GetSignificantDigits(), 1);
    EXPECT_EQ(v->GetSize()[0], kDemoSaveCellW - 8);
    EXPECT_EQ(v->GetSize()[1], kDemoSaveCellH - 3);
    EXPECT_EQ(AvgSaveDateText(kp::FileTimeFromUnix(kMar5, 0)), kp::Lit("3 月05日09時07分"));
    EXPECT_EQ(TextOf(v->GetDateText()), kp::Lit("3 月05日09時07分"));
    // The thumbnail fills "%thumb" with the save's own picture.
    IKBg* thumb = BgOf(v->GetThumbnailSprite());
    ASSERT_NE(thumb, nullptr);
    EXPECT_EQ(thumb->GetSize()->cx, kDemoSaveItemThumb.right - kDemoSaveItemThumb.left);
    EXPECT_EQ(thumb->GetSize()->cy, kDemoSaveItemThumb.bottom - kDemoSaveItemThumb.top);
    EXPECT_EQ(thumb->GetBits()[100] & 0xFFFFFF, 0x806040u);

    // Titles by length: font set and offset.
    const struct {
        int32_t id;
        GUID font;
        int32_t dy;
    } titles[] = {{6, FONTSET_SaveLarge, 0}, {7, FONTSET_SaveMedium, 2}, {8, FONTSET_SaveMedium, 2}, {9, FONTSET_SaveSmall, 6}};
    for (const auto& c : titles) {
        AVGSaveDataSprite* s = View(list.get(), c.id);
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(s->GetTitleText()->GetDefaultAttrib().main.fontSet == KestGUID(c.font)) << c.id;
        EXPECT_EQ(static_cast<int32_t>(s->GetTitleText()->GetPosition()[1]), title.top + c.dy) << c.id;
    }

    // An event picture with a table thumbnail replaces the capture; without one the save's own
    // stays.
    IKCDBNode* table = player->GetTableNode();
    ASSERT_NE(table, nullptr);
    table->GetString("cg/12/thumbnail")->Set("parts/frame/his_gray.pgx");
    ASSERT_TRUE(list->GetJob()->LoadSlot(9));
    list->GetJob()->GetEntry(9)->changed = true;
    KestRunFrame();
    EXPECT_NE(BgOf(View(list.get(), 9)->GetThumbnailSprite())->GetBits()[100] & 0xFFFFFF, 0x806040u);
    table->DeleteNode("cg/12");
    list->GetJob()->GetEntry(5)->changed = true;
    KestRunFrame();
    EXPECT_EQ(BgOf(View(list.get(), 5)->GetThumbnailSprite())->GetBits()[100] & 0xFFFFFF, 0x806040u);

    // The face follows the item's states; a disabled item keeps its face.
    const struct {
        const char* states;
        bool on, focus;
    } looks[] = {{"focus|select", true, true}, {"focus|confirm", true, true}, {"focus", false, true},
                 {"select", true, false},      {"", false, false},            {"disable|focus|select", false, false}};
    v = View(list.get(), 6);
    for (const auto& c : looks) {
        v->SetState(c.states);
        v->OnFrame();
        EXPECT_EQ(v->GetFace()->HasState("on"), c.on) << c.states;
        EXPECT_EQ(v->GetFace()->HasState("off"), !c.on) << c.states;
        EXPECT_EQ(v->GetFace()->HasState("focus"), c.focus) << c.states;
        EXPECT_FALSE(v->GetFrameSprite()->IsVisible());
    }
}

TEST_F(SaveListTest, StoredOrderAndNewestSelection) {
    Write({Slot(4, kMar5 + 100)});
    player->GetGlobalNode()->GetLongArray("saveload/data_index")->SetAt(3, 0);
    player->GetGlobalNode()->GetLongArray("saveload/data_index")->SetAt(1, 1);
    player->GetGlobalNode()->GetLongArray("saveload/data_index")->SetAt(99, 2);
    ref_ptr<AVGSaveDataList> list = Attach(new AVGSaveDataList(Names(0), 0));
    LoadAll(list.get());
    list->ApplyStoredOrder();
    const int32_t order[] = {0, 2, 4, 5, 6, 7, 8, 9, 3, 1};
    ASSERT_EQ(list->GetItemCount(), 10);
    for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(list->GetItemId(i), order[i]) << i;
    list->SelectNewest();
    ASSERT_NE(list->GetSelectedInfo(), nullptr);
    EXPECT_EQ(list->GetSelectedInfo()->number, 4);
}

TEST_F(SaveListTest, PreviewShowsTheSelectedSave) {
    IKCDBNode* local = player->GetLocalNode();
    local->GetLong("namemod/enable")->Set(1);
    local->GetString("namemod/default/first")->Set(kp::Lit("太郎"));
    local->GetString("namemod/current/first")->Set(kp::Lit("ミナト"));
    KestSaveFixture s = Slot(3, kMar5, kp::Lit("第一話"));
    s.pageText = kp::Lit("＜太郎＠名＞、おはよう");
    Write({s});
    uint8_t header[KEST_SC_SAVE_HEADER_SIZE];
    IKBg* rawThumb = nullptr;
    IKCDBNode* rawInfo = nullptr;
    ASSERT_EQ(player->ReadSaveInfoFromFile("save/data003.sav", header, &rawThumb, &rawInfo), S_OK);
    ref_ptr<IKBg> thumb;
    thumb.attach(rawThumb);
    ref_ptr<IKCDBNode> info;
    info.attach(rawInfo);

    ref_ptr<IKBg> screen = KestLoadBg("pic/parts/save/save.pgx", 5);
    ref_ptr<SaveDataPreview> preview(new SaveDataPreview(screen.get()));
    Root()->AddChild(preview.get(), 1000);
    EXPECT_EQ(preview->GetFrame()->GetParent(), nullptr) << "nothing attached before data";
    preview->SetData(info.get(), 3, thumb.get());
    KestRunFrame();
    EXPECT_EQ(preview->GetFrame()->GetParent(), preview.get());
    EXPECT_TRUE(preview->GetNumber()->IsVisible());
    EXPECT_EQ(preview->GetNumber()->GetValue(), 3);
    EXPECT_EQ(BgOf(preview->GetThumbnailSprite()), thumb.get());
    EXPECT_EQ(TextOf(preview->GetTitleText()), kp::Lit("第一話"));
    EXPECT_NE(TextOf(preview->GetPageText()).find(kp::Lit("ミナト")), std::string::npos);
    EXPECT_EQ(static_cast<int32_t>(preview->GetPageText()->GetPosition()[0]), kDemoSaveInfoText.left);

    preview->SetData(info.get(), 0, thumb.get());
    EXPECT_FALSE(preview->GetNumber()->IsVisible()) << "number 0 is hidden";
    preview->SetData(nullptr, 0, nullptr);
    KestRunFrame();
    for (KestSprite* part : {static_cast<KestSprite*>(preview->GetFrame()), static_cast<KestSprite*>(preview->GetPageText())}) {
        EXPECT_FALSE(part->IsVisible());
        EXPECT_EQ(part->GetParent(), nullptr);
    }
    preview->RemoveFromParent();
}

}  // namespace
