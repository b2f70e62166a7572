// The add-on folders and archives of a game folder, mounted as the game mounts them at
// start-up: each entry of a comma-separated list (the "archive/add" key of "config.cfg") joins
// the stream manager's search under the alias its "alias" member names, so that names under
// that alias are found in the add-on too. The game's init step and `kesttool scenario play`
// both mount through it, after the player has set its folders (which empties the aliases).
//
//   AvgMountAddOns(ConfigInfo("config.cfg").ReadSetting("archive/add"));
#pragma once
#include <string>

// An entry without a readable "alias" member, with an empty one or one longer than 255 bytes,
// or whose name leaves the game folder, is left out and named once in the system log with
// the cause.
void AvgMountAddOns(const std::string& list);
