// The protagonist's name: the query window that asks whether to keep, change or reset it, and
// the small dialog (drawn by the platform over the main window) that edits the family and
// given names, with the checks every accepted name passes.
//
//   AvgSetNameDialogNames(last, first);
//   if (const int32_t id = AvgOpenNameDialog(); id != 0) AvgWaitNameDialog();
//   AvgGetNameDialogNames(last, first);
#pragma once
#include <cstdint>
#include <string>

#include "platform/dialog_box.h"
#include "platform/types.h"

// Answers of the query window: the indexes of its three buttons.
enum : int32_t { AVG_NAME_QUERY_DECIDE = 0, AVG_NAME_QUERY_CHANGE = 1, AVG_NAME_QUERY_DEFAULT = 2 };

// Shows the prompt (CP932, markup) under the root job at the order, at the position or centred
// (position null); steps frames until a button fires and the window has closed. Without a
// root job the answer is 0 (keep).
int32_t AvgRunNameQueryWindow(const char* text, int32_t order, const POINT* position);

// The dialog's names: family name, given name (CP932). The dialog shows them, an accepted OK
// replaces them.
void AvgSetNameDialogNames(const char* last, const char* first);
void AvgGetNameDialogNames(std::string& last, std::string& first);
// Opens the dialog over the main window, centred, with the input method on, and registers it
// in the application's dialog table: its id there, or 0 when no dialog could be made.
int32_t AvgOpenNameDialog();
// Steps frames until the dialog is gone (OK both names enabled only), then switches the main
// window's input method off and steps three more frames. A quit leaving the wait destroys the
// dialog, unregisters it and clears "win_dialog/active" and "win_dialog/hwnd".
void AvgWaitNameDialog();
// The dialog procedure: names in, OK with its limits and checks, cancel and close.
BOOL AvgNameDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// True when both names pass (the given name first); each refusal shows its box, owned by
// `owner`.
bool AvgCheckNames(HWND owner, const char* given, const char* family);
// True when the name (CP932) passes: full-width characters only, none of the reserved
// symbols, and with a list (entries CP932, ending with null) no entry inside it.
bool AvgCheckNameText(HWND owner, const char* name, const char* const* refused);
// The refusal lists (CP932, null-terminated).
const char* const* AvgRefusedGivenNames();
const char* const* AvgRefusedFamilyNames();

// The dialog's template 104 as a record.
const kp::DialogTemplate& AvgNameDialogTemplate();
// The open dialog, or null.
HWND AvgNameDialogWindow();
// Creates the dialog over `owner` (AvgOpenNameDialog's work without the application): the
// tools and tests use it.
HWND AvgCreateNameDialog(HWND owner);
