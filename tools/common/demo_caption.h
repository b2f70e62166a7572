// Captions drawn into the demo game's pictures: the words on its buttons, tabs, titles and
// plates and the digits of its number pictures, written in the game's language with the
// engine's own glyph maker (KestFont) from the proportional IPA gothic face, the way the
// demo's ".ft" fonts are made. The face comes from the package that scripts/bootstrap
// installs, so every machine draws the same bytes.
//
//   KestDemoCaptions text;
//   if (!text.Ready(error)) return false;                       // the face is missing
//   text.Centred(picture, "決定", {0, 0, 90, 36}, 18, 0xFFFFFFFF, 0xFF000000);
//   ...
//   if (!text.Check(error)) return false;                       // a caption had no glyph
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "core/object.h"
#include "tools/common/demo_picture.h"
#include "tools/common/demo_textwin.h"

class KestFont;

// The package that holds the captions' face.
inline constexpr const char* KEST_DEMO_CAPTION_PACKAGE = "fonts-ipafont-gothic";

class KestDemoCaptions {
public:
    KestDemoCaptions();
    ~KestDemoCaptions();
    KestDemoCaptions(const KestDemoCaptions&) = delete;
    KestDemoCaptions& operator=(const KestDemoCaptions&) = delete;

    // False, with the package to install, when the IPA proportional gothic face is not there
    // (another face would draw other bytes).
    bool Ready(std::string& error);

    // The width of the text's widest line and the height of its lines, at the font's cell
    // height `height` (lines are "\n" separated, UTF-8).
    int32_t Width(const std::string& utf8, int32_t height);
    int32_t Height(const std::string& utf8, int32_t height);

    // Draws the text with its first line's cell at (x, y), each glyph's coverage blended over
    // the picture in `colour`; with a `shadow` colour (alpha not 0) the glyph is first drawn
    // one pixel right and down in it, which keeps thin strokes readable on any face.
    void Draw(KestDemoPicture& picture, const std::string& utf8, int32_t x, int32_t y, int32_t height, uint32_t colour,
              uint32_t shadow = 0);
    // The same, each line centred in the rectangle and the block centred on its height.
    void Centred(KestDemoPicture& picture, const std::string& utf8, const KestDemoRect& r, int32_t height, uint32_t colour,
                 uint32_t shadow = 0);

    // The same at the largest height up to `height` (down to 8) at which every line fits the
    // rectangle's width less `margin` on each side.
    void Fitted(KestDemoPicture& picture, const std::string& utf8, const KestDemoRect& r, int32_t height, int32_t margin,
                uint32_t colour, uint32_t shadow = 0);

    // The same at the largest height from `height` down to `smallest` at which every line fits
    // the rectangle less `margin` on each side, across and down. A caption that does not fit
    // even at `smallest` is not drawn, and Check reports it: drawn smaller it would not be read,
    // so the caption itself must change (a shorter word, or two lines broken between words).
    void Readable(KestDemoPicture& picture, const std::string& utf8, const KestDemoRect& r, int32_t height, int32_t smallest,
                  int32_t margin, uint32_t colour, uint32_t shadow = 0);

    // False with the first text that could not be drawn (no code-page form, no glyph, no room).
    bool Check(std::string& error) const;

private:
    KestFont* Font(int32_t height);
    void Line(KestDemoPicture& picture, const std::string& sjis, int32_t x, int32_t y, int32_t height, uint32_t colour);
    int32_t LineWidth(const std::string& sjis, int32_t height);

    std::map<int32_t, ref_ptr<KestFont>> fonts_;
    std::string failed_;
};

// The ten digits 0 to 9 in ten cells of w x h side by side, each centred in its cell in the
// colour with a dark shadow, on a clear ground: the digit pictures of the number sprites.
KestDemoPicture KestDemoDigitStrip(KestDemoCaptions& text, int32_t w, int32_t h, uint32_t colour);
// For tests reading digits off a captured frame (`frameW` x `frameH`, 0x..RRGGBB): the digit of
// the strip whose cell the frame shows with its top left at (x, y), known by the strip's opaque
// pixels, which the frame shows in their own colour whatever lies behind. Of the digits whose
// opaque pixels all show there, the one with the most (a digit's strokes may lie inside
// another's); -1 when none does.
int32_t KestDemoShownDigit(const KestDemoPicture& strip, const uint32_t* frame, int32_t frameW, int32_t frameH, int32_t x, int32_t y);
