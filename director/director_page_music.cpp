// KestScDirector::PlayPageMusic: the page's music against the previous page's: a new piece,
// the music stopped, or only its volume moved by the music ramp.
#include <string>

#include "audio/music_mng.h"
#include "core/guids.h"
#include "core/singleton.h"
#include "data/cdb.h"
#include "director/kest_sc_director.h"
#include "director/page_flow.h"
#include "scenario/sc_player.h"
#include "scenario/sc_scenario.h"

void KestScDirector::PlayPageMusic(IKCDBNode* page, IKCDBNode* prev) {
    if (page == nullptr) return;
    IKMusicMng* music = KestIfSingleton<IKMusicMng>::Get(IID_KestMusicMngInstance);
    KestScMusicMng* ramp = musicMng_.get();
    auto duration = [&](const char* key) { return KestBoundPageDuration(page->GetLong(key)->Get(), key); };
    auto stop = [&]() {
        if (music != nullptr) music->Stop(duration("page_setting/music_fade/fadeout_time"));
    };
    const int32_t a = page->GetLong("music/no")->Get();
    // A null previous page (a direct caller) counts as -1: a first page without music stops
    // whatever plays.
    const int32_t b = prev != nullptr ? prev->GetLong("music/no")->Get() : -1;
    if (a == 0) {
        if (b != 0) stop();
        return;
    }
    const int32_t volume = KestBoundPageVolume(page->GetLong("music/volume")->Get());
    if (a == b && prev != nullptr) {
        const int32_t before = KestBoundPageVolume(prev->GetLong("music/volume")->Get());
        if (volume != before && ramp != nullptr) {
            ramp->Start(before, volume, duration("page_setting/music_fade/volchange_time"));
        }
        return;
    }
    IKScPlayer* player = player_.get();
    IKCDBNode* table = player != nullptr ? player->GetTableNode() : nullptr;
    IKCDBNode* entry = table != nullptr ? table->FindNode(("music/" + std::to_string(a)).c_str()) : nullptr;
    if (entry == nullptr) {
        // The page plays on in silence: the row that names no piece is named in the log.
        if (auto* scenario = dynamic_cast<KestScenario*>(player)) {
            scenario->LogRowLoss("KestScDirector: the music table (_music) has no piece " + std::to_string(a) +
                                 "; the music stops");
        }
        stop();
        return;
    }
    const int32_t fadeOut = duration("page_setting/music_fade/fadeout_time");
    const int32_t fadeIn = duration("page_setting/music_fade/fadein_time");
    const bool loop = entry->GetLong("loop")->Get() != 0;
    int32_t from = page->GetLong("music/from")->Get();
    if (from == 0) from = entry->GetLong("start_pos")->Get();
    const std::string path = std::string("music/") + entry->GetString("filename")->Get();
    // A piece that does not open is named by the music manager, with its cause.
    if (music != nullptr) music->PlayFile(path.c_str(), loop, fadeIn, fadeOut, from);
    if (ramp != nullptr) ramp->Start(volume, volume, 0);
}
