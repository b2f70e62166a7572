// The held characters a save keeps in its info tree: what the reader takes of the writer's
// entries and what it leaves out of damaged ones, the trip through a whole save, and the load
// that hands them to the director once (a save written before holds were kept hands none).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "save_fixture.h"
#include "scenario/sc_save_holds.h"

using namespace kest_scenario_test;

namespace {

std::string Names(const std::vector<KestSaveHold>& holds) {
    std::string out;
    for (const KestSaveHold& h : holds) {
        out += (out.empty() ? "" : " ") + h.name + "@" + std::to_string(h.x) + "," + std::to_string(h.y) + "/" +
               std::to_string(h.ms);
    }
    return out;
}

const std::vector<KestSaveHold> kTwo = {{"akari", -100, 0, 3600000}, {"minato", 100, -20, 5}};

// Each case damages the writer's two entries in one way: the reader keeps what is sound and
// names each entry it leaves out.
using SaveHolds = PlainSaveTest;

TEST_F(SaveHolds, TheReaderKeepsTheWritersEntriesAndLeavesOutDamagedOnes) {
    const struct Case {
        const char* what;
        void (*damage)(IKCDBNode* holds);
        const char* kept;
        const char* dropped;  // the first line left out, "" for none
    } cases[] = {
        {"as written", [](IKCDBNode*) {}, "akari@-100,0/3600000 minato@100,-20/5", ""},
        {"no name", [](IKCDBNode* h) { h->FindNode("0")->DeleteData("name"); }, "minato@100,-20/5",
         "the hold 0 is left out: it names no character"},
        {"an empty name", [](IKCDBNode* h) { h->GetString("1/name")->Set(""); }, "akari@-100,0/3600000",
         "the hold 1 is left out: it names no character"},
        {"a name held twice", [](IKCDBNode* h) { h->GetString("1/name")->Set("akari"); }, "akari@-100,0/3600000",
         "the hold 1 is left out: its character \"akari\" is held already"},
        {"a place of one number", [](IKCDBNode* h) { h->GetLong("0/pos")->Set(3); }, "minato@100,-20/5",
         "the hold 0 is left out: its place is not two numbers"},
        {"a place of three numbers", [](IKCDBNode* h) { h->GetLongArray("0/pos")->SetAt(7, 2); }, "minato@100,-20/5",
         "the hold 0 is left out: its place is not two numbers"},
        {"a time that is text", [](IKCDBNode* h) { h->GetString("1/time")->Set("600"); }, "akari@-100,0/3600000",
         "the hold 1 is left out: its time is no number"},
        {"a time below 0", [](IKCDBNode* h) { h->GetLong("1/time")->Set(-1); }, "akari@-100,0/3600000",
         "the hold 1 is left out: its time -1 ms is not 0 to 3600000"},
        {"a time past the hour", [](IKCDBNode* h) { h->GetLong("0/time")->Set(3600001); }, "minato@100,-20/5",
         "the hold 0 is left out: its time 3600001 ms is not 0 to 3600000"},
        {"twelve entries",
         [](IKCDBNode* h) {
             for (int32_t k = 2; k < 12; ++k) {
                 IKCDBNode* e = h->CreateNode(std::to_string(k).c_str());
                 e->GetString("name")->Set(("c" + std::to_string(k)).c_str());
                 e->GetLongArray("pos")->SetAt(k, 1);
                 e->GetLong("time")->Set(1);
             }
         },
         "akari@-100,0/3600000 minato@100,-20/5 c2@0,2/1 c3@0,3/1 c4@0,4/1 c5@0,5/1 c6@0,6/1 c7@0,7/1 c8@0,8/1 c9@0,9/1",
         "the holds past the 10th are left out: a page stands at most 10 characters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ref_ptr<IKCDBNode> info = KestCreateCDBNode();
        KestPutSaveHolds(info.get(), kTwo);
        c.damage(info->FindNode(KEST_SAVE_HOLDS_NODE));
        std::vector<KestSaveHold> holds;
        std::vector<std::string> dropped;
        EXPECT_TRUE(KestReadSaveHolds(info.get(), holds, &dropped));
        EXPECT_EQ(Names(holds), c.kept);
        EXPECT_EQ(dropped.empty() ? "" : dropped.front(), c.dropped);
        EXPECT_LE(dropped.size(), 1u);
    }
}

// The holds travel in the info block of a whole save; a save with none still says it keeps
// them, one written without them (as before) says it does not.
TEST_F(SaveHolds, HoldsTravelInTheInfoBlock) {
    const struct Case {
        const char* what;
        bool put;
        std::vector<KestSaveHold> holds;
    } cases[] = {{"two holds", true, kTwo}, {"none held", true, {}}, {"written before holds were kept", false, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ref_ptr<IKCDBNode> body = KestCreateCDBNode();
        body->GetString("page/text/text")->Set("p");
        ref_ptr<IKCDBNode> info = KestCreateCDBNode();
        info->GetLong("chaptor")->Set(1);
        if (c.put) KestPutSaveHolds(info.get(), c.holds);
        KestSaveContent content;
        content.appName = "kest-test";
        content.body = body.get();
        content.info = info.get();
        ref_ptr<KestMemStream> out(new KestMemStream());
        ref_ptr<IKSecureMng> ciphers = KestCreateSaveCiphers();
        ASSERT_EQ(KestWriteSave(out.get(), content, ciphers.get()), S_OK);

        const std::string save = Contents(out.get());
        ref_ptr<KestMemStream> in = StreamOf(save);
        uint8_t header[KEST_SC_SAVE_HEADER_SIZE];
        ref_ptr<IKCDBNode> read;
        ASSERT_EQ(KestCheckSaveHeader(in.get(), header, "kest-test"), S_OK);
        ASSERT_EQ(KestReadSaveInfoBlock(in.get(), header, false, read), S_OK);
        std::vector<KestSaveHold> holds;
        EXPECT_EQ(KestReadSaveHolds(read.get(), holds, nullptr), c.put);
        EXPECT_EQ(Names(holds), Names(c.holds));
    }
}

// A director that keeps holds in its save information, as the engine's director does.
class HoldingDirector : public HookDirector {
public:
    HRESULT FillSaveInfo(IKCDBNode* info) override {
        if (put) KestPutSaveHolds(info, kTwo);
        return HookDirector::FillSaveInfo(info);
    }
    bool put = true;
};

class SaveHoldsRun : public SaveTest {
protected:
    SaveHoldsRun() {
        holding = new HoldingDirector();
        director = holding;
    }
    // The save made at the "$save" row.
    std::string SaveAtTheRow() {
        if (!appended) {
            EXPECT_EQ(Append("%line%,%seq%,%text%\n1,@start,\n2,,one\n3,$save,\n4,,two\n", "main"), S_OK);
            appended = true;
        }
        std::string save;
        director->onCommand = [&](const std::string& word) {
            if (word == "$save") {
                player->UpdateSavePoint();
                save = MakeSave();
            }
            return 0;
        };
        RunFrom("start");
        director->onCommand = nullptr;
        return save;
    }
    // What the player hands the director after a load, as the names of the holds it keeps
    // ("none" when it hands nothing, "not kept" for a save written before holds were kept).
    std::string Taken() {
        IKCDBNode* raw = nullptr;
        const HRESULT result = player->TakeLoadedSaveInfo(&raw);
        if (raw == nullptr) return result == S_FALSE ? "none" : "a fault";
        ref_ptr<IKCDBNode> info;
        info.attach(raw);
        std::vector<KestSaveHold> holds;
        return KestReadSaveHolds(info.get(), holds, nullptr) ? Names(holds) : "not kept";
    }
    ref_ptr<HoldingDirector> holding;
    bool appended = false;
};

TEST_F(SaveHoldsRun, ALoadHandsTheSavedHoldsToTheDirectorOnce) {
    const std::string save = SaveAtTheRow();
    ASSERT_FALSE(save.empty());
    EXPECT_EQ(Taken(), "none") << "a play no save restored";
    ASSERT_EQ(player->LoadFromStream(StreamOf(save).get()), S_OK);
    EXPECT_EQ(Taken(), Names(kTwo));
    EXPECT_EQ(Taken(), "none") << "handed out once";

    // A restart (a new game, the title) forgets what a load kept.
    ASSERT_EQ(player->LoadFromStream(StreamOf(save).get()), S_OK);
    player->Restart("start");
    EXPECT_EQ(Taken(), "none");

    // A load that fails hands nothing, and one of a save written before holds were kept hands
    // a tree without them.
    std::string damaged = save;
    damaged[damaged.size() - 3] ^= 1;
    EXPECT_EQ(player->LoadFromStream(StreamOf(damaged).get()), E_FAIL);
    EXPECT_EQ(Taken(), "none");
    holding->put = false;
    const std::string old = SaveAtTheRow();
    ASSERT_EQ(player->LoadFromStream(StreamOf(old).get()), S_OK);
    EXPECT_EQ(Taken(), "not kept");
}

}  // namespace
