// The sound state of the page a director is playing, as one line for the developer tools that
// print pages: "music <no> <sub-volume> voice on|off wait <ms>" (the page's music number, the
// music manager's sub-volume, whether a voice of the page plays, and the page's wait time).
//
//   std::string line = "page 3 " + KestPageSoundLine(director, player->GetPageNode());
#pragma once
#include <string>

class IKCDBNode;
class KestScDirector;

std::string KestPageSoundLine(KestScDirector* director, IKCDBNode* page);
