// The page's sound line (see page_sound_line.h).
#include "tools/common/page_sound_line.h"

#include "audio/music_mng.h"
#include "core/guids.h"
#include "core/singleton.h"
#include "data/cdb.h"
#include "director/kest_sc_director.h"

// Each source may be missing: a value that cannot be read prints as 0 and a voice as "off". With
// no page, no music manager and no director the line is "music 0 0 voice off wait 0".
std::string KestPageSoundLine(KestScDirector* director, IKCDBNode* page) {
    IKCDBDataLong* no = page != nullptr ? page->FindLong("music/no") : nullptr;
    IKMusicMng* music = KestIfSingleton<IKMusicMng>::Get(IID_KestMusicMngInstance);
    KestScVoiceMng* voices = director != nullptr ? director->GetVoiceMng() : nullptr;
    return "music " + std::to_string(no != nullptr ? no->Get() : 0) + " " +
           std::to_string(music != nullptr ? music->GetSubVolume() : 0) + " voice " +
           (voices != nullptr && voices->IsPlaying() ? "on" : "off") + " wait " +
           std::to_string(director != nullptr ? director->GetWaitTime() : 0);
}
