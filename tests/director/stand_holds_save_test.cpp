// The held characters a save keeps, on the director's side with the real stand manager: which
// characters the manager lists (held, or held behind the move that runs; not moving, not
// leaving) with their places and the time their holds have left, the director's save
// information, and the first page after a load, which holds them again at once and leaves out,
// with a line in the log, what the loaded page does not stand or the save damaged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "director/stand_mng.h"
#include "scenario/sc_save_holds.h"
#include "tests/director/stx_fixture.h"

namespace {

using namespace stx_test;

// A player that hands the director the info tree of a load, as LoadFromStream leaves it.
class LoadedPlayer : public director_test::TestPlayer {
public:
    HRESULT TakeLoadedSaveInfo(IKCDBNode** out) override {
        *out = loaded.get();
        if (*out != nullptr) (*out)->AddRef();
        loaded.release();
        return *out != nullptr ? S_OK : S_FALSE;
    }
    ref_ptr<IKCDBNode> loaded;
};

class StandHoldsSave : public StxTest {
protected:
    void SetUp() override {
        StxTest::SetUp();
        if (HasFatalFailure()) return;
        loaded = new LoadedPlayer();
        player = loaded;
        StartWithWindow();
        mng = director->GetStandMng();
        ASSERT_NE(mng, nullptr);
        WriteFile("pic/stand/a.stx", Character().Bytes());
        for (const char* name : {"a", "b", "c", "d"}) {
            player->table->GetString((std::string("stand/") + name + "/stx").c_str())->Set("stand/a.stx");
        }
    }
    // Stand planes of the page, slot by slot.
    void PageStands(const std::vector<std::string>& names) {
        player->page->DeleteNode("plane");
        for (size_t k = 0; k < names.size(); ++k) {
            IKCDBNode* n = player->page->CreateNode(("plane/stand/" + std::to_string(k)).c_str());
            n->GetString("name")->Set(names[k].c_str());
            n->GetString("cloth")->Set("casual");
        }
    }
    std::string Listed() {
        std::vector<KestSaveHold> holds;
        mng->ListHolds(holds);
        std::string out;
        for (const KestSaveHold& h : holds) {
            out += (out.empty() ? "" : " ") + h.name + "@" + std::to_string(h.x) + "," + std::to_string(h.y) + "/" +
                   std::to_string(h.ms);
        }
        return out;
    }
    std::string Place(const char* name) {
        KestStandMng::Stand* s = mng->FindStand(name);
        if (s == nullptr) return "(none)";
        IKScLayer* l = s->layer.get();
        return std::to_string(static_cast<int32_t>(l->GetPosition()[0])) + "," +
               std::to_string(static_cast<int32_t>(l->GetPosition()[1])) + (l->IsVisible() ? "" : " hidden");
    }

    ref_ptr<LoadedPlayer> loaded;
    KestStandMng* mng = nullptr;
};

TEST_F(StandHoldsSave, TheManagerListsTheHeldCharactersOnTheStage) {
    PageStands({"a", "b", "c", "d"});
    for (int32_t slot = 0; slot < 4; ++slot) {
        mng->SetStand(nullptr, slot, 0, player->page->FindNode(("plane/stand/" + std::to_string(slot)).c_str()));
    }
    mng->AddMove("a", "-100,0|-100,0|-100,0", "1000", 2, 0);  // a hold of three points: 2000 ms
    mng->AddMove("b", "0,0|50,0", "600", 2, 0);                // a move: not kept
    mng->AddMove("c", "0,0|150,0", "600", 2, 0);               // a move, and the hold behind it
    mng->AddMove("c", "150,0|150,0", "5000", 2, 0);
    mng->AddMove("d", "200,0|200,0", "5000", 2, 0);  // held, but leaving the stage
    mng->ClearMarks();
    for (const char* name : {"a", "b", "c"}) mng->MarkStand(name);
    mng->CollectLeaving();
    EXPECT_EQ(Listed(), "a@-100,0/2000 c@150,0/5000");

    // Once running, a hold has less time left; the hold behind a move, all of its time.
    for (int32_t k = 0; k < 10; ++k) {
        Frame(50);
        mng->OnFrame();
    }
    const std::string listed = Listed();
    EXPECT_NE(listed.find("a@-100,0/"), std::string::npos) << listed;
    EXPECT_EQ(listed.find("a@-100,0/2000"), std::string::npos) << "its time runs: " << listed;
    EXPECT_NE(listed.find("c@150,0/5000"), std::string::npos) << listed;

    // The director's save information carries them.
    ref_ptr<IKCDBNode> info = KestCreateCDBNode();
    director->FillSaveInfo(info.get());
    std::vector<KestSaveHold> saved;
    ASSERT_TRUE(KestReadSaveHolds(info.get(), saved, nullptr));
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].name, "a");
    EXPECT_EQ(saved[1].name, "c");

    // A hold put back on a character that stands: she is there at once, held (her move gone).
    ASSERT_EQ(mng->PutHoldBack({"b", 33, -4, 1000}), S_OK);
    EXPECT_EQ(Place("b"), "33,-4");
    ASSERT_NE(mng->FindMove("b"), nullptr);
    EXPECT_TRUE(mng->FindMove("b")->hold);
    EXPECT_NE(Listed().find("b@33,-4/1000"), std::string::npos) << Listed();
}

