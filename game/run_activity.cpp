// The activity of a run without input (see run_activity.h).
#include "game/run_activity.h"

#include "audio/music_mng.h"
#include "core/guids.h"
#include "core/root_job.h"
#include "core/singleton.h"
#include "data/cdb.h"
#include "game/app_class.h"
#include "game/common_dialog.h"
#include "game/common_menu.h"
#include "game/history_mode.h"
#include "screens/name_dialog.h"
#include "screens/name_query.h"

namespace {

// A song in its first play-through: a piece that plays once ends in time, and a looping one has
// played all of itself once it starts again (else a looping title song would hold a run for
// ever).
bool SongPlaying() {
    IKMusicMng* music = KestIfSingleton<IKMusicMng>::Get(IID_KestMusicMngInstance);
    if (music == nullptr || !music->IsPlaying()) return false;
    const int32_t length = music->GetLength();
    return length > 0 && music->GetPosition() < length;
}

// Where the player's page stands ("<label>:<lineno>"), empty without a page.
std::string PagePlace() {
    IKScPlayer* player = AvgGetScPlayer();
    IKCDBNode* page = player != nullptr ? player->GetPageNode() : nullptr;
    if (page == nullptr) return {};
    IKCDBDataString* label = page->FindString("exec_ptr/label");
    IKCDBDataLong* line = page->FindLong("exec_ptr/lineno");
    return std::string(label != nullptr ? label->Get() : "") + ":" + std::to_string(line != nullptr ? line->Get() : -1);
}

}  // namespace

const char* AvgTopScreen() {
    if (AvgNameDialogWindow() != nullptr) return "name dialog";
    KestRootJob* root = KestIfSingleton<KestRootJob>::Get(IID_KestRootJobInstance);
    if (root == nullptr) return nullptr;
    const char* found = nullptr;
    KestJobEnumHandle h = root->BeginEnumReverse();
    for (KestJob* job = root->NextEnumReverse(h); job != nullptr && found == nullptr; job = root->NextEnumReverse(h)) {
        if (dynamic_cast<NameEnteryQueryWindow*>(job) != nullptr) found = "name query";
        else if (dynamic_cast<AvgCommonYesNo*>(job) != nullptr) found = "yes/no question";
        else if (dynamic_cast<AvgCommonMsgBox*>(job) != nullptr) found = "message";
        else if (dynamic_cast<AvgCommonMenu*>(job) != nullptr) found = "popup menu";
        else if (dynamic_cast<HistoyScreenJob*>(job) != nullptr) found = "history";
    }
    root->EndEnumReverse(h);
    return found;
}

const char* AvgRunActivity::Sample() {
    std::string page = PagePlace();
    const char* top = AvgTopScreen();
    std::string screen = top != nullptr ? top : "";
    const bool first = !started_;
    started_ = true;
    const bool turned = page != page_ && !page.empty();
    const bool shown = screen != screen_;
    page_ = std::move(page);
    screen_ = std::move(screen);
    if (first) return nullptr;
    if (turned) return "the last page turned";
    if (shown) return "the last screen opened or closed";
    if (SongPlaying()) return "the last song's first play-through";
    return nullptr;
}
