// The stand manager with its moves, driven frame by frame without a parent job (the layers
// stay the manager's own): modes, page counts, the slot order, the layout's paths, plane info,
// the move step (fades, path curves, finishing, waiting on the scene transition) and the
// hooks.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>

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
    // A fresh stage with A, B and C laid out at their places, every slide run out.
    void ThreeLaidOut() {
        mng->Reset();
        Set("A", 0);
        Set("B", 1);
        Set("C", 2);
        mng->LayoutStands();
        mng->FinishMoves(3);
        RunOut();
    }
    // Runs steps until no move a wait sees is left, and two more (a hold starts and places).
    void Settle() {
        for (int i = 0; i < 200 && mng->HasMovesToWaitFor(); ++i) Step(16);
        Step(16);
        Step(16);
    }
    // The end of the page (its layout slides end) and a page naming these stands, as the page
    // player builds it: the stage shown, the stands it names set (A, B and C in slots 0, 1 and
    // 2) and marked, the others leaving; then laid out and its moves run.
    void NextPage(const std::vector<const char*>& names, const char* mode = nullptr) {
        mng->FinishMoves(1);
        Step(16);
        mng->ResetMoveMode();
        if (mode != nullptr) mng->SetMoveMode(mode);
        mng->HideStands(false);
        mng->ClearMarks();
        for (const char* name : names) {
            if (mng->FindStand(name) == nullptr) Set(name, name[0] - 'A');
            mng->MarkStand(name);
        }
        mng->CollectLeaving();
        mng->LayoutStands();
        Settle();
    }
    // The stands in slot order: name, x, "held" for a held stand, "hidden" for a hidden layer.
    std::string Stage() {
        std::string out;
        for (const KestStandMng::Stand& s : mng->GetStands()) {
            out += (out.empty() ? "" : " ") + s.name + ":" + std::to_string(static_cast<int32_t>(s.layer->GetPosition()[0]));
            if (mng->StateOf(s.name) == KestStandMng::State::kHeld) out += " held";
            if (!s.layer->IsVisible()) out += " hidden";
        }
        return out;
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

    // A page leaves out a character whose own move runs (she would go at its end); the next
    // page names her again before it ends: she stays where her move ends.
    ThreeLaidOut();
    mng->AddMove("A", "-200,0|-100,0", "2000", 2, 0);
    mng->ClearMarks();
    mng->MarkStand("B");
    mng->MarkStand("C");
    mng->CollectLeaving();
    mng->LayoutStands();
    Step(16);
    Step(100);
    EXPECT_EQ(mng->StateOf("A"), KestStandMng::State::kLeaving);
    NextPage({"A", "B", "C"});
    EXPECT_TRUE(mng->GetLeaving().empty());
    EXPECT_EQ(Stage(), "A:-100 B:0 C:200");
}

