// The stand manager with its moves, driven frame by frame without a parent job (the layers
// stay the manager's own): modes, page counts, the slot order, the layout's paths, plane info,
// the move step (fades, path curves, finishing, waiting on the scene transition) and the
// hooks.
#include <gtest/gtest.h>

#include <map>

#include "director/mv_curve.h"
#include "director/sc_scene_layer.h"
#include "director/stand_mng.h"
#include "render/scene_fader.h"
#include "tests/core/app_fakes.h"
#include "tests/director/director_fixture.h"

namespace {

using namespace director_test;

class Fader : public KestUnknown<IKSceneFader> {
public:
    HRESULT Start() override { return S_OK; }
    HRESULT SetFader(IKFaderPlugin*, int32_t) override { return S_OK; }
    HRESULT End() override { return S_OK; }
    bool IsStarted() override { return running; }
    bool IsRunning() override { return running; }
    bool running = false;
};

class FaderDisplay : public app_test::FakeDisplay {
public:
    IKSceneFader* GetSceneFader() override { return fader; }
    IKSceneFader* fader = nullptr;
};

// Records the hooks.
class Manager : public KestStandMng {
public:
    void OnStandMoved(const char* name) override { calls.push_back(std::string("moved ") + name); }
    void OnMoveEnd(const char* name, bool early) override {
        calls.push_back(std::string("end ") + name + (early ? " early" : ""));
    }
};

class StandMngTest : public DirectorTest {
protected:
    void SetUp() override {
        DirectorTest::SetUp();
        if (HasFatalFailure()) return;
        display = ref_ptr<FaderDisplay>(new FaderDisplay());
        fader = ref_ptr<Fader>(new Fader());
        display->fader = fader.get();
        KestRegisterInstance(IID_KestDisplayInstance, display.get());
        mng = ref_ptr<Manager>(new Manager());
        mng->Reset();
        page = KestCreateCDBNode();
    }
    void TearDown() override {
        mng = nullptr;
        KestRegisterInstance(IID_KestDisplayInstance, nullptr);
        DirectorTest::TearDown();
    }
    // A stand node "plane/stand/<slot>" of the page.
    IKCDBNode* Node(const char* name, int32_t slot = 0, IKCDBNode* on = nullptr) {
        IKCDBNode* n = (on != nullptr ? on : page.get())->CreateNode(("plane/stand/" + std::to_string(slot)).c_str());
        n->GetString("name")->Set(name);
        return n;
    }
    void Set(const char* name, int32_t slot, int32_t fadeMs = 0) {
        mng->SetStand(TestDirector::Made(100, 300).get(), slot, fadeMs, Node(name, slot));
    }
    // One manager step after one frame of ms.
    void Step(int32_t ms) {
        Frame(ms);
        mng->OnFrame();
    }
    std::string Path(const char* name) {
        KestStandMng::Move* move = mng->FindMove(name);
        if (move == nullptr) return "(none)";
        IKCDBNode* path = move->path.get();
        const int32_t num = path->GetLong("move/num")->Get();
        std::string out;
        for (int32_t k = 0; k < num; ++k) {
            IKCDBDataLongArray* pos = path->GetLongArray(("move/" + std::to_string(k) + "/pos").c_str());
            out += (k ? "|" : "") + std::to_string(pos->GetAt(0)) + "," + std::to_string(pos->GetAt(1));
        }
        return out + " " + std::to_string(path->GetLong("move/0/time")->Get()) + " fade " +
               std::to_string(move->fade);
    }
    IKScLayer* Layer(const char* name) {
        KestStandMng::Stand* s = mng->FindStand(name);
        return s != nullptr ? s->layer.get() : nullptr;
    }
    std::string Where(const char* name) {
        IKScLayer* l = Layer(name);
        if (l == nullptr) return "(gone)";
        return std::to_string(static_cast<int32_t>(l->GetPosition()[0])) + "," +
               std::to_string(static_cast<int32_t>(l->GetPosition()[1])) + " a" + std::to_string(l->GetAlpha()) +
               (l->IsVisible() ? "" : " hidden");
    }
    // Runs steps until the stand's move is gone (at most 200 frames of 16 ms).
    void RunOut() {
        for (int i = 0; i < 200 && mng->HasMoves(); ++i) Step(16);
    }

