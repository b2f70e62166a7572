// The choice menu's automatic save against the real player and its save folder: a first
// visit writes one "autosave", reaching the menu again from that save writes none.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/counter.h"
#include "core/guids.h"
#include "core/singleton.h"
#include "data/file_stream.h"
#include "director/kest_sc_director.h"
#include "scenario/sc_save_file.h"
#include "tests/scenario/save_fixture.h"

namespace {

using namespace kest_scenario_test;

// The engine's choice menu on a director that shows no pages and is never started: the menu
// makes its automatic save, then ends the run (no menu window).
class AutosaveDirector : public KestScDirector {
public:
    KEST_SC_SEQ_RESULT PlayPage() override { return KEST_SC_SEQ_CONTINUE; }
    KEST_SC_SEQ_RESULT RunChoiceMenu(IKCDBNode* menu) override {
        ++menus;
        return KestScDirector::RunChoiceMenu(menu);
    }
    int32_t menus = 0;
};

class ChoiceMenuSave : public SaveTest {
protected:
    ChoiceMenuSave() {
        // The director's counters read the published one.
        counter->Reset(0);
        KestIfSingleton<IKCounter>::Set(IID_KestCounterInstance, counter.get());
        menuDirector = ref_ptr<AutosaveDirector>(new AutosaveDirector());
        setenv("XDG_DATA_HOME", (dir.str() + "/share").c_str(), 1);
        settings->GetString("savestream/path")->Set("savestream");
    }
    void SetUp() override {
        SaveTest::SetUp();
        ASSERT_EQ(Append("%line%,%seq%,%text%\n1,@start,\n2,,first\n3,,second\n4,$menu_begin,\n"
                         "↓,\"$menu_item 1,一,one\",\n↓,$menu_end,\n5,*one,\n6,,after\n",
                         "main"),
                  S_OK);
    }
    std::vector<std::filesystem::path> Saves() const {
        std::vector<std::filesystem::path> out;
        if (std::filesystem::is_directory(dir / "savestream")) {
            for (const auto& e : std::filesystem::directory_iterator(dir / "savestream")) out.push_back(e.path());
        }
        return out;
    }
    ref_ptr<IKCounter> counter{new KestCounter()};
    ref_ptr<AutosaveDirector> menuDirector;
};

TEST_F(ChoiceMenuSave, OneAutosaveOnAFirstVisitNoneAfterItsLoad) {
    ASSERT_EQ(player->Restart("start"), S_OK);
    EXPECT_EQ(player->Run(menuDirector.get()), S_OK);
    ASSERT_EQ(menuDirector->menus, 1);
    const std::vector<std::filesystem::path> first = Saves();
    ASSERT_EQ(first.size(), 1u);
    // Inside the game folder, as the player names its saves.
    const std::string name = "savestream/" + first[0].filename().string();
    uint8_t header[KEST_SC_SAVE_HEADER_SIZE] = {};
    ASSERT_EQ(player->ReadSaveInfoFromFile(name.c_str(), header, nullptr, nullptr), S_OK);
    EXPECT_EQ(KestParseSaveHeader(header).title, "autosave");

    // Loading the save brings the reader to the menu again: no second save.
    ref_ptr<KestFileStream> stream(new KestFileStream());
    ASSERT_TRUE(stream->Open(name.c_str(), "rb"));
    ASSERT_EQ(player->LoadFromStream(stream.get()), S_OK);
    EXPECT_EQ(player->Run(menuDirector.get()), S_OK);
    EXPECT_EQ(menuDirector->menus, 2);
    EXPECT_EQ(Saves().size(), 1u);

    // A new play reaches it as a first visit again.
    ASSERT_EQ(player->Restart("start"), S_OK);
    EXPECT_EQ(player->Run(menuDirector.get()), S_OK);
    EXPECT_EQ(menuDirector->menus, 3);
    EXPECT_EQ(Saves().size(), 2u);
}

}  // namespace
