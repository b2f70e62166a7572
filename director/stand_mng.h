// KestStandMng: the characters standing on the stage. Each stand is one character, known by
// name, shown by a sprite on a scene layer of its own under the manager's parent job (the
// director's root sprite; a manager without a parent holds its layers and adds them nowhere).
// The page player compares the page's stand planes with the stage (BeginDiff, DiffStand,
// EndDiff), hands new and changed stands over (SetStand, MarkStand, CollectLeaving) and has
// them laid out (LayoutStands): entering stands slide in and fade in, leaving stands slide out
// and fade out, the others spread evenly. The slides are moves along paths run every frame by
// the manager's own job step (stand_move.cpp).
//
// A stand is in one state at a time: entering (the page names her for the first time: its lines
// run before the page puts her on the stage, so a move given to her waits for her stand and no
// wait waits for it), laid out (no "st_move" of hers runs), moving (her moving "st_move" runs),
// held (her hold keeps her), leaving (she slides out); the whole stage can be hidden (under the
// history's screen replay, under an event picture). What each operation does
// in each state is the table of director/STX.md, decided in one place per operation: the
// layout's part by LayoutKeepsMove, the lines' by AddMove, the wait's by HasMovesToWaitFor,
// skipping's by FinishMoves, and the hidden stage's by the move step's Place.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/counter.h"
#include "core/job.h"
#include "data/cdb.h"
#include "director/sc_layer.h"

class KestSprite;
struct KestSaveHold;

// One point of a stand's move path "x,y|x,y|..." as AddMove reads it: the texts of its x and
// y, or none when the piece has no "," (the point is then 0,0).
struct KestStandMovePoint {
    bool given = false;
    std::string x, y;
};
std::vector<KestStandMovePoint> KestReadStandMovePath(const std::string& text);
// True when every point of the path is one place, as AddMove reads them: an "st_move" along it
// is a hold, which nothing waits on and which keeps only a character the page names.
bool KestStandMovePathIsHold(const std::string& text);
// What AddMove reads of a path otherwise than written (the effect line's check and its play
// name them): a piece without "x,y", two points written without the "|" that joins them (a
// blank or a comma between them), a number that is no whole number.
std::vector<std::string> KestStandMovePathLosses(const std::string& text);

class KestStandMng : public KestJob {
public:
    // Move modes.
    enum : int32_t { kModeStMove = 0, kModeScene = 1, kModeHistory = 2 };

    struct Stand {
        int32_t slot = -1;
        std::string name;
        std::string cloth;
        int32_t face = 0;
        ref_ptr<IKScLayer> layer;
        bool mark = false;
        KestPlaneInfo info;
    };

    // A move along a path: phase (layout 1, "st_move" 2, new 3), fade kind (0 none, 1 in,
    // 2 out), the counter (user value: the segment under way, -1 waiting), the path node
    // ("move/num"; "move/<k>/pos", "move/<k>/time").
    struct Move {
        int32_t phase = 3;
        int32_t fade = 0;
        KestTimeCounter counter;
        ref_ptr<IKCDBNode> path;
        // The whole path's duration (what a save keeps of a hold's time counts from it).
        int64_t duration = 0;
        // A hold: an "st_move" whose points are all one place, without a fade. It keeps its
        // character there for its time (the layout leaves a held character it names alone) and
        // moves nothing, so no wait waits for it.
        bool hold = false;
        // A hold given while this moving "st_move" runs: it starts when this move ends.
        std::unique_ptr<Move> next;
    };

    KestStandMng();
    ~KestStandMng() override;

    void OnFrame() override;
    // Hooks for derived managers; the engine's do nothing.
    virtual void OnStandMoved(const char* name);
    virtual void OnMoveEnd(const char* name, bool finishedEarly);

    // Removes every stand and move; Reset also takes mode 0.
    HRESULT Reset();
    HRESULT Clear();
    HRESULT ResetMoveMode();
    // "stmove", "scene", "history" (exact): 0; another name: non-zero, the mode unchanged.
    HRESULT SetMoveMode(const char* name);
    int32_t GetMoveMode() const { return mode_; }
    // Mode 1 when exactly one of the two pages has a named stand plane.
    HRESULT CheckStandCounts(IKCDBNode* pageA, IKCDBNode* pageB);
    static HRESULT ReadPlaneInfo(IKCDBNode* node, KestPlaneInfo* out) { return KestReadPlaneInfo(node, out); }

