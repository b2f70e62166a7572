// Plain text panels for the developer screens of the scenario player (the script checker's
// summary, the receiver's prompt). The player's layer may not include sprite code, so it
// reaches the text sprite through these helpers; a panel is a KestTextSprite underneath.
//
//   ref_ptr<KestSprite> panel = KestCreateTextPanel();   // null without a text font maker
//   KestTextPanelAddText(panel.get(), "OK");             // every helper accepts null
#pragma once
#include <cstdint>

#include "core/object.h"
#include "core/report.h"
#include "platform/types.h"

class KestSprite;

// A new, empty text sprite; null when no text font maker is published (tests and tools
// without fonts), since the text sprite cannot lay out text without one.
ref_ptr<KestSprite> KestCreateTextPanel();

// The text sprite's SetAutoSize, SetSize, AddText (markup), AddTextF and AddLineBreak. Each
// does nothing and answers E_FAIL for null or for a sprite that is not a text sprite.
HRESULT KestTextPanelSetAutoSize(KestSprite* panel, bool width, bool height);
HRESULT KestTextPanelSetSize(KestSprite* panel, int32_t width, int32_t height);
HRESULT KestTextPanelAddText(KestSprite* panel, const char* text);
HRESULT KestTextPanelAddTextF(KestSprite* panel, const char* format, ...) KEST_PRINTF_LIKE(2, 3);
HRESULT KestTextPanelAddLineBreak(KestSprite* panel);
