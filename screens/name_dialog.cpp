// Stand-ins of the name query and the name dialog (see name_dialog.h).
#include "screens/name_dialog.h"

#include <string>

#include "game/stand_in_log.h"

AvgNameStandInScript& AvgNameStandIns() {
    static AvgNameStandInScript script;
    return script;
}

int32_t AvgRunNameQueryWindow(const char* text, int32_t priority, const POINT*) {
    AvgRecordStandIn("AvgRunNameQueryWindow " + std::to_string(priority));
    AvgNameStandInScript& script = AvgNameStandIns();
    script.lastQueryText = text != nullptr ? text : "";
    if (script.answers.empty()) return AVG_NAME_QUERY_DECIDE;
    const int32_t answer = script.answers.front();
    script.answers.pop_front();
    return answer;
}

void AvgSetNameDialogNames(const char* last, const char* first) {
    AvgRecordStandIn("AvgSetNameDialogNames");
    AvgNameStandInScript& script = AvgNameStandIns();
    script.last = last != nullptr ? last : "";
    script.first = first != nullptr ? first : "";
}

int32_t AvgOpenNameDialog() {
    AvgRecordStandIn("AvgOpenNameDialog");
    return AvgNameStandIns().dialogId;
}

void AvgWaitNameDialog() {
    AvgRecordStandIn("AvgWaitNameDialog");
    AvgNameStandInScript& script = AvgNameStandIns();
    if (script.edits) {
        script.last = script.editedLast;
        script.first = script.editedFirst;
    }
}

void AvgGetNameDialogNames(std::string& last, std::string& first) {
    last = AvgNameStandIns().last;
    first = AvgNameStandIns().first;
}
