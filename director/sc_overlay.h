// Helpers of the page planes: the overlay text "name,x,y,alpha", the letterbox picture and the
// letterbox bars' animation.
#pragma once
#include <cstdint>
#include <string>

#include "core/object.h"
#include "render/bg.h"

struct KestOverlayText {
    std::string name;
    int32_t x = 0;
    int32_t y = 0;
    int32_t alpha = 255;
    // What the reading took and left, for the loss lines (KestOverlayLosses): the text each
    // number was read from (empty when not given), and the text past the last one read, with
    // whether an empty part ended the reading there.
    std::string given[3];
    std::string dropped;
    bool endedAtEmpty = false;
};

// Fields separated by ",": the picture name, then x, y and alpha (blanks after a comma
// skipped, numbers read by the saturating reader). Without a "," (or with an empty name field)
// the whole text is the name; an empty field ends the parse, its value read from the rest.
KestOverlayText KestParseOverlayText(const std::string& text);

// An 800 x 600 picture, clear, with black bars 75 pixels high at the top and the bottom.
ref_ptr<IKBg> KestCreateLetterboxPicture();

// The bars' y while they enter (mode != 0) or leave (mode 0), t ms into a total-ms animation:
// u = sin(c / total * 3.141592 * 0.5) in single precision, values truncated.
void KestZoomBarPositions(int32_t mode, int32_t t, int32_t total, int32_t* top, int32_t* bottom);
