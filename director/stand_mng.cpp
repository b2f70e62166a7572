// The stand manager: stands by name, the page comparison and the layout of their moves.
#include "director/stand_mng.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "data/cdb.h"
#include "director/sc_scene_layer.h"

// Keeps the stage's characters as a list in slot order and turns the difference between that list
// and a page into moves. The diff compares a page's planes with the stored cloth, face and plane
// info and tells whether a scene transition is needed; the hand-over then adds or updates stands,
// and marks decide who leaves. The layout works out a start and an end for each stand and passes
// the path to AddMove; the frame step runs it and takes a leaving stand off when its move ends.
// Diff and leaving share one mark per stand, so marks left by one count in the other unless
// cleared between them.
KestStandMng::KestStandMng() = default;

// The layers hang under the manager's parent, not under the manager, so they have to be taken off
// here or the parent would go on holding them.
KestStandMng::~KestStandMng() {
    for (Stand& s : stands_) {
        if (s.layer) s.layer->RemoveFromParent();
    }
}

void KestStandMng::OnStandMoved(const char*) {}

void KestStandMng::OnMoveEnd(const char*, bool) {}

// The local reference keeps the layer alive after its list entry is gone. Erasing shifts the later
// entries, so Stand pointers taken before the call must not be used after it; the name's move and
// its place in the entering and leaving lists are left to the caller.
void KestStandMng::RemoveStand(size_t index) {
    ref_ptr<IKScLayer> layer = stands_[index].layer;
    stands_.erase(stands_.begin() + static_cast<std::ptrdiff_t>(index));
    if (layer) layer->RemoveFromParent();
}

// Stable, so stands sharing a slot keep their order. Sorting moves entries about, and a Stand
// pointer taken earlier may then point at another character.
void KestStandMng::SortStands() {
    std::stable_sort(stands_.begin(), stands_.end(), [](const Stand& a, const Stand& b) { return a.slot < b.slot; });
}

HRESULT KestStandMng::Clear() {
    while (!stands_.empty()) RemoveStand(stands_.size() - 1);
    moves_.clear();
    entering_.clear();
    leaving_.clear();
    hidden_ = false;
    return 0;
}

HRESULT KestStandMng::Reset() {
    Clear();
    mode_ = kModeStMove;
    return 0;
}

HRESULT KestStandMng::ResetMoveMode() {
    mode_ = kModeStMove;
    return 0;
}

HRESULT KestStandMng::SetMoveMode(const char* name) {
    if (name == nullptr) return E_FAIL;
    if (std::strcmp(name, "scene") == 0) {
        mode_ = kModeScene;
    } else if (std::strcmp(name, "stmove") == 0) {
        mode_ = kModeStMove;
    } else if (std::strcmp(name, "history") == 0) {
        mode_ = kModeHistory;
    } else {
        return E_FAIL;
    }
    return 0;
}

// Goes by presence, not number: three stands against one leaves the mode alone, one against none
// sets the scene mode. Looks at planes 0 to 9, counts a null page as empty, and does not set the
// mode back when the pages agree.
HRESULT KestStandMng::CheckStandCounts(IKCDBNode* pageA, IKCDBNode* pageB) {
    auto hasStand = [](IKCDBNode* page) {
        if (page == nullptr) return false;
        for (int32_t k = 0; k < 10; ++k) {
            IKCDBNode* node = page->FindNode(("plane/stand/" + std::to_string(k)).c_str());
            IKCDBDataString* name = node != nullptr ? node->FindString("name") : nullptr;
            if (name != nullptr && name->Get()[0] != '\0') return true;
        }
        return false;
    };
    if (hasStand(pageA) != hasStand(pageB)) mode_ = kModeScene;
    return 0;
}

void KestStandMng::ReadStandNode(IKCDBNode* node, std::string& name, std::string& cloth, int32_t& face) {
    name = node->GetString("name")->Get();
    cloth = node->GetString("cloth")->Get();
    face = node->GetLong("face")->Get();
    node->GetLong("manpu");  // read, not used
}

KestStandMng::Stand* KestStandMng::FindStand(const char* name) {
    if (name == nullptr) return nullptr;
    for (Stand& s : stands_) {
        if (s.name == name) return &s;
    }
    return nullptr;
}

int32_t KestStandMng::FindStandSlot(const char* name) {
    Stand* s = FindStand(name);
    return s != nullptr ? s->slot : -1;
}

// A leaving stand keeps its slot until its move ends, so two stands can share one for a while; the
// earlier in the list is returned.
IKScLayer* KestStandMng::GetStandLayer(int32_t slot) {
    for (Stand& s : stands_) {
        if (s.slot == slot) return s.layer.get();
    }
    return nullptr;
}

