// AvgDirector: the command words that hand the screen to another screen for a while (staff
// roll, minigame, tutorial pages) and the stage rebuild they share (see avg_director.h).
#include <cstdint>

#include "audio/music_mng.h"
#include "audio/se_mng.h"
#include "core/ease_value.h"
#include "core/frame_wait.h"
#include "core/guids.h"
#include "core/input.h"
#include "core/root_job.h"
#include "core/singleton.h"
#include "data/cdb.h"
#include "director/stand_mng.h"
#include "game/avg_director.h"
#include "game/scene_parts.h"
#include "game/screen_fade.h"
#include "minigame/minigame.h"
#include "screens/ending.h"
#include "sprite/sprite_bg.h"
#include "sprite/sprite_box.h"

namespace {

KestRootJob* Root() { return KestIfSingleton<KestRootJob>::Get(IID_KestRootJobInstance); }

// A missing input object counts as no press, so WaitAnyInput then goes on until AvgSceneFrame
// answers false.
bool AnyInput() {
    IKInput* input = KestIfSingleton<IKInput>::Get(IID_KestInputInstance);
    return input != nullptr && input->AnyPressed();
}

// Frames until a key or a button is pressed in one of them.
void WaitAnyInput() {
    // The frame runs before the input test, so each wait takes at least one frame. When
    // AvgSceneFrame answers false the wait ends without a press, and the callers are not told:
    // they go on through their remaining steps, which include switching the requests back on.
    do {
        if (!AvgSceneFrame()) return;
    } while (!AnyInput());
}

// A missing player, node or value reads as 0. For the callers this means that no "exitcount"
// refuses the staff roll's skip, and no "game/rank" gives the minigame false for its rank test.
int32_t GlobalLong(IKScPlayer* player, const char* path) {
    IKCDBNode* global = player != nullptr ? player->GetGlobalNode() : nullptr;
    IKCDBDataLong* value = global != nullptr ? global->FindLong(path) : nullptr;
    return value != nullptr ? value->Get() : 0;
}

void EnableRequests(IKScPlayer* player, bool enabled) {
    if (player != nullptr) player->EnableRequests(enabled);
}

}  // namespace

// Without a page nothing is touched. The two names have to be in the page before DiffPlanes and
// UpdatePlanes, which are handed that same node. The stand manager is optional: its move mode is
// reset before the planes change, and the layout and the finishing of the moves follow once they
// have changed.
void AvgDirector::RebuildStageWithOverlap(const char* overlap) {
    IKScPlayer* player = GetPlayer();
    IKCDBNode* page = player != nullptr ? player->GetPageNode() : nullptr;
    if (page == nullptr) return;
    page->GetString("plane/overlap/name")->Set(overlap);
    page->GetString("plane/stand/0/name")->Set("");
    KestStandMng* stands = GetStandMng();
    if (stands != nullptr) stands->ResetMoveMode();
    DiffPlanes(page, page);
    UpdatePlanes(page, nullptr, 0);
    if (stands != nullptr) {
        stands->LayoutStands();
        stands->FinishMoves(3);
    }
}

// No path returns between the two EnableRequests calls, so the requests come back on however the
// roll ends. An early return added here would have to switch them on itself.
bool AvgDirector::RunStaffRollCommand() {
    IKScPlayer* player = GetPlayer();
    EnableRequests(player, false);
    const bool skipAllowed = GlobalLong(player, "exitcount") > 0;
    AvgFreezeScreen();
    RebuildStageWithOverlap("bg/w.pgx");
    AvgRunStaffRoll(skipAllowed);
    EnableRequests(player, true);
    AvgCrossFade(0);
    return true;
}

// The script row gives the background first and the song second, while AvgRunMinigame takes the
// song before the background; keep the swap when touching either call.
bool AvgDirector::RunMinigameCommand(int32_t background, int32_t song) {
    IKScPlayer* player = GetPlayer();
    if (IKSeMng* se = KestIfSingleton<IKSeMng>::Get(IID_KestSeMngInstance)) se->StopAll();
    if (IKMusicMng* music = KestIfSingleton<IKMusicMng>::Get(IID_KestMusicMngInstance)) music->Stop(500);
    EnableRequests(player, false);
    // A white veil rises over 200 ms so that the game starts from a white screen.
    ref_ptr<KestSpriteBox> veil = KestCreateSpriteBox();
    if (veil) {
        veil->SetSize(800, 600);
        veil->SetColor(KestColor{255, 255, 255, 255});
        veil->SetAlpha(0);
        if (KestRootJob* root = Root()) root->AddChild(veil.get(), 3);
        KestTimeCounter time;
        // The alpha is set before the frame and tested after it, so a frame with the veil at 255
        // has run before the loop ends normally. A false AvgSceneFrame leaves early with whatever
        // alpha was reached, and the steps below still run.
        for (;;) {
            veil->SetAlpha(static_cast<uint8_t>(KestEaseValue<int>(0, 200, time.GetTime(), 0, 255)));
            if (!AvgSceneFrame() || veil->GetAlpha() == 255) break;
        }
    }
    AvgLoadMinigameSettings();
    AvgRunMinigame(2, song, background, GlobalLong(player, "game/rank") == 1, true, 0);
    RebuildStageWithOverlap("bg/w.pgx");
    if (veil) veil->SetColor(KestColor{255, 0, 0, 0});
    AvgCrossFade(0);
    EnableRequests(player, true);
    return true;
}

// Each freeze is paired with the cross fade that follows it. The freeze closing one page belongs
// to the next page's fade, and the last one to the fade after the picture is removed. With nine
// pages that makes ten freezes and ten fades.
bool AvgDirector::RunTutorial(int32_t kind) {
    IKScPlayer* player = GetPlayer();
    EnableRequests(player, false);
    AvgFreezeScreen();
    ref_ptr<KestSpriteBg> pages =
        AvgAddPictureSprite(kind == 0 ? "pic/parts/tutorial/nomal.pgx" : "pic/parts/tutorial/combo.pgx", 100);
    RebuildStageWithOverlap("parts/tutorial/non.pgx");
    // The pages are cells of one picture: 0 to 8 for kind 0, 0 to 3 for another kind. If the
    // picture could not be made, the loop still waits for the same number of presses.
    const int32_t count = kind == 0 ? 9 : 4;
    for (int32_t i = 0; i < count; ++i) {
        if (pages) pages->SelectCell(i);
        AvgCrossFade(500);
        WaitAnyInput();
        AvgFreezeScreen();
    }
    if (pages) pages->RemoveFromParent();
    AvgCrossFade(500);
    EnableRequests(player, true);
    return true;
}

bool AvgDirector::RunTutorialEnd() {
    IKScPlayer* player = GetPlayer();
    EnableRequests(player, false);
    AvgFreezeScreen();
    ref_ptr<KestSpriteBg> page = AvgAddPictureSprite("pic/parts/tutorial/end.pgx", 100);
    RebuildStageWithOverlap("bg/w.pgx");
    AvgCrossFade(500);
    WaitAnyInput();
    AvgFreezeScreen();
    // The picture is removed between the freeze and the fade, so the fade ends on the rebuilt
    // stage without it.
    if (page) page->RemoveFromParent();
    AvgCrossFade(500);
    EnableRequests(player, true);
    return true;
}
