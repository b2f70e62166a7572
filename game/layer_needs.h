// The one list of what the game reads of its parts pictures' descriptions: for each picture the
// layers (and for the title's buttons the cells) that its screens place or cut things by. A
// picture whose description lacks one of them still loads and draws, but what stands on the
// layer stands at 0,0 with no size, or shows the whole first cell: a picture made from its PNG
// without its description would lose the screen's layout without a word. The game's log, the
// check (`kesttool scenario check`) and `kesttool game title` all read this list, so they name
// the same gaps in the same words.
//
//   ref_ptr<IKBg> picture = KestLoadBg(name, 5);
//   AvgLogPictureGaps(name, picture.get());   // once per run and picture, in log_system.txt
#pragma once
#include <string>
#include <vector>

#include "render/bg.h"

// What the game reads of a picture's description and the picture lacks, one line per layer
// (and one for too few cells), e.g.
//   picture "pic/parts/title/title.pgx": the description lacks layer %btn 0-4 (the title places
//   its buttons by it; without it they stand at 0,0)
// Nothing for a picture the list does not name or a null picture.
std::vector<std::string> AvgPictureGaps(const char* name, IKBg* picture);

// True when the picture's description has no four-number rect for entry n of the layer.
bool AvgLacksLayer(IKBg* picture, const char* layer, int32_t n);
// The line AvgPictureGaps gives for entry n of a listed layer, for a reader that names the
// gap itself as it reads it (the backlog, at each opening).
std::string AvgLayerGap(const char* name, const char* layer, int32_t n);

// Logs AvgPictureGaps once per run and picture, each line after the prefix of the screen that
// reads the layer (e.g. "AvgTitle: "). Readers call it where they load the picture by name.
void AvgLogPictureGaps(const char* name, IKBg* picture);

// AvgPictureGaps of every listed picture loaded by name, in the list's order; with a prefix,
// only the pictures of the screen of that log prefix (e.g. "AvgTitle"). A picture that is not
// there is skipped without asking the picture manager for it (no box): the game's report of
// missing files names it. For the tools.
std::vector<std::string> AvgDescriptionGaps(const char* screen = nullptr);

// The listed pictures, each once, in the list's order (for the tools' whole-description check).
std::vector<std::string> AvgLayeredPictures();
