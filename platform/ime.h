// The input method of a window: its open status. With SDL, text input follows the status of
// the window that has the keyboard (a dialog's items share the dialog's); a new window starts
// open. Headless keeps the status only: script text arrives whatever it is.
#pragma once
#include "platform/types.h"

struct KpImeContext;
using HIMC = KpImeContext*;

namespace kp {

// The input context of a window (null for a dead window); give it back with ImmReleaseContext.
HIMC ImmGetContext(HWND hwnd);
BOOL ImmReleaseContext(HWND hwnd, HIMC context);
BOOL ImmSetOpenStatus(HIMC context, BOOL open);
BOOL ImmGetOpenStatus(HIMC context);

}  // namespace kp
