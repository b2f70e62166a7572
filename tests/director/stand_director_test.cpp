// The director's side of the stands with the real stand manager and standing-picture files:
// layer names, the defocused background cache, the stand-sprite creator and the stand planes
// of a page.
#include <gtest/gtest.h>

#include <filesystem>

#include "director/sc_scene_layer.h"
#include "director/stx_sprite.h"
#include "sprite/sprite_bg.h"
#include "tests/director/stx_fixture.h"

namespace {

using namespace stx_test;
using director_test::calls;

// Records the creators and makes real stand sprites.
class StandDirector : public director_test::TestDirector {
public:
    // Notes the call in the shared list before handing on to the real creator, so the page test
    // can tell which stands were made again, in what order and at which zoom, while the sprites
    // still come from the files.
    ref_ptr<KestSprite> CreateStandSprite(const char* c, const char* cloth, int32_t face, int32_t zoom,
                                          uint32_t tint) override {
        calls.push_back(std::string("stand ") + c + " zoom " + std::to_string(zoom));
        return KestScDirector::CreateStandSprite(c, cloth, face, zoom, tint);
    }
};

class StandDirectorTest : public StxTest {
protected:
    // The director is replaced before StartWithWindow, because the stand manager is taken from the
    // started director and has to belong to the recording one. The tables and files that follow
    // are what every test here reads.
    void SetUp() override {
        StxTest::SetUp();
        if (HasFatalFailure()) return;
        director = ref_ptr<director_test::TestDirector>(new StandDirector());
        StartWithWindow();
        mng = director->GetStandMng();
        ASSERT_NE(mng, nullptr);
        IKCDBNode* table = player->table.get();
        table->GetString("stand/a/stx")->Set("stand/a.stx");
        table->GetString("stand/a/default_cloth")->Set("casual");
        // Maps the page's face number to the file's: face 7 in cloth "casual" is the file's face
        // 2, the one with three face layers.
        table->GetLong("stand/a/face_map/casual/7")->Set(2);
        // Character "b" shares the picture file of "a" but has no "default_cloth" and only a face
        // map for cloth "default", which gives the tests the fallback case.
        table->GetString("stand/b/stx")->Set("stand/a.stx");
        table->GetLong("stand/b/face_map/default/7")->Set(1);
        // No file is written under this name, so opening it fails.
        table->GetString("stand/gone/stx")->Set("stand/none.stx");
        table->GetString("bg/3/filename")->Set("bg/room.png");
        WriteFile("pic/stand/a.stx", Character().Bytes());
        StxBuilder big = Character();
        // The enlarged file differs only in its canvas, 80 wide where the plain one is 40, so the
        // width of a finished sprite shows which of the two was opened.
        big.SetRect("StxInfo/rect", {0, 0, 80, 120});
        WriteFile("pic/stand/l_a.stx", big.Bytes());
        WriteFile("pic/bg/room.png", Png(Picture(80, 60, 11)));
    }
    // A stand plane of a page.
    static IKCDBNode* Stand(IKCDBNode* page, int32_t slot, const char* name, int32_t face = 7) {
        IKCDBNode* n = page->CreateNode(("plane/stand/" + std::to_string(slot)).c_str());
        n->GetString("name")->Set(name);
        n->GetString("cloth")->Set("casual");
        n->GetLong("face")->Set(face);
        return n;
    }

