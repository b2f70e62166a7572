// A painting sprite in the root job's real frame pass: the dirty rectangles it causes when it
// moves, changes its alpha or only its z, when it leaves the tree and when it comes back.
// A full-screen witness below it is asked to draw exactly the dirty rectangles of each frame.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sprite_fixture.h"

namespace sprite_test {
namespace {

using Strings = std::vector<std::string>;

class FramePassTest : public SpriteFrameTest {
protected:
    void SetUp() override {
        SpriteFrameTest::SetUp();
        if (HasFatalFailure()) return;
        witness = Add(new Painter("witness"), 0);
        witness->SetSize(800, 600);
        // On the dirty set's grid (16 x 32 cells), so that each area is one rectangle.
        box = Add(new Painter("box"), 1);
        box->SetPosition(96, 64, 0);
        box->SetSize(48, 32);
        Frame();
        log.clear();
    }

    // The rectangles the witness drew in the next frame.
    Strings NextFrame() {
        log.clear();
        Frame();
        Strings out;
        for (const std::string& line : Logged("draw:witness:")) out.push_back(line.substr(13));
        return out;
    }

    ref_ptr<Painter> witness;
    ref_ptr<Painter> box;
};

TEST_F(FramePassTest, DirtyRectanglesFollowWhatShows) {
    struct Case {
        const char* name;
        std::function<void(Painter&)> change;
        Strings dirty;
    };
    const Case cases[] = {
        {"unchanged", [](Painter&) {}, {}},
        {"moved: old and new area", [](Painter& s) { s.SetPosition(160, 64, 0); }, {"96,64,144,96", "160,64,208,96"}},
        {"alpha only: its area", [](Painter& s) { s.SetAlpha(128); }, {"96,64,144,96"}},
        {"z only: nothing", [](Painter& s) { s.SetPosition(96, 64, 9); }, {}},
        {"invalidated: its area", [](Painter& s) { s.Invalidate(); }, {"96,64,144,96"}},
        {"hidden: its old area", [](Painter& s) { s.SetVisible(false); }, {"96,64,144,96"}},
    };
    for (const Case& c : cases) {
        box->SetPosition(96, 64, 0);
        box->SetAlpha(255);
        box->SetVisible(true);
        Frame();
        c.change(*box);
        EXPECT_EQ(NextFrame(), c.dirty) << c.name;
        // The box itself is drawn only where the frame is dirty.
        EXPECT_EQ(Logged("draw:box:").size(), c.name == std::string("hidden: its old area") ? 0u : c.dirty.size())
            << c.name;
    }
}

TEST_F(FramePassTest, RemovalRepaintsTheLastAreaAndReaddingStartsClean) {
    box->SetPosition(160, 64, 0);
    EXPECT_EQ(NextFrame(), (Strings{"96,64,144,96", "160,64,208,96"}));

    box->RemoveFromParent();
    EXPECT_EQ(NextFrame(), (Strings{"160,64,208,96"}));
    EXPECT_FALSE(box->HasParent());
    EXPECT_EQ(box->GetWorldState()->target, nullptr);
    EXPECT_EQ(box->GetPrevWorldState()->target, nullptr);

    // Added again elsewhere: only the new area, nothing of the state it had before.
    box->SetPosition(320, 128, 0);
    root->AddChild(box.get(), 1);
    EXPECT_EQ(NextFrame(), (Strings{"320,128,368,160"}));
    EXPECT_EQ(NextFrame(), Strings{});
}

TEST_F(FramePassTest, ChildrenComposeUnderTheirParent) {
    // A painting child of a plain drawable layer (flags 1) moves with it.
    ref_ptr<KestSprite> layer = Add(new KestSprite(), 2);
    layer->SetPosition(0, 0, 0);
    ref_ptr<Painter> child = Add(new Painter("child"), 0, layer.get());
    child->SetPosition(16, 32, 0);
    child->SetSize(16, 32);
    Frame();
    layer->SetPosition(32, 64, 0);
    EXPECT_EQ(NextFrame(), (Strings{"16,32,32,64", "48,96,64,128"}));
    const float* p = child->GetWorldState()->position;
    EXPECT_EQ(p[0], 48);
    EXPECT_EQ(p[1], 96);
}

}  // namespace
}  // namespace sprite_test
