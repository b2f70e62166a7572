// The game's text styles: the five style strings S1 to S5 with which the game registers its
// font sets, and which font and style each of its font sets gets (AppClass::SetupFonts). The
// identifiers themselves are in core/guids.h ("Font sets"). The text window, the choice menu,
// the screens, the text tests and `kesttool text` use these strings; there is no other copy.
#pragma once
#include <cstdint>

#include "core/guids.h"
#include "platform/types.h"

// White text with a hard dark edge and an invisible shadow: the text window.
inline constexpr const char* AVG_STYLE_S1 =
    "<font color=FFFFFFFF color2=FFFFFFFF><shadow color=00000000 color2=00000000 dx=1 dy=1>"
    "<edge color=000000BF color2=000000BF size=2>";
// A blurred dark edge only: the glow layer under the text window's characters.
inline constexpr const char* AVG_STYLE_S2 = "<edge color=000000CF color2=000000CF size=2><blur x=15 y=4>";
// Black text with a white edge: the choice menu.
inline constexpr const char* AVG_STYLE_S3 = "<font color=000000FF><edge size=2 color=FFFFFFFF>";
// Pale text with a thin dark blue edge: save slots, lists, menu labels.
inline constexpr const char* AVG_STYLE_S4 = "<font color=F2F8F9FF><edge size=1 color=1D3663FF>";
// White to lilac with a soft edge and shadow.
inline constexpr const char* AVG_STYLE_S5 =
    "<font color=FFFFFFFF color2=A5AAC5FF><edge size=1 color=969BB77F><shadow dx=1 dy=1 color=62769B7F>";

// The game's six fonts, in the order SetupFonts creates them.
enum AvgFont : int32_t { AVG_FONT_F10, AVG_FONT_F12, AVG_FONT_F16, AVG_FONT_F18, AVG_FONT_NAME, AVG_FONT_TEXT, AVG_FONT_COUNT };

// One registration: a font set, its font and its style string.
struct AvgFontSetEntry {
    GUID id;
    AvgFont font;
    const char* tags;
};

// The single font sets, in the order they are registered (after the text-window styles).
inline constexpr AvgFontSetEntry AVG_SINGLE_FONT_SETS[] = {
    {FONTSET_TextGlow, AVG_FONT_TEXT, AVG_STYLE_S2},     // glow under the text window's text and name
    {FONTSET_TextGlowRuby, AVG_FONT_F10, AVG_STYLE_S2},  // ruby of that glow
    {FONTSET_ChoiceItem, AVG_FONT_F18, AVG_STYLE_S3},    // choice menu items
    {FONTSET_SaveSmall, AVG_FONT_F10, AVG_STYLE_S4},     // save slots and save information
    {FONTSET_SaveMedium, AVG_FONT_F12, AVG_STYLE_S4},    // save slots
    {FONTSET_SaveLarge, AVG_FONT_F16, AVG_STYLE_S4},     // save slots, configuration lists
    {FONTSET_SaveInfo, AVG_FONT_F16, AVG_STYLE_S4},      // save information
    {FONTSET_Unused, AVG_FONT_F16, AVG_STYLE_S5},        // registered, selected by no screen
    {FONTSET_MenuLabel, AVG_FONT_NAME, AVG_STYLE_S4},    // popup menus, dialogs, headings, name entry
};

// The text window's styles: every font set in S1; text and name in the text font, ruby in F10.
inline constexpr AvgFont AVG_TEXT_STYLE_FONTS[3] = {AVG_FONT_TEXT, AVG_FONT_TEXT, AVG_FONT_F10};
inline constexpr int32_t AVG_TEXT_STYLE_COUNT = 10;