HRESULT KestStandMng::SetStand(KestSprite* sprite, int32_t slot, int32_t fadeMs, IKCDBNode* standNode) {
    if (standNode == nullptr) return 0;
    std::string name;
    std::string cloth;
    int32_t face = 0;
    ReadStandNode(standNode, name, cloth, face);
    Stand* known = FindStand(name.c_str());
    if (known == nullptr) {
        if (name.empty()) return 0;
        Stand stand;
        stand.slot = slot;
        stand.name = name;
        stand.cloth = cloth;
        stand.face = face;
        ref_ptr<IKScLayer> layer(new KestScLayer());
        layer->SetSprite(sprite, fadeMs);
        if (KestJob* parent = GetParent()) parent->AddChild(layer.get(), 0);
        stand.layer = layer;
        ReadPlaneInfo(standNode->CreateNode("plane_info"), &stand.info);
        layer->SetPlaneInfo(&stand.info);
        stands_.push_back(stand);
        SortStands();
        // Being on this list is what makes the next LayoutStands bring the character in from
        // outside instead of starting at the layer's position.
        entering_.push_back(name);
        // Outside the scene mode the layer stays unseen until a move's step places it; otherwise
        // it would show for a moment before its slide has set out.
        layer->SetVisible(false);
        if (mode_ == kModeScene) layer->SetVisible(true);
        return 0;
    }
    if (known->slot != slot) {
        known->slot = slot;
        known->layer->SetSprite(sprite, fadeMs);
        SortStands();
        // The sort may have put another character where the pointer points, so she is looked up
        // again by name.
        known = FindStand(name.c_str());
    }
    if (known->cloth != cloth || known->face != face) {
        known->cloth = cloth;
        known->face = face;
    }
    known->layer->SetSprite(sprite, fadeMs);
    ReadPlaneInfo(standNode->CreateNode("plane_info"), &known->info);
    known->layer->SetPlaneInfo(&known->info);
    return 0;
}

HRESULT KestStandMng::BeginDiff() {
    sceneChange_ = false;
    for (Stand& s : stands_) s.mark = false;
    return 0;
}

HRESULT KestStandMng::DiffStand(IKCDBNode* standNode) {
    if (standNode == nullptr) return 0;
    std::string name;
    std::string cloth;
    int32_t face = 0;
    ReadStandNode(standNode, name, cloth, face);
    KestPlaneInfo info;
    ReadPlaneInfo(standNode->CreateNode("plane_info"), &info);
    Stand* s = FindStand(name.c_str());
    if (s == nullptr) {
        // Only the history mode asks for the transition for a newcomer; in the others she is
        // brought in by the layout.
        if (mode_ == kModeHistory && !name.empty()) sceneChange_ = true;
        return 0;
    }
    s->mark = true;
    // The slot is not compared: a character who only changes slot needs no transition, since the
    // layout slides her over.
    if (s->cloth != cloth || s->face != face || s->info.alpha != info.alpha || s->info.x != info.x ||
        s->info.y != info.y || s->info.zoomX != info.zoomX || s->info.zoomY != info.zoomY) {
        sceneChange_ = true;
    }
    return 0;
}

// In the history mode a stand the page did not name, so left unmarked by DiffStand, counts as a
// change too. The scene mode asks for the transition even when nothing differs.
bool KestStandMng::EndDiff() {
    if (mode_ == kModeHistory) {
        for (const Stand& s : stands_) {
            if (!s.mark) sceneChange_ = true;
        }
    }
    if (mode_ == kModeScene) sceneChange_ = true;
    return sceneChange_;
}

HRESULT KestStandMng::ClearMarks() {
    for (Stand& s : stands_) s.mark = false;
    return 0;
}

HRESULT KestStandMng::MarkStand(const char* name) {
    if (Stand* s = FindStand(name)) s->mark = true;
    return 0;
}

// Call after the page's stands are marked. SetStand sets no mark, so a newly added stand needs
// MarkStand as well, or she is listed as leaving at once.
HRESULT KestStandMng::CollectLeaving() {
    for (Stand& s : stands_) {
        auto leaving = std::find(leaving_.begin(), leaving_.end(), s.name);
        if (s.mark) {
            if (leaving == leaving_.end()) continue;
            // Named again before her leaving ended: she stays. A leaving slide gives way to the
            // layout's slide to her place; her own moving "st_move" runs on.
            leaving_.erase(leaving);
            if (Move* move = FindMove(s.name.c_str()); move != nullptr && move->phase != 2) moves_.erase(s.name);
            continue;
        }
        if (leaving == leaving_.end()) leaving_.push_back(s.name);
        if (mode_ == kModeScene) s.layer->SetVisible(false);
    }
    return 0;
}

HRESULT KestStandMng::HideStands(bool hide) {
    hidden_ = hide;
    for (Stand& s : stands_) s.layer->SetVisible(!hide);
    return 0;
}

// The order of the tests matters: a leaving character whose own "st_move" still runs is leaving,
// not moving. A layout slide has phase 1 and so counts as laid out.
KestStandMng::State KestStandMng::StateOf(const std::string& name) {
    if (FindStand(name.c_str()) == nullptr) return State::kEntering;
    if (std::find(leaving_.begin(), leaving_.end(), name) != leaving_.end()) return State::kLeaving;
    const Move* move = FindMove(name.c_str());
    if (move == nullptr || move->phase != 2) return State::kLaidOut;
    return move->hold ? State::kHeld : State::kMoving;
}