    KestStandMng* mng = nullptr;
};

TEST_F(StandDirectorTest, LayerNamesReachTheStands) {
    // A null sprite is enough here: setting the stand creates its layer even with nothing to show.
    mng->SetStand(nullptr, 3, 0, Stand(player->page.get(), 3, "a"));
    EXPECT_EQ(director->GetLayer("st3"), mng->GetStandLayer(3));
    EXPECT_NE(director->GetLayer("st3"), nullptr);
    EXPECT_EQ(director->GetLayer("st4"), nullptr);
    EXPECT_EQ(director->GetLayer("stage"), nullptr);  // "age" reads as 0: no stand in slot 0
    mng->SetStand(nullptr, 0, 0, Stand(player->page.get(), 0, "b"));
    // The same name as above now finds a layer, since slot 0 is occupied: what follows "st" is
    // read as a number.
    EXPECT_EQ(director->GetLayer("stage"), mng->GetStandLayer(0));
    EXPECT_NE(director->GetLayer("bg"), nullptr);
    // The stand layers live under the root sprite, beside the manager.
    Frame(16);
    EXPECT_EQ(mng->GetStandLayer(3)->GetParent(), mng->GetParent());
}

TEST_F(StandDirectorTest, DefocusedBackgroundsComeFromTheCacheByNumberAndLevel) {
    // GetBg hands out a reference, which is given back at once. The returned pointer is therefore
    // good only while the sprite or the cache still holds the picture.
    auto shown = [](const ref_ptr<KestSprite>& s) {
        IKBg* picture = nullptr;
        RECT rect;
        static_cast<KestSpriteBg*>(s.get())->GetBg(&picture, &rect);
        if (picture != nullptr) picture->Release();
        return picture;
    };
    auto cached = [&](const char* key) {
        IKBg* picture = nullptr;
        if (FAILED(pictures->FindCached(key, &picture))) return static_cast<IKBg*>(nullptr);
        picture->Release();
        return picture;
    };
    // The qualified name bypasses virtual dispatch, so the real creator runs and not an override
    // in the test director.
    ref_ptr<KestSprite> first = director->KestScDirector::CreateBgSprite(3, 2);
    IKBg* made = shown(first);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(cached("boke_bg:3:2"), made);
    EXPECT_EQ(made->GetSize()->cx, 80);
    ref_ptr<KestSprite> again = director->KestScDirector::CreateBgSprite(3, 2);
    EXPECT_EQ(shown(again), made);
    ref_ptr<KestSprite> other = director->KestScDirector::CreateBgSprite(3, 5);
    IKBg* five = shown(other);
    ASSERT_NE(five, nullptr);
    EXPECT_NE(five, made);
    EXPECT_EQ(cached("boke_bg:3:5"), five);
    // The level is part of the cache key, so 2 and 5 are separate pictures, yet their pixels are
    // equal. Only level 0 differs: it shows the file's own picture, cached under its file name.
    EXPECT_EQ(PixelsOf(five), PixelsOf(made));
    ref_ptr<KestSprite> sharp = director->KestScDirector::CreateBgSprite(3, 0);
    EXPECT_EQ(shown(sharp), cached("pic/bg/room.png"));
    EXPECT_NE(PixelsOf(shown(sharp)), PixelsOf(made));
}

TEST_F(StandDirectorTest, StandSpritesFromTheTables) {
    struct Case {
        const char* what;
        const char* character;
        const char* cloth;
        int32_t zoom;
        bool dropZoomedFile;
        const char* file;  // null: an empty sprite
        int32_t faces;     // face layers shown (face 2 has three, faces 0 and 1 none)
        int32_t canvasWidth;
        bool composed;
    };
    const Case cases[] = {
        {"plain", "a", "casual", 0, false, "pic/stand/a.stx", 3, 40, true},
        {"zoomed tries l_ first", "a", "casual", 1, false, "pic/stand/l_a.stx", 3, 80, true},
        {"zoomed without l_", "a", "casual", 1, true, "pic/stand/a.stx", 3, 40, true},
        {"default cloth from the table", "a", "default", 0, false, "pic/stand/a.stx", 3, 40, true},
        // No "default_cloth": the face map of cloth "default" (face 1, the file's cloth "default").
        {"default cloth kept", "b", "default", 0, false, "pic/stand/a.stx", 0, 40, true},
        {"no face map", "a", "formal", 0, false, "pic/stand/a.stx", 0, 40, false},
        {"unknown character", "zz", "casual", 0, false, nullptr, 0, 0, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The removal lasts for the rest of the table. Later rows all use zoom 0 and do not need
        // the file; a zoomed row that expects "l_a.stx" must stand before this one.
        if (k.dropZoomedFile) std::filesystem::remove(dir / "pic/stand/l_a.stx");
        ref_ptr<KestSprite> made = director->KestScDirector::CreateStandSprite(k.character, k.cloth, 7, k.zoom, 0);
        ASSERT_TRUE(made);
        auto* sprite = static_cast<KestStxSprite*>(made.get());
        if (k.file == nullptr) {
            EXPECT_EQ(sprite->GetFile(), nullptr);
            continue;
        }
        ASSERT_NE(sprite->GetFile(), nullptr);
        EXPECT_EQ(sprite->GetFile()->GetFileName(), k.file);
        EXPECT_EQ(sprite->GetSize()[0], k.canvasWidth);
        EXPECT_EQ(static_cast<int32_t>(sprite->GetData().faces.size()), k.faces);
        // The base separates two results that both show no face layers: face 1 of "b" is composed
        // and merely has none, while cloth "formal" has no face map and nothing is composed,
        // although the file is open and sets the canvas size.
        EXPECT_EQ(static_cast<bool>(sprite->GetData().base), k.composed);
    }
    // A file that does not open: null, the warning and one log line.
    EXPECT_FALSE(director->KestScDirector::CreateStandSprite("gone", "casual", 7, 0, 0));
    EXPECT_EQ(Boxes("STXファイルがオープンできません(pic/stand/none.stx)"), 1);
    EXPECT_NE(Log().find(kp::Lit("STXファイルがオープンできません(pic/stand/none.stx)")), std::string::npos);
}

TEST_F(StandDirectorTest, StandPlanesOfPages) {
    IKCDBNode* page = player->page.get();
    IKCDBNode* prev = player->prev.get();
    // Two stands come in.
    Stand(page, 0, "a");
    Stand(page, 1, "b");
    EXPECT_NE(director->UpdatePlanes(page, nullptr, 0) & 0x04, 0u);
    mng->LayoutStands();
    EXPECT_EQ(mng->GetStands().size(), 2u);
    // Copying the page into prev stands for turning the page: the next diff and update compare
    // against this state. Each later step ends the same way, so that only its own change counts.
    prev->CopyFrom(page);

    // Unchanged stands are not made again; the diff asks for no stand transition.
    calls.clear();
    EXPECT_EQ(director->DiffPlanes(page, prev) & 0x04, 0u);
    director->UpdatePlanes(page, prev, 0);
    EXPECT_TRUE(calls.empty());
    // A plane_info change makes that stand again; a face change shows in the diff (0x04).
    page->GetLong("plane/stand/1/plane_info/alpha")->Set(128);
    page->GetLong("plane/stand/0/face")->Set(3);
    EXPECT_NE(director->DiffPlanes(page, prev) & 0x04, 0u);
    director->UpdatePlanes(page, prev, 0);
    // The list was still empty after the unchanged update, so these two entries come from this
    // update alone, in slot order.
    EXPECT_EQ(calls, (std::vector<std::string>{"stand a zoom 0", "stand b zoom 0"}));
    prev->CopyFrom(page);

    // Zoom 0 -> 1: stands 1..9 leave, stand 0 is made again from its enlarged file.
    calls.clear();
    page->GetLong("plane/zoom/mode")->Set(1);
    director->UpdatePlanes(page, prev, 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"stand a zoom 1"}));
    EXPECT_EQ(mng->GetLeaving(), (std::vector<std::string>{"b"}));
    // No frame has run since the update, so the layer must already hold the enlarged sprite as its
    // current one.
    auto* layer = static_cast<KestScLayer*>(mng->GetStandLayer(0));
    ASSERT_NE(layer, nullptr);
    auto* shown = static_cast<KestStxSprite*>(layer->GetCurrentSprite());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetFile()->GetFileName(), "pic/stand/l_a.stx");
    prev->CopyFrom(page);

    // An event picture: every stand leaves and is hidden.
    page->GetLong("plane/cg/no")->Set(5);
    director->UpdatePlanes(page, prev, 0);
    // "b" is still listed from the zoom step and "a" follows it, hence this order and not that of
    // the slots.
    EXPECT_EQ(mng->GetLeaving(), (std::vector<std::string>{"b", "a"}));
    for (const auto& s : mng->GetStands()) EXPECT_FALSE(s.layer->IsVisible()) << s.name;
}

}  // namespace

namespace {

// The prefix goes after the last separator, or in front of the whole name if there is none. The
// split separator is written back as "/", so "pic\st\b.stx" keeps its first backslash and becomes
// "pic\st/l_b.stx".
TEST(StxZoomedName, SplitsAtTheLastSeparatorOutsideDoubleByteCharacters) {
    const std::pair<std::string, std::string> cases[] = {
        {"pic/stand/a.stx", "pic/stand/l_a.stx"},
        {"a.stx", "l_a.stx"},
        {"pic\\st\\b.stx", "pic\\st/l_b.stx"},
        {"pic/\x83\x5C.stx", "pic/l_\x83\x5C.stx"},  // the trail byte 0x5C is no separator
        {"\x83\x5C\x83\x5C", "l_\x83\x5C\x83\x5C"},
    };
    for (const auto& [name, zoomed] : cases) EXPECT_EQ(KestStxZoomedName(name), zoomed) << name;
}

}  // namespace
