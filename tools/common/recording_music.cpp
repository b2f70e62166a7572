// The hand-set music manager's publication.
#include "tools/common/recording_music.h"

#include "core/guids.h"
#include "core/interface_mng.h"

void KestRecordingMusic::Publish() { KestRegisterInstance(IID_KestMusicMngInstance, this); }
// Registers null whatever the identifier holds, so a manager published later under it is replaced
// too.
void KestRecordingMusic::Withdraw() { KestRegisterInstance(IID_KestMusicMngInstance, nullptr); }
