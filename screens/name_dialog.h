// The protagonist's name: the query window that asks whether to keep, change or reset it, and
// the small name dialog that edits the family and given names.
//
// Not built yet: the functions are stand-ins that record their calls (game/stand_in_log.h) and
// answer from AvgNameStandIns(), which a test may script; by default the query decides (0) and
// no dialog opens (id 0).
#pragma once
#include <cstdint>
#include <deque>
#include <string>

#include "platform/types.h"

// Answers of the query window.
enum : int32_t { AVG_NAME_QUERY_DECIDE = 0, AVG_NAME_QUERY_CHANGE = 1, AVG_NAME_QUERY_DEFAULT = 2 };

// Shows the text (CP932, markup) above everything at the priority; position null: centred.
int32_t AvgRunNameQueryWindow(const char* text, int32_t priority, const POINT* position);
// The dialog's initial names: family name, given name.
void AvgSetNameDialogNames(const char* last, const char* first);
// Opens the dialog; its small dialog id, or 0 when none opened.
int32_t AvgOpenNameDialog();
// Runs frames until the dialog is gone.
void AvgWaitNameDialog();
// The dialog's two names (the initial ones when it was cancelled or never opened).
void AvgGetNameDialogNames(std::string& last, std::string& first);

// What the stand-ins answer.
struct AvgNameStandInScript {
    std::deque<int32_t> answers;  // the query's answers in turn; 0 once empty
    int32_t dialogId = 0;         // what AvgOpenNameDialog answers
    bool edits = false;           // the dialog hands back the names below
    std::string editedLast, editedFirst;
    std::string last, first;      // the dialog's current names
    std::string lastQueryText;    // the text of the last query
};
AvgNameStandInScript& AvgNameStandIns();