bool KestStandMng::LayoutKeepsMove(const std::string& name, bool leaves) {
    auto found = moves_.find(name);
    if (found == moves_.end()) return false;
    // A hold keeps a character the page names, never one it leaves out: she slides out and
    // fades out as any other, and the others spread as if she had not been held.
    if (leaves && found->second->hold) {
        moves_.erase(found);
        return false;
    }
    // Any other move runs on: a layout slide to its place, the writer's move to its end (a
    // leaving stand leaves the stage there).
    return true;
}

HRESULT KestStandMng::LayoutStands() {
    // The page has put its characters on the stage: a move of a name it did not put on (a
    // character the page does not show, a mistyped name) can act on no one, now or later.
    for (auto it = moves_.begin(); it != moves_.end();) {
        it = FindStand(it->first.c_str()) == nullptr ? moves_.erase(it) : std::next(it);
    }
    // Marks an end of the path not yet decided; it lies outside the places the layout gives, which
    // run from -500 to 500.
    constexpr int32_t kUnset = -999;
    const int32_t n = static_cast<int32_t>(stands_.size());
    const int32_t e = static_cast<int32_t>(entering_.size());
    const int32_t l = static_cast<int32_t>(leaving_.size());
    // nNew counts those who stand after this layout, entering ones included; nOld those who stood
    // before it.
    const int32_t nNew = n - l;
    const int32_t nOld = n - e;
    int32_t k = 0;
    auto listed = [](const std::vector<std::string>& list, const std::string& name) {
        return std::find(list.begin(), list.end(), name) != list.end();
    };
    // Moves and hooks may touch the list: walk a copy of the names in slot order.
    std::vector<std::string> names;
    for (const Stand& s : stands_) names.push_back(s.name);
    for (const std::string& name : names) {
        Stand* s = FindStand(name.c_str());
        if (s == nullptr) continue;
        int32_t fade = 0;
        POINT from{kUnset, kUnset};
        POINT to{kUnset, kUnset};
        if (listed(entering_, name)) {
            // A character alone on the stage fades in at the centre instead of sliding in from a
            // side.
            if (e == 1 && nNew == 1) {
                from = {0, 0};
                fade = 1;
            }
        } else {
            const float* pos = s->layer->GetPosition();
            from = {static_cast<int32_t>(pos[0]), static_cast<int32_t>(pos[1])};
        }
        if (listed(leaving_, name)) {
            // The only character there was, leaving, fades out towards the centre, even when
            // newcomers enter at the same time.
            if (nOld == 1 && l == 1) {
                to = {0, 0};
                fade = 2;
            }
        } else {
            to.y = 0;
            // Spreads the staying stands from -200 to 200 in slot order: three stand at -200, 0
            // and 200. The division is whole, so four get a step of 133 and stand at -200, -67, 66
            // and 199. One stand is handled apart because the step would divide by zero.
            to.x = nNew == 1 ? 0 : (400 / (nNew - 1)) * k - 200;
            ++k;
        }
        if (from.x == kUnset) {
            // She comes from the side her place is on; a place at 0 counts as right, so she starts
            // at 500.
            fade = 1;
            from = {to.x >= 0 ? 500 : -500, 0};
        }
        if (to.x == kUnset) {
            fade = 2;
            to = {from.x >= 0 ? 500 : -500, 0};
        }
        if (LayoutKeepsMove(name, listed(leaving_, name))) {
            // An entering character with a move of her own (given by the page's lines before the
            // page put her on) enters where it sets out, not at the layout's ±500.
            if (listed(entering_, name)) PutAtFirstPoint(name);
        } else {
            std::string path = std::to_string(from.x) + "," + std::to_string(from.y) + "|" + std::to_string(to.x) +
                               "," + std::to_string(to.y);
            // A path of one point has nothing to slide along: the stand is put at its end now, and
            // the move remains so that the frame step can finish it.
            if (mode_ == kModeScene || mode_ == kModeHistory) {
                path = std::to_string(to.x) + "," + std::to_string(to.y);
                s->layer->SetPosition(to.x, to.y, 0);
                s->layer->SetAlpha(fade == 2 ? 0 : 255);
            }
            const std::string time = mode_ == kModeHistory ? "300" : "700";
            // Given even when start and end are the same, because a leaving stand is removed only
            // when a move of hers finishes.
            AddMove(name.c_str(), path.c_str(), time.c_str(), 1, fade);
        }
        if (from.x != to.x || from.y != to.y) OnStandMoved(name.c_str());
    }
    // Newcomers count as standing from the next layout on. The leaving list stays, as the frame
    // step still needs it to remove those stands.
    entering_.clear();
    return 0;
}
