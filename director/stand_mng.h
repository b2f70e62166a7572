// KestStandMng: the standing pictures of the stage and their layers. This is the least the
// director needs until the stand manager itself is built: a job that holds no stands, whose
// diff never asks for a transition and that has no moves.
#pragma once
#include <cstdint>

#include "core/job.h"
#include "director/sc_layer.h"

class IKCDBNode;
class KestSprite;

class KestStandMng : public KestJob {
public:
    KestStandMng() = default;
    ~KestStandMng() override = default;

    // Drops all stands and moves; Reset also takes move mode 0.
    HRESULT Reset() { return 0; }
    HRESULT Clear() { return 0; }
    HRESULT ResetMoveMode() { return 0; }
    HRESULT CheckStandCounts(IKCDBNode*, IKCDBNode*) { return 0; }
    HRESULT LayoutStands() { return 0; }
    // Ends every stand move whose phase is at most the given one.
    HRESULT FinishMoves(int32_t) { return 0; }
    bool HasMoves() { return false; }

    // The plane diff: whether the stands need the scene transition.
    HRESULT BeginDiff() { return 0; }
    HRESULT DiffStand(int32_t, IKCDBNode*) { return 0; }
    bool EndDiff() { return false; }

    // The plane update.
    HRESULT HideStands(bool) { return 0; }
    HRESULT ClearMarks() { return 0; }
    HRESULT CollectLeaving() { return 0; }
    HRESULT MarkStand(const char*) { return 0; }
    HRESULT SetStand(KestSprite*, int32_t, int32_t, IKCDBNode*) { return 0; }
    IKScLayer* GetStandLayer(int32_t) { return nullptr; }

    static HRESULT ReadPlaneInfo(IKCDBNode* node, KestPlaneInfo* out) { return KestReadPlaneInfo(node, out); }
};