    ref_ptr<FaderDisplay> display;
    ref_ptr<Fader> fader;
    ref_ptr<Manager> mng;
    ref_ptr<IKCDBNode> page;
};

TEST_F(StandMngTest, MoveModesAndStandCounts) {
    EXPECT_NE(mng->SetMoveMode("Scene"), S_OK);
    EXPECT_EQ(mng->GetMoveMode(), 0);
    EXPECT_EQ(mng->SetMoveMode("history"), S_OK);
    EXPECT_EQ(mng->GetMoveMode(), 2);
    mng->ResetMoveMode();
    EXPECT_EQ(mng->GetMoveMode(), 0);

    ref_ptr<IKCDBNode> withStand = KestCreateCDBNode();
    Node("A", 4, withStand.get());
    ref_ptr<IKCDBNode> unnamed = KestCreateCDBNode();
    Node("", 0, unnamed.get());
    Node("", 7, unnamed.get());
    struct Case {
        IKCDBNode* a;
        IKCDBNode* b;
        int32_t mode;
    };
    for (const Case& k : {Case{withStand.get(), unnamed.get(), 1}, Case{nullptr, withStand.get(), 1},
                          Case{withStand.get(), withStand.get(), 0}, Case{unnamed.get(), nullptr, 0}}) {
        mng->ResetMoveMode();
        mng->CheckStandCounts(k.a, k.b);
        EXPECT_EQ(mng->GetMoveMode(), k.mode);
    }
}

TEST_F(StandMngTest, SlotsOrderTheStandsAndPlaneInfoIsRead) {
    mng->SetStand(TestDirector::Made(10, 10).get(), 0, 0, Node("", 0));  // an empty name: nothing
    EXPECT_TRUE(mng->GetStands().empty());
    Set("A", 3);
    Set("B", 1);
    ASSERT_EQ(mng->GetStands().size(), 2u);
    EXPECT_EQ(mng->GetStands()[0].name, "B");
    EXPECT_EQ(mng->GetStandLayer(3), Layer("A"));
    EXPECT_EQ(mng->GetStandLayer(5), nullptr);
    Set("A", 0);
    EXPECT_EQ(mng->GetStands()[0].name, "A");
    EXPECT_EQ(mng->FindStandSlot("A"), 0);
    EXPECT_EQ(mng->FindStandSlot("Z"), -1);
    EXPECT_EQ(mng->GetEntering(), (std::vector<std::string>{"A", "B"}));

    // Alpha 511 keeps its low byte; a Long "pos" counts as missing.
    ref_ptr<IKCDBNode> info = KestCreateCDBNode();
    info->GetLong("alpha")->Set(511);
    info->GetLong("pos")->Set(40);
    KestPlaneInfo read;
    read.x = 9;
    KestStandMng::ReadPlaneInfo(info.get(), &read);
    EXPECT_EQ(read.alpha, 255);
    EXPECT_EQ(read.x, 0);
    EXPECT_EQ(read.y, 0);
    EXPECT_EQ(read.zoomX, 4096);
}

TEST_F(StandMngTest, LayoutPaths) {
    using Stage = std::vector<std::pair<const char*, int32_t>>;  // names and slots
    struct Case {
        const char* what;
        Stage before;  // on the stage, laid out and settled
        Stage page;    // the new page
        std::map<std::string, std::string> paths;
    };
    const Case cases[] = {
        {"a lone stand enters", {}, {{"A", 0}}, {{"A", "0,0|0,0 700 fade 1"}}},
        {"one enters between two",
         {{"A", 0}, {"C", 2}},
         {{"A", 0}, {"B", 1}, {"C", 2}},
         {{"A", "-200,0|-200,0 700 fade 0"}, {"B", "500,0|0,0 700 fade 1"}, {"C", "200,0|200,0 700 fade 0"}}},
        {"four stands",
         {},
         {{"A", 0}, {"B", 1}, {"C", 2}, {"D", 3}},
         {{"A", "-500,0|-200,0 700 fade 1"},
          {"B", "-500,0|-67,0 700 fade 1"},
          {"C", "500,0|66,0 700 fade 1"},
          {"D", "500,0|199,0 700 fade 1"}}},
        {"the last one leaves", {{"A", 0}}, {}, {{"A", "0,0|0,0 700 fade 2"}}},
        {"one of two leaves",
         {{"A", 0}, {"B", 1}},
         {{"B", 1}},
         {{"A", "-200,0|-500,0 700 fade 2"}, {"B", "200,0|0,0 700 fade 0"}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        mng->Reset();
        page = KestCreateCDBNode();
        for (auto [name, slot] : k.before) Set(name, slot);
        mng->LayoutStands();
        mng->FinishMoves(3);
        RunOut();
        mng->ClearMarks();
        for (auto [name, slot] : k.page) {
            Set(name, slot);
            mng->MarkStand(name);
        }
        mng->CollectLeaving();
        mng->LayoutStands();
        EXPECT_TRUE(mng->GetEntering().empty());
        for (const auto& [name, path] : k.paths) EXPECT_EQ(Path(name.c_str()), path) << name;
    }
}

TEST_F(StandMngTest, SceneAndHistoryModesPlaceAtOnce) {
    for (int32_t mode : {1, 2}) {
        SCOPED_TRACE(mode);
        mng->Reset();
        mng->SetMoveMode(mode == 1 ? "scene" : "history");
        Set("A", 0);
        Set("B", 1);
        EXPECT_EQ(Layer("A")->IsVisible(), mode == 1);
        fader->running = true;
        mng->LayoutStands();
        EXPECT_EQ(Path("A"), std::string("-200,0 ") + (mode == 2 ? "300" : "700") + " fade 1");
        EXPECT_EQ(Where("B"), "200,0 a255" + std::string(mode == 1 ? "" : " hidden"));
        Step(16);
        if (mode == 2) {
            // History moves neither wait nor run: at the target in the first step.
            EXPECT_EQ(Where("A"), "-200,0 a255");
            EXPECT_FALSE(mng->HasMoves());
        } else {
            EXPECT_TRUE(mng->HasMoves());  // waits for the transition
            fader->running = false;
            Step(16);
            Step(16);
            EXPECT_FALSE(mng->HasMoves());
        }
        fader->running = false;
    }
    // A history move over two points with a fade in lands at its end, also during a transition.
    mng->Reset();
    mng->SetMoveMode("history");
    Set("A", 0);
    fader->running = true;
    mng->AddMove("A", "-500,0|0,0", "700", 1, 1);
    Step(16);
    EXPECT_EQ(Where("A"), "0,0 a255");
    EXPECT_FALSE(mng->HasMoves());
}

TEST_F(StandMngTest, FadeInAlongAPath) {
    Set("A", 0);
    fader->running = true;
    mng->AddMove("A", "-500,0|0,0", "700", 1, 1);
    Step(16);
    Step(500);
    EXPECT_EQ(Where("A"), "0,0 a255 hidden");  // waiting: untouched
    fader->running = false;
    Step(16);  // starts
    Step(350);
    EXPECT_EQ(Layer("A")->GetAlpha(), 127);
    EXPECT_LT(Layer("A")->GetPosition()[0], 0.0f);
    EXPECT_GT(Layer("A")->GetPosition()[0], -500.0f);
    Step(350);
    EXPECT_EQ(Where("A"), "0,0 a255");
    EXPECT_FALSE(mng->HasMoves());
    EXPECT_EQ(calls, (std::vector<std::string>{"end A"}));
}

TEST_F(StandMngTest, PathShapes) {
    struct Case {
        const char* path;
        const char* time;
        std::vector<std::pair<int32_t, const char*>> steps;  // ms of a frame, where A stands after it
    };
    // The first step starts the move (the stand, new and hidden, is not touched yet).
    const char* waiting = "0,0 a255 hidden";
    const Case cases[] = {
        // Two segments of 500 ms; halfway the spline stands at 100 * 4/6.
        {"0,0|100,0|0,0", "500", {{16, waiting}, {500, "66,0 a255"}, {500, "0,0 a255"}}},
        {"0,0", "700", {{16, waiting}, {16, "0,0 a255"}}},
        {"30,40", "0", {{16, waiting}, {16, "30,40 a255"}}},
        // An empty piece counts as a point at (0, 0): normalised 0.5, 0, 1 give 0.25 halfway.
        {"50,0||100,0", "100", {{16, waiting}, {100, "25,0 a255"}, {100, "100,0 a255"}}},
        // A time of 0 ends each segment at once.
        {"0,0|10,0|20,0", "0", {{16, waiting}, {16, "20,0 a255"}, {16, "20,0 a255"}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.path);
        mng->Reset();
        Set("A", 0);
        Layer("A")->SetPosition(0, 0, 0);
        mng->AddMove("A", k.path, k.time, 1, 0);
        if (std::string(k.path) == "50,0||100,0") {
            EXPECT_EQ(mng->FindMove("A")->path->GetLong("move/num")->Get(), 3);
        }
        for (auto [ms, where] : k.steps) {
            Step(ms);
            EXPECT_EQ(Where("A"), where) << ms;
        }
        EXPECT_FALSE(mng->HasMoves());
    }
}

TEST_F(StandMngTest, FinishMovesByPhase) {
    Set("A", 0);
    Set("B", 1);
    mng->AddMove("A", "-500,0|0,0", "700", 1, 1);
    mng->AddMove("B", "0,0|300,0", "700", 2, 0);
    Step(16);
    Step(100);
    mng->FinishMoves(1);
    EXPECT_EQ(Where("A"), "0,0 a255");
    Step(16);
    EXPECT_EQ(mng->FindMove("A"), nullptr);
    EXPECT_NE(mng->FindMove("B"), nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"end A early"}));
    // Phase 3 ends everything, waiting moves included.
    fader->running = true;
    mng->AddMove("A", "0,0|-100,0", "700", 3, 0);
    mng->FinishMoves(3);
    Step(16);
    EXPECT_FALSE(mng->HasMoves());
    EXPECT_EQ(Where("A"), "-100,0 a255");
    EXPECT_EQ(Where("B"), "300,0 a255");
}

TEST_F(StandMngTest, LeavingStandsGoWhenTheirMoveEnds) {
    Set("A", 0);
    Set("B", 1);
    mng->LayoutStands();
    mng->FinishMoves(3);
    RunOut();
    mng->ClearMarks();
    mng->MarkStand("B");
    mng->CollectLeaving();
    mng->CollectLeaving();
    EXPECT_EQ(mng->GetLeaving(), (std::vector<std::string>{"A"}));
    mng->LayoutStands();
    // B's move ends while A still leaves; B stays.
    mng->AddMove("B", "0,0", "0", 1, 0);
    ref_ptr<IKScLayer> leaving(Layer("A"));
    Step(16);
    Step(16);
    EXPECT_EQ(mng->FindMove("B"), nullptr);
    EXPECT_NE(Layer("B"), nullptr);
    EXPECT_NE(Layer("A"), nullptr);
    Step(700);
    EXPECT_EQ(Layer("A"), nullptr);  // gone in the frame its move ended
    EXPECT_TRUE(mng->GetLeaving().empty());
    EXPECT_EQ(static_cast<KestScLayer*>(leaving.get())->GetCurrentSprite(), nullptr);
    EXPECT_NE(Layer("B"), nullptr);
}

TEST_F(StandMngTest, MovesWithoutAStandAreDroppedAfterTheirTime) {
    mng->AddMove("nobody", "0,0|100,0|200,0", "300", 2, 0);
    Step(16);
    Step(500);
    EXPECT_TRUE(mng->HasMoves());  // 600 ms have not passed
    Step(100);
    EXPECT_FALSE(mng->HasMoves());
    EXPECT_TRUE(calls.empty());
    // A one-point move without a stand goes after one frame.
    mng->AddMove("nobody", "0,0", "700", 1, 0);
    EXPECT_TRUE(mng->HasMoves());
    Step(16);
    EXPECT_FALSE(mng->HasMoves());
}

// A hold (an "st_move" whose points are one place) never cuts its character's move short: given
// after the move it waits for the move's end, given before it on the same page it goes behind
// it; a move of a later page replaces it. Each character's pair is its own, in any order of the
// four lines. Waits see only moves that can end: holds and moves of names no stand has keep none,
// and finishing the moves leaves a hold holding.
TEST_F(StandMngTest, HoldsKeepTheirCharacterWhereItsMoveEndsWhateverTheOrder) {
    const struct Line {
        const char* name;
        const char* path;
        const char* time;
    } moves[] = {{"A", "-200,0|-100,0", "600"}, {"B", "200,0|100,0", "600"},
                 {"A", "-100,0|-100,0", "3600000"}, {"B", "100,0|100,0", "3600000"}};
    const std::vector<std::vector<int>> orders = {{0, 1, 2, 3}, {1, 3, 0, 2}, {3, 2, 1, 0}, {2, 0, 3, 1}};
    for (const std::vector<int>& order : orders) {
        SCOPED_TRACE(::testing::PrintToString(order));
        mng->Reset();
        Set("A", 0);
        Set("B", 1);
        Layer("A")->SetPosition(-200, 0, 0);
        Layer("B")->SetPosition(200, 0, 0);
        mng->ResetMoveMode();
        for (int k : order) mng->AddMove(moves[k].name, moves[k].path, moves[k].time, 2, 0);
        EXPECT_TRUE(mng->HasMovesToWaitFor());
        for (int i = 0; i < 100 && mng->HasMovesToWaitFor(); ++i) Step(16);
        EXPECT_FALSE(mng->HasMovesToWaitFor());
        Step(16);
        EXPECT_EQ(Where("A"), "-100,0 a255");
        EXPECT_EQ(Where("B"), "100,0 a255");
        // The holds last: the next page's layout leaves both alone, skipping keeps them.
        mng->ResetMoveMode();
        mng->LayoutStands();
        mng->FinishMoves(3);
        Step(16);
        Step(5000);
        EXPECT_EQ(Path("A"), "-100,0|-100,0 3600000 fade 0");
        EXPECT_EQ(Path("B"), "100,0|100,0 3600000 fade 0");
        EXPECT_EQ(Where("A"), "-100,0 a255");
        EXPECT_EQ(Where("B"), "100,0 a255");
    }
    // A move of a later page takes the character from its hold; the layout then takes it back.
    mng->ResetMoveMode();
    mng->AddMove("A", "-100,0|-200,0", "600", 2, 0);
    EXPECT_TRUE(mng->HasMovesToWaitFor());
    Step(16);
    Step(600);
    EXPECT_EQ(mng->FindMove("A"), nullptr);
    EXPECT_EQ(Where("A"), "-200,0 a255");
    // Moves that cannot end or move nothing keep no wait: a name without a stand, a hold, a
    // one-place path; a fade does (a lone stand fading in where it stands).
    for (const Line& line : {Line{"nobody", "0,0|100,0", "600"}, Line{"B", "100,0|100,0", "600"},
                             Line{"B", "100,0", "600"}}) {
        mng->AddMove(line.name, line.path, line.time, 2, 0);
        EXPECT_TRUE(mng->HasMoves()) << line.name << " " << line.path;
        EXPECT_FALSE(mng->HasMovesToWaitFor()) << line.name << " " << line.path;
    }
    mng->AddMove("A", "0,0|0,0", "700", 1, 1);
    EXPECT_TRUE(mng->HasMovesToWaitFor());
}

TEST_F(StandMngTest, SpriteFadesOnNewAndKnownStands) {
    // A new stand set with a fade: the sprite fades in on the new layer and keeps its own
    // placement; with fade 0 the plane info reaches the sprite at once.
    IKCDBNode* a = Node("A", 0);
    a->GetLong("plane_info/alpha")->Set(100);
    ref_ptr<KestSprite> first = TestDirector::Made(100, 300);
    mng->SetStand(first.get(), 0, 500, a);
    auto* layer = static_cast<KestScLayer*>(Layer("A"));
    EXPECT_EQ(layer->GetPlaneInfo().alpha, 100);
    EXPECT_EQ(layer->GetNextSprite(), first.get());
    IKCDBNode* b = Node("B", 1);
    b->GetLong("plane_info/alpha")->Set(100);
    ref_ptr<KestSprite> second = TestDirector::Made(100, 300);
    mng->SetStand(second.get(), 1, 0, b);
    EXPECT_EQ(static_cast<KestScLayer*>(Layer("B"))->GetCurrentSprite(), second.get());
    EXPECT_EQ(second->GetAlpha(), 100);

    // A known stand whose slot changes, set with a fade: the second SetSprite finishes the
    // first cross-fade, so the new sprite shows at once.
    ref_ptr<KestSprite> third = TestDirector::Made(100, 300);
    mng->SetStand(third.get(), 4, 500, Node("B", 4));
    EXPECT_EQ(mng->FindStandSlot("B"), 4);
    EXPECT_EQ(static_cast<KestScLayer*>(Layer("B"))->GetCurrentSprite(), third.get());
}

TEST_F(StandMngTest, DiffAndHooks) {
    Set("A", 0);
    mng->BeginDiff();
    mng->DiffStand(Node("A", 0));
    EXPECT_FALSE(mng->EndDiff());  // unchanged
    mng->BeginDiff();
    Node("A", 0)->GetLong("face")->Set(3);
    mng->DiffStand(Node("A", 0));
    EXPECT_TRUE(mng->EndDiff());
    // History mode: an unknown name or an unmarked stand asks for the transition.
    mng->SetMoveMode("history");
    mng->BeginDiff();
    EXPECT_TRUE(mng->EndDiff());
    mng->SetMoveMode("scene");
    mng->BeginDiff();
    EXPECT_TRUE(mng->EndDiff());

    mng->ResetMoveMode();
    mng->LayoutStands();
    EXPECT_EQ(calls, (std::vector<std::string>{}));  // (0, 0) to (0, 0): no move
    Set("B", 1);
    mng->LayoutStands();
    // A's move exists already (its path stays) but it still moves from 0 to -200.
    EXPECT_EQ(calls, (std::vector<std::string>{"moved A", "moved B"}));
    EXPECT_EQ(Path("A"), "0,0|0,0 700 fade 1");
}

TEST(MoveCurve, BSplineEndsAndMiddle) {
    const std::vector<float> two = {0.0f, 1.0f};
    mv_bspline curve(&two);
    EXPECT_FLOAT_EQ(curve.Evaluate(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(curve.Evaluate(0.5f), 0.5f);
    EXPECT_FLOAT_EQ(curve.Evaluate(1.0f), 1.0f);
    const std::vector<float> three = {0.0f, 1.0f, 0.0f};
    mv_bspline hump(&three);
    EXPECT_FLOAT_EQ(hump.Evaluate(0.5f), 4.0f / 6.0f);
}

}  // namespace