// A move of a name without a stand (a character the page names for the first time: the page's
// lines run before the stage puts her on) waits for her stand however long the lines after it
// take, keeps no wait, and sets out from its first point once she stands: she shows there from
// her first frame, through a scene fade the move waits for too, and skipping ends it at its last
// point. It is neither lost nor half run. The layout drops a move whose name the page did not
// put on the stage. Before, such a move was dropped once its own time had passed, so a wait after
// it lost it, and through the scene fade she showed at the stage's origin.
TEST_F(StandMngTest, MovesWithoutAStandWaitForTheStageToPutHerOn) {
    const struct {
        const char* what;
        bool putOn;        // the page puts A on the stage
        const char* mode;  // the page's move mode (nullptr: stmove)
        bool skip;         // skipping ends the moves before the page puts her on
        const char* first;  // where A shows in the frames before the move's first step
        const char* page;   // the stage once the waits are over
    } cases[] = {
        {"put on", true, nullptr, false, "50,0 a255", "A:100 B:200"},
        {"put on through the scene fade", true, "scene", false, "50,0 a255", "A:100 B:200"},
        {"skipped, then put on", true, nullptr, true, "100,0 a255", "A:100 B:200"},
        {"not put on: the layout drops it", false, nullptr, false, "(gone)", "B:0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        mng->Reset();
        Set("B", 1);
        mng->LayoutStands();
        RunOut();
        mng->AddMove("A", "50,0|100,0", "600", 2, 0);
        EXPECT_EQ(mng->StateOf("A"), KestStandMng::State::kEntering);
        EXPECT_FALSE(mng->HasMovesToWaitFor());
        Step(16);
        Step(5000);
        EXPECT_NE(mng->FindMove("A"), nullptr);
        if (c.skip) mng->FinishMoves(2);
        mng->ResetMoveMode();
        if (c.mode != nullptr) mng->SetMoveMode(c.mode);
        fader->running = c.mode != nullptr;
        mng->ClearMarks();
        if (c.putOn) Set("A", 0);
        mng->MarkStand("A");
        mng->MarkStand("B");
        mng->CollectLeaving();
        mng->LayoutStands();
        if (!c.putOn) EXPECT_EQ(mng->FindMove("A"), nullptr);
        // The fade (or the first frame) before the move's first step.
        Step(16);
        if (c.mode != nullptr) {
            Step(16);
            EXPECT_EQ(Where("A"), c.first);
            fader->running = false;
            Step(16);
        }
        Step(16);
        EXPECT_EQ(Where("A"), c.first);
        Settle();
        EXPECT_EQ(Stage(), c.page);
    }
}

// The lines of one page, run in the order written, over two characters A (at -200) and B (at
// 200): each character ends where the last of her own lines puts her. A hold after her move
// keeps her at the move's end (waiting for it when no wait_st_move stands between them), a
// moving st_move after a hold replaces it; the other character's lines change nothing of hers.
// Then the next page's layout leaves a held character where she is held and takes the others
// back to their places.
TEST_F(StandMngTest, TheLastOfACharactersLinesDecidesWhereSheEnds) {
    const std::map<std::string, std::pair<const char*, const char*>> lines = {
        {"MA", {"A", "-200,0|-100,0"}}, {"HA", {"A", "-100,0|-100,0"}}, {"MA0", {"A", "-100,0|0,0"}},
        {"MB", {"B", "200,0|100,0"}},   {"HB", {"B", "100,0|100,0"}},
    };
    const struct Case {
        const char* lines;  // W is a wait_st_move
        const char* page;   // where A and B stand when the waits end
        const char* next;   // and after the next page's layout
    } cases[] = {
        {"MA W HA", "A:-100 held B:200", "A:-100 held B:200"},
        {"MA HA", "A:-100 held B:200", "A:-100 held B:200"},
        {"HA MA", "A:-100 B:200", "A:-200 B:200"},
        {"MA W HA MA0", "A:0 B:200", "A:-200 B:200"},
        {"MA HA MA0", "A:0 B:200", "A:-200 B:200"},
        {"MA MB W HA HB", "A:-100 held B:100 held", "A:-100 held B:100 held"},
        {"MB HB MA HA", "A:-100 held B:100 held", "A:-100 held B:100 held"},
        {"HB MB HA MA", "A:-100 B:100", "A:-200 B:200"},
        {"HA HB MA W", "A:-100 B:100 held", "A:-200 B:100 held"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        mng->Reset();
        Set("A", 0);
        Set("B", 1);
        mng->LayoutStands();
        mng->FinishMoves(3);
        RunOut();
        std::istringstream words(c.lines);
        for (std::string word; words >> word;) {
            if (word == "W") {
                for (int i = 0; i < 100 && mng->HasMovesToWaitFor(); ++i) Step(16);
                continue;
            }
            const auto& [name, path] = lines.at(word);
            mng->AddMove(name, path, word[0] == 'H' ? "3600000" : "600", 2, 0);
        }
        Settle();
        EXPECT_EQ(Stage(), c.page);
        NextPage({"A", "B"});
        EXPECT_EQ(Stage(), c.next);
    }
}

// Waits see only moves that can end: a move of a name without a stand, a hold and a one-place
// path keep none; a fade does (a lone stand fading in where it stands). Skipping leaves a hold
// holding.
TEST_F(StandMngTest, WaitsSeeOnlyMovesThatCanEnd) {
    Set("A", 0);
    Set("B", 1);
    mng->AddMove("B", "100,0|100,0", "3600000", 2, 0);
    Step(16);
    Step(16);
    mng->FinishMoves(3);
    Step(16);
    EXPECT_EQ(Path("B"), "100,0|100,0 3600000 fade 0");
    struct Line {
        const char* name;
        const char* path;
    };
    for (const Line& line : {Line{"nobody", "0,0|100,0"}, Line{"B", "100,0|100,0"}, Line{"B", "100,0"}}) {
        mng->AddMove(line.name, line.path, "600", 2, 0);
        EXPECT_TRUE(mng->HasMoves()) << line.name << " " << line.path;
        EXPECT_FALSE(mng->HasMovesToWaitFor()) << line.name << " " << line.path;
    }
    mng->AddMove("A", "0,0|0,0", "700", 1, 1);
    EXPECT_TRUE(mng->HasMovesToWaitFor());
}

// The states of a stand against the operations of the stage, on three stands A, B and C laid
// out at -200, 0 and 200, A brought into each state first: laid out, moving (-200 to -100),
// held (at -100), leaving (a page without her, her slide under way), hidden (held, under the
// history's screen replay) and entering (B and C on the stage, A named by the page whose lines
// run: an operation that is no page runs among those lines, and the page then puts all three
// on, as the page player does); the pages end as the page player ends them (the layout's slides
// finished), one page through the scene fade. Each cell: what the stage shows once the waits are over (x of each
// stand, its state, "hidden" for a hidden layer; a stand that is gone is not listed), or for
// the wait whether wait_st_move waits.
TEST_F(StandMngTest, EachStateMeetsEachOperationOneWay) {
    enum StateOfA { kLaidOut, kMoving, kHeld, kLeaving, kHidden, kEntering };
    const char* const stateNames[] = {"laid out", "moving", "held", "leaving", "hidden", "entering"};
    const auto bring = [this](StateOfA state) {
        ThreeLaidOut();
        switch (state) {
            case kEntering:
                NextPage({"B", "C"});
                RunOut();
                break;
            case kLaidOut:
                break;
            case kMoving:
                mng->AddMove("A", "-200,0|-100,0", "600", 2, 0);
                Step(16);
                break;
            case kHeld:
            case kHidden:
                mng->AddMove("A", "-100,0|-100,0", "3600000", 2, 0);
                Settle();
                if (state == kHidden) mng->HideStands(true);
                break;
            case kLeaving:
                mng->ResetMoveMode();
                mng->ClearMarks();
                mng->MarkStand("B");
                mng->MarkStand("C");
                mng->CollectLeaving();
                mng->LayoutStands();
                Step(16);
                Step(100);
                break;
        }
    };
    using Operation = std::function<void()>;
    // The first four are pages; the others run among a page's lines.
    constexpr size_t kPages = 4;
    const std::vector<std::pair<const char*, Operation>> operations = {
        {"a page names all three", [this] { NextPage({"A", "B", "C"}); }},
        {"a page leaves A out", [this] { NextPage({"B", "C"}); }},
        {"a page names C alone", [this] { NextPage({"C"}); }},
        {"a page leaves A out through the scene fade", [this] { NextPage({"B", "C"}, "scene"); }},
        {"a moving st_move", [this] { mng->AddMove("A", "-100,0|0,0", "600", 2, 0); }},
        {"a hold", [this] { mng->AddMove("A", "-150,0|-150,0", "3600000", 2, 0); }},
        {"skip", [this] { mng->FinishMoves(2); }},
        {"an hour", [this] {
             Step(16);
             Step(3600000);
         }},
        {"hidden and shown", [this] {
             mng->HideStands(true);
             Settle();
             for (const KestStandMng::Stand& s : mng->GetStands()) EXPECT_FALSE(s.layer->IsVisible()) << s.name;
             mng->HideStands(false);
         }},
    };
    const char* const expected[][9] = {
        // laid out
        {"A:-200 B:0 C:200", "B:-200 C:200", "C:0", "B:-200 C:200", "A:0 B:0 C:200", "A:-150 held B:0 C:200", "A:-200 B:0 C:200",
         "A:-200 B:0 C:200", "A:-200 B:0 C:200"},
        // moving: her move runs to its end; a page without her takes her off there
        {"A:-100 B:0 C:200", "B:-200 C:200", "C:0", "B:-200 C:200", "A:0 B:0 C:200", "A:-150 held B:0 C:200", "A:-100 B:0 C:200",
         "A:-100 B:0 C:200", "A:-100 B:0 C:200"},
        // held
        {"A:-100 held B:0 C:200", "B:-200 C:200", "C:0", "B:-200 C:200", "A:0 B:0 C:200", "A:-150 held B:0 C:200",
         "A:-100 held B:0 C:200", "A:-100 B:0 C:200", "A:-100 held B:0 C:200"},
        // leaving: gone by the next page's start (named again, she enters anew); a hold keeps
        // her from nothing
        {"A:-200 B:0 C:200", "B:-200 C:200", "C:0", "B:-200 C:200", "B:-200 C:200", "B:-200 C:200", "B:-200 C:200", "B:-200 C:200",
         "B:-200 C:200"},
        // hidden: under the replay she stays hidden whatever runs
        {"A:-100 held B:0 C:200", "B:-200 C:200", "C:0", "B:-200 C:200", "A:0 hidden B:0 hidden C:200 hidden",
         "A:-150 held hidden B:0 hidden C:200 hidden", "A:-100 held hidden B:0 hidden C:200 hidden",
         "A:-100 hidden B:0 hidden C:200 hidden", "A:-100 held B:0 C:200"},
        // entering: her move waits for the stage to put her on, then runs from its first point
        // (skipped, she stands at its end); her hold holds her from her first frame
        {"A:-200 B:0 C:200", "B:-200 C:200", "C:0", "B:-200 C:200", "A:0 B:0 C:200", "A:-150 held B:0 C:200", "A:-200 B:0 C:200",
         "A:-200 B:0 C:200", "A:-200 B:0 C:200"},
    };
    const bool waits[] = {false, true, false, true, false, false};
    for (int state = kLaidOut; state <= kEntering; ++state) {
        for (size_t k = 0; k < operations.size(); ++k) {
            SCOPED_TRACE(std::string(stateNames[state]) + " x " + operations[k].first);
            bring(static_cast<StateOfA>(state));
            if (k == 0) {
                EXPECT_EQ(mng->HasMovesToWaitFor(), waits[state]) << "wait_st_move";
            }
            operations[k].second();
            if (state == kEntering && k >= kPages) {
                // The wait among her lines finds no walk of hers to wait for.
                EXPECT_FALSE(mng->HasMovesToWaitFor()) << "wait_st_move";
                Step(16);
                Step(3000);
                mng->ClearMarks();
                Set("A", 0);
                for (const char* name : {"A", "B", "C"}) mng->MarkStand(name);
                mng->CollectLeaving();
                mng->LayoutStands();
            }
            Settle();
            EXPECT_EQ(Stage(), expected[state][k]);
        }
    }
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
