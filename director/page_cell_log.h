// What the director reads past in a page without using it, named with the script row: the page
// flag's words and fields, the overlay cell's numbers, and table entries a page names that the
// tables lack. The play stays as it is; these only say so, in "log_system.txt" while playing
// (PlayPage, the picture loaders) and as findings of `kesttool scenario check`, which calls the
// same readers on the cells as written.
#pragma once
#include <string>
#include <vector>

class IKCDBNode;
class IKScPlayer;

// "<file>(<row>): <what>" at the player's current row (the scenario player's row-loss line);
// without a scenario player, the line alone.
void KestDirectorRowLoss(IKScPlayer* player, const std::string& what);

// The causes of a "%pageflag%" cell: a first field that is no flow word, a wait that is no
// number, a true/false field that is neither, fields past those its word reads.
std::vector<std::string> KestPageFlagLosses(const std::string& flag);

// The causes of an "%ov%" cell "name,x,y,alpha": numbers that are no whole numbers, an alpha
// outside 0 to 255 (shown as its low byte), parts past the fourth.
std::vector<std::string> KestOverlayLosses(const std::string& overlay);

// Names the page's flag and overlay losses (KestPageFlagLosses, KestOverlayLosses) at the
// player's row; PlayPage calls it once per page.
void KestLogPageCellLosses(IKScPlayer* player, IKCDBNode* page);
