// The save and load screen: one modal screen over the game, in mode 0 to save the play into
// one of fifty slot files "save/data001.sav" .. "save/data050.sav", in mode 1 to choose a slot
// file or one of the player's "history" and "autosave" saves to load. A chosen load is not
// run here: the screen parks the save stream as the player's return stream and answers false,
// and the caller restarts the session from it.
//
//   if (!AVGSaveLoadScreen().Run(1)) { /* the player holds the chosen save */ }
#pragma once
#include <cstdint>

#include "core/object.h"

class AVGSaveLoadScreen : public KestObject {
public:
    ~AVGSaveLoadScreen() override;

    // Runs the screen until it is left: true without a load (close button, Escape, right
    // button), false when a load was chosen.
    bool Run(int32_t mode);
};
