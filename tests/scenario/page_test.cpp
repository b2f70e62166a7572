// The page node: what each cell of a page row writes, what the roll-over to the next page
// keeps and drops, define marks in cells, and the effect lines with their "sys" keys.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "run_fixture.h"

using namespace kest_scenario_test;

namespace {

// A value of a page as text: a long, "[a,b]" for a long array, a string in UTF-8, "<node>"
// for a node, "<none>" when nothing is there.
std::string Describe(IKCDBNode* page, const std::string& path) {
    IKCDBData* value = page->GetData(Sjis(path).c_str());
    if (value == nullptr) return page->FindNode(Sjis(path).c_str()) != nullptr ? "<node>" : "<none>";
    switch (value->GetType()) {
    case KEST_CDB_LONG:
        return std::to_string(static_cast<IKCDBDataLong*>(value)->Get());
    case KEST_CDB_STRING:
        return Utf8(static_cast<IKCDBDataString*>(value)->Get());
    case KEST_CDB_LONGARRAY: {
        std::string out = "[";
        for (int32_t v : LongsAt(page, Sjis(path))) out += (out.size() > 1 ? "," : "") + std::to_string(v);
        return out + "]";
    }
    default:
        return "<other>";
    }
}

const char* const kPages =
    "%line%,%seq%,%bg%,%cg%,%st0_name%,%st0_face%,%st0_pos%,%music%,%effect%,%voice%,%name%,%text%,%pageflag%,%comment%\n"
    "1,@p,,,,,,,,,,,,\n"
    "2,,3,\"7,b\",ken,\"1,2\",120,12,<a x=1> <b>,v01,<!hero>,hello,flag,c\n"
    "3,,,,ken,↓,\"120,40,128\",\",80\",,\"v02,80\",,,,\n"
    "4,,<! num >,,\"ken, dress  x\",3,,\"12,80,3000\",<d><e y='2 3'>,,,,,\n"
    "5,,,,ami,↓,,,,,,,,\n"
    "6,,,,,,,,,,,,,\n";

using PageNode = RunTest;

TEST_F(PageNode, CellsAndTheRollOver) {
    ASSERT_EQ(Append(kPages, "pages"), S_OK);
    player->GetTableNode()->GetString("define/hero")->Set(Sjis("ケン").c_str());
    player->GetTableNode()->GetString("define/num")->Set("5");
    std::vector<ref_ptr<IKCDBNode>> pages;
    director->onPage = [&] {
        ref_ptr<IKCDBNode> copy = KestCreateCDBNode();
        copy->CopyFrom(player->GetPageNode());
        pages.push_back(copy);
        if (pages.size() == 1) {
            // What the director or the game leaves on the page: kept or dropped at the roll-over.
            IKCDBDataLongArray* pos = player->GetPageNode()->GetLongArray("plane/bg/plane_info/pos");
            pos->SetAt(5, 0);
            pos->SetAt(5, 1);
            player->GetPageNode()->GetLong("info/x")->Set(1);
            player->GetPageNode()->GetLong("effect/continual/e/sys/exec_count")->Set(-1);
        }
    };
    RunFrom("p");
    ASSERT_EQ(pages.size(), 5u);

    struct Case {
        int page;  // 0 to 4: the rows of lines 2 to 6
        const char* path;
        const char* value;
    } cases[] = {
        {0, "plane/bg/no", "3"}, {0, "plane/bg/plane_info/pos", "[0,0]"}, {0, "plane/bg/plane_info/zoom", "[4096,4096]"},
        {0, "plane/bg/plane_info/alpha", "255"}, {0, "plane/cg/no", "7"}, {0, "plane/cg/view_postfix", "b"},
        {0, "plane/stand/0/name", "ken"}, {0, "plane/stand/0/face", "1"}, {0, "plane/stand/0/manpu", "2"},
        {0, "plane/stand/0/cloth", "default"}, {0, "plane/stand/0/plane_info/pos", "[120,0]"},
        {0, "plane/stand/0/plane_info/alpha", "255"}, {0, "music/no", "12"}, {0, "music/volume", "0"},
        {0, "music/from", "0"}, {0, "text/voice", "v01"}, {0, "page_setting/voice_setting/volume", "<none>"},
        {0, "text/name", "ケン"}, {0, "text/text", "hello"}, {0, "page_setting/page_skip/pageflag", "flag"},
        {0, "text/comment", "c"}, {0, "text/true_name", "<none>"},  // no %truename% column
        {0, "page_setting/music_fade/fadeout_time", "700"}, {0, "exec_ptr/label", "p"}, {0, "exec_ptr/lineno", "2"},
        {0, "effect/line/0/uid", "0"}, {0, "effect/line/0/command", "a"}, {0, "effect/line/0/param/x", "1"},
        {0, "effect/line/0/sys/label", "p"}, {0, "effect/line/0/sys/lifetime", "0"},
        {0, "effect/line/0/sys/stack_level", "1"}, {0, "effect/line/0/sys/exec_count", "1"},
        {0, "effect/line/1/uid", "1"}, {0, "effect/line/1/command", "b"}, {0, "effect/setting/uid_count", "2"},
        // An empty background cell keeps the plane; the event picture and text go.
        {1, "plane/bg/no", "3"}, {1, "plane/bg/plane_info/pos", "[5,5]"}, {1, "plane/cg", "<none>"},
        {1, "info", "<none>"}, {1, "plane/stand/0/face", "1"}, {1, "plane/stand/0/manpu", "2"},
        {1, "plane/stand/0/plane_info/pos", "[120,40]"}, {1, "plane/stand/0/plane_info/alpha", "128"},
        {1, "plane/last_stand/0/name", "ken"}, {1, "music/no", "12"}, {1, "music/volume", "80"},
        {1, "effect/line", "<none>"}, {1, "effect/setting/uid_count", "2"}, {1, "text/voice", "v02"},
        {1, "page_setting/voice_setting/volume", "80"}, {1, "text/name", ""}, {1, "text/text", ""},
        {1, "page_setting/page_skip/pageflag", ""}, {1, "text/comment", ""}, {1, "effect/continual/e", "<node>"},
        // A defined background resets the plane; a costume is given; all three music parts.
        {2, "plane/bg/no", "5"}, {2, "plane/bg/plane_info/pos", "[0,0]"}, {2, "plane/stand/0/face", "3"},
        {2, "plane/stand/0/manpu", "0"}, {2, "plane/stand/0/cloth", "dress"}, {2, "cloth_info/ken", "dress"},
        {2, "music/no", "12"}, {2, "music/volume", "80"}, {2, "music/from", "3000"}, {2, "text/voice", "<none>"},
        {2, "effect/line/0/uid", "2"}, {2, "effect/line/1/uid", "3"}, {2, "effect/line/1/param/y", "2 3"},
        {2, "effect/setting/uid_count", "4"},
        // "↓" under another character empties the slot; the costume stays with its character.
        {3, "plane/stand/0/name", ""}, {3, "plane/stand/0/face", "<none>"}, {3, "plane/stand/0/cloth", "default"},
        {3, "cloth_info/ken", "dress"}, {3, "music/from", "0"}, {3, "music/volume", "80"},
        {4, "plane/stand/0", "<node>"}, {4, "plane/stand/0/name", "<none>"}, {4, "plane/last_stand/0/name", ""},
        {4, "exec_ptr/lineno", "6"},
    };
    for (const Case& c : cases) EXPECT_EQ(Describe(pages[c.page].get(), c.path), c.value) << c.page << " " << c.path;
}

TEST_F(PageNode, NextPageKeepsAndDrops) {
    KestScPageSet set;
    set.current = KestCreateCDBNode();
    set.defaults = KestCreateCDBNode();
    set.defaults->GetLong("music_fade/fadeout_time")->Set(700);
    IKCDBNode* page = set.current.get();
    const char* const kept[] = {"plane/bg/no", "music/no", "cloth_info/ken", "effect/setting/uid_count",
                                "effect/continual/e/sys/lifetime", "exec_ptr/lineno", "plane/zoom/mode"};
    const char* const dropped[] = {"info/x",        "sequence/command", "effect/line/0/uid", "text/text",
                                   "plane/cg/no",   "plane/overlap/name", "plane/stand/0/face",
                                   "page_setting/window/hide"};
    for (const char* path : kept) page->GetLong(path)->Set(1);
    for (const char* path : dropped) page->GetLong(path)->Set(1);
    page->GetLong("plane/last_stand/3/face")->Set(9);  // replaced by the stands of this page
    EXPECT_EQ(set.NextPage(), S_OK);
    for (const char* path : kept) EXPECT_EQ(LongAt(page, path), 1) << path;
    for (const char* path : dropped) EXPECT_EQ(LongAt(page, path), -999) << path;
    EXPECT_EQ(LongAt(page, "plane/last_stand/0/face"), 1);
    EXPECT_EQ(page->FindNode("plane/last_stand/3"), nullptr);
    EXPECT_EQ(page->FindNode("plane/stand"), nullptr);
    EXPECT_EQ(LongAt(page, "page_setting/music_fade/fadeout_time"), 700);
    EXPECT_EQ(LongAt(set.previous.get(), "text/text"), 1);  // the previous page is the page as it was

    // A page without stands leaves an empty "plane/last_stand".
    EXPECT_EQ(set.NextPage(), S_OK);
    ASSERT_NE(page->FindNode("plane/last_stand"), nullptr);
    EXPECT_TRUE(ChildNames(page->FindNode("plane/last_stand")).empty());
    EXPECT_EQ(LongAt(set.previous.get(), "plane/last_stand/0/face"), 1);
}

}  // namespace