// The first page after a load: the kept holds of the characters it stands are given back before
// its lines run and show at once; the rest is left out with a line each; a later page plays
// without them.
TEST_F(StandHoldsSave, TheFirstPageAfterALoadHoldsWhatTheSaveKept) {
    ref_ptr<IKCDBNode> info = KestCreateCDBNode();
    KestPutSaveHolds(info.get(), {{"a", -100, 0, 3000}, {"gone", 50, 0, 3000}, {"b", 120, 0, 3000}});
    info->GetLong("stand_hold/1/time")->Set(-5);  // damaged
    loaded->loaded = info;
    PageStands({"a", "b", "c"});
    // The page's own move of b replaces the hold b had: it was given on an earlier page.
    IKCDBNode* line = player->page->CreateNode("effect/line/0");
    line->GetString("command")->Set("st_move");
    line->GetString("param/char")->Set("b");
    line->GetString("param/pos")->Set("120,0|0,0");
    line->GetString("param/time")->Set("600");
    director->PlayPage();  // a page without text ends once nothing fades

    EXPECT_EQ(Place("a"), "-100,0");
    ASSERT_NE(mng->FindMove("a"), nullptr);
    EXPECT_TRUE(mng->FindMove("a")->hold);
    EXPECT_EQ(mng->FindMove("gone"), nullptr);
    EXPECT_TRUE(mng->FindMove("b") == nullptr || !mng->FindMove("b")->hold) << "the page's move replaced the hold";
    const std::string log = Log();
    EXPECT_NE(log.find("save loaded: the hold 1 is left out: its time -5 ms is not 0 to 3600000"), std::string::npos) << log;
    EXPECT_EQ(log.find("\"gone\""), std::string::npos) << "the damaged entry was the one of \"gone\"";

    // Handed over once: the next page finds nothing to put back.
    KestPutSaveHolds(info.get(), {{"c", 77, 0, 3000}});
    director->PlayPage();
    EXPECT_TRUE(mng->FindMove("c") == nullptr || !mng->FindMove("c")->hold);
}

// A kept character the loaded page does not stand is left out with a line: her hold would keep
// a later page from laying her out.
TEST_F(StandHoldsSave, AHoldOfACharacterTheLoadedPageDoesNotStandIsLeftOut) {
    ref_ptr<IKCDBNode> info = KestCreateCDBNode();
    KestPutSaveHolds(info.get(), {{"a", -100, 0, 3000}, {"gone", 50, 0, 3000}});
    loaded->loaded = info;
    PageStands({"a"});
    director->PlayPage();
    EXPECT_EQ(mng->FindMove("gone"), nullptr);
    EXPECT_NE(mng->FindMove("a"), nullptr);
    EXPECT_NE(Log().find("save loaded: the hold of \"gone\" is left out: the loaded page does not stand that character"),
              std::string::npos)
        << Log();
}

}  // namespace