    // Shows or updates the stand of the node's name. A null node does nothing.
    HRESULT SetStand(KestSprite* sprite, int32_t slot, int32_t fadeMs, IKCDBNode* standNode);

    // The plane diff: whether the stands need the scene transition.
    HRESULT BeginDiff();
    HRESULT DiffStand(IKCDBNode* standNode);
    HRESULT DiffStand(int32_t, IKCDBNode* standNode) { return DiffStand(standNode); }
    bool EndDiff();

    HRESULT ClearMarks();
    HRESULT MarkStand(const char* name);
    // Every stand without a mark leaves; a leaving stand marked again stays (she is off the
    // leaving list, and her leaving slide gives way to the layout's).
    HRESULT CollectLeaving();
    // Hides or shows every stand. Hidden stands stay hidden while their moves run (the history's
    // screen replay shows another page's stage over them) until they are shown again.
    HRESULT HideStands(bool hide);
    HRESULT LayoutStands();

    // A stand's state (the rows of the table in director/STX.md); a name without a stand is
    // entering while the page's lines run (whether the page names her, the layout decides).
    enum class State { kEntering, kLaidOut, kMoving, kHeld, kLeaving };
    State StateOf(const std::string& name);

    Stand* FindStand(const char* name);
    int32_t FindStandSlot(const char* name);
    IKScLayer* GetStandLayer(int32_t slot);
    const std::vector<Stand>& GetStands() const { return stands_; }
    const std::vector<std::string>& GetEntering() const { return entering_; }
    const std::vector<std::string>& GetLeaving() const { return leaving_; }

    // Moves (stand_move.cpp).
    // A new move replaces the name's move, so the last of a character's lines decides where she
    // ends; but a hold given while her moving "st_move" runs starts when that move ends (it
    // keeps her where the move takes her, the move is not cut short). A later moving "st_move"
    // replaces both. A hold given to a leaving character is dropped: she leaves. A move of a name
    // without a stand (a character entering) starts when the stage puts her on; the layout
    // drops it when it does not.
    HRESULT AddMove(const char* name, const char* path, const char* time, int32_t phase, int32_t fade);
    bool HasMoves() { return !moves_.empty(); }
    // Whether a move that a wait can see end is in the table: one of a standing character
    // that moves or fades it. A hold, or a move of a name no stand has (it cannot run), keeps
    // no wait.
    bool HasMovesToWaitFor();
    Move* FindMove(const char* name);
    // Ends every move of phase at most phase at its last point. A hold is at its last point
    // from its start: its stand is put there and the hold goes on for its time.
    HRESULT FinishMoves(int32_t phase);

    // Saves (stand_holds_save.cpp). The held characters on the stage (not leaving), in slot
    // order: the place each is held at and the time its hold has left; a hold that waits for its
    // character's move counts, at its place. And a hold put back after a load: running as it was
    // when the save was made, its stand (when there is one) at the place at once.
    void ListHolds(std::vector<KestSaveHold>& out);
    HRESULT PutHoldBack(const KestSaveHold& hold);

private:
    // What the layout does with the stand of that name: true when it leaves her move alone.
    bool LayoutKeepsMove(const std::string& name, bool leaves);
    static void Start(Move& move);
    // Puts the stand of that name where her move sets out (at its end when skipping has ended
    // it), so that the frames before the move's first step (a scene fade it waits for) show her
    // there.
    void PutAtFirstPoint(const std::string& name);
    void RemoveStand(size_t index);
    void SortStands();
    static void ReadStandNode(IKCDBNode* node, std::string& name, std::string& cloth, int32_t& face);

    std::vector<Stand> stands_;
    std::vector<std::string> entering_;
    std::vector<std::string> leaving_;
    std::map<std::string, std::unique_ptr<Move>> moves_;
    bool sceneChange_ = false;
    int32_t mode_ = kModeStMove;
    bool hidden_ = false;
};
