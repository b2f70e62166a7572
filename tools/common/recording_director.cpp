// KestRecordingDirector (see recording_director.h).
#include "tools/common/recording_director.h"

#include "core/face_marks.h"
#include "data/cdb.h"
#include "scenario/sc_player.h"

std::string KestNodeValueText(IKCDBNode* node, const char* path) {
    IKCDBData* value = node != nullptr ? node->GetData(path) : nullptr;
    if (value == nullptr) return std::string();
    if (value->GetType() == KEST_CDB_STRING) return static_cast<IKCDBDataString*>(value)->Get();
    if (value->GetType() == KEST_CDB_LONG) return std::to_string(static_cast<IKCDBDataLong*>(value)->Get());
    return std::string();
}

namespace {

std::string Value(IKCDBNode* node, const char* path) { return KestNodeValueText(node, path); }

// A missing value or one of another type reads as 0, so a menu item without "show" prints 0 and is
// never taken as selectable, which needs 1.
int32_t Long(IKCDBNode* node, const char* path) {
    IKCDBData* value = node != nullptr ? node->GetData(path) : nullptr;
    if (value == nullptr || value->GetType() != KEST_CDB_LONG) return 0;
    return static_cast<IKCDBDataLong*>(value)->Get();
}

}  // namespace

// Lists hidden and disabled items too, in menu order. Ids 3 and 5 could give " [3:1:Go]
// [5:2:Stay]"; the leading space lets a caller put its own word directly in front.
std::string KestMenuItemsText(IKCDBNode* menu) {
    std::string text;
    IKCDBData* order = menu != nullptr ? menu->GetData("menu_info/order") : nullptr;
    if (order == nullptr || order->GetType() != KEST_CDB_LONGARRAY) return text;
    auto* ids = static_cast<IKCDBDataLongArray*>(order);
    for (int32_t i = 0; i < ids->GetCount(); ++i) {
        const std::string item = "menu_item/" + std::to_string(ids->GetAt(i));
        text += " [" + std::to_string(ids->GetAt(i)) + ":" + std::to_string(Long(menu, (item + "/show").c_str())) + ":" +
                Value(menu, (item + "/text").c_str()) + "]";
    }
    return text;
}

bool KestMenuOffers(IKCDBNode* menu, int32_t id) {
    IKCDBData* order = menu != nullptr ? menu->GetData("menu_info/order") : nullptr;
    if (order == nullptr || order->GetType() != KEST_CDB_LONGARRAY) return false;
    auto* ids = static_cast<IKCDBDataLongArray*>(order);
    for (int32_t i = 0; i < ids->GetCount(); ++i) {
        // The first match settles it. An item that has "show" 1 but is not listed in the order
        // never gets here and is not offered.
        if (ids->GetAt(i) == id) return Long(menu, ("menu_item/" + std::to_string(id) + "/show").c_str()) == 1;
    }
    return false;
}

std::string KestRecordingDirector::Text() const {
    std::string out;
    for (const std::string& line : lines_) out += line + "\n";
    return out;
}

void KestRecordingDirector::Record(const std::string& cp932) {
    // Leaves before the conversion when nobody would get the line.
    if (!keepLines_ && !sink_) return;
    std::string line = KestTextForPerson(cp932);
    // The sink has to come before the list, since the line is moved into the list and its text is
    // gone from here afterwards.
    if (sink_) sink_(line);
    if (keepLines_) lines_.push_back(std::move(line));
}

// The pointer is kept without a reference, so the player has to stay alive until Term clears it.
// Without a player PlayPage still records a page line, with its fields empty.
HRESULT KestRecordingDirector::Init(IKScPlayer* player) {
    player_ = player;
    Record("init");
    return S_OK;
}

HRESULT KestRecordingDirector::Term() {
    player_ = nullptr;
    Record("term");
    return S_OK;
}

HRESULT KestRecordingDirector::FillSaveInfo(IKCDBNode*) {
    Record("saveinfo");
    return S_OK;
}

KEST_SC_SEQ_RESULT KestRecordingDirector::PlayPage() {
    IKCDBNode* page = player_ != nullptr ? player_->GetPageNode() : nullptr;
    // Record makes the same test, but only after its argument has been built; testing here saves
    // the four lookups and the string for a silent director.
    if (keepLines_ || sink_) {
        Record("page " + Value(page, "exec_ptr/label") + ":" + Value(page, "exec_ptr/lineno") + " [" +
               Value(page, "text/name") + "] [" + Value(page, "text/text") + "]");
    }
    // Counted before the limit is tested: with a limit of 2 the third call makes the count 3 and
    // ends the run, and a limit of 0 ends it on the first page. The page past the limit is still
    // recorded and counted, but takes no queued result.
    ++pages_;
    if (pageLimit_ >= 0 && pages_ > pageLimit_) return KEST_SC_SEQ_END;
    if (pageResults_.empty()) return KEST_SC_SEQ_CONTINUE;
    const KEST_SC_SEQ_RESULT result = pageResults_.front();
    pageResults_.pop_front();
    return result;
}

HRESULT KestRecordingDirector::ReservedA(const char* label) {
    Record(std::string("label ") + (label != nullptr ? label : ""));
    return S_OK;
}

KEST_SC_SEQ_RESULT KestRecordingDirector::RunChoiceMenu(IKCDBNode* menu) {
    const std::string line = "menu" + KestMenuItemsText(menu);
    int32_t chosen = -1;
    IKCDBData* order = menu != nullptr ? menu->GetData("menu_info/order") : nullptr;
    if (order != nullptr && order->GetType() == KEST_CDB_LONGARRAY) {
        auto* ids = static_cast<IKCDBDataLongArray*>(order);
        // Stops at the first selectable item, which is the choice when no id is queued.
        for (int32_t i = 0; i < ids->GetCount() && chosen < 0; ++i) {
            const int32_t id = ids->GetAt(i);
            if (Long(menu, ("menu_item/" + std::to_string(id) + "/show").c_str()) == 1) chosen = id;
        }
    }
    // A queued id replaces that pick without a check that the menu offers it, and it is used up
    // even when the menu is null. A negative one ends in "-> none".
    if (!menuChoices_.empty()) {
        chosen = menuChoices_.front();
        menuChoices_.pop_front();
    }
    if (chosen < 0 || menu == nullptr) {
        Record(line + " -> none");
        return KEST_SC_SEQ_END;
    }
    menu->GetLong("result/id")->Set(chosen);
    Record(line + " -> " + std::to_string(chosen));
    return KEST_SC_SEQ_CONTINUE;
}

HRESULT KestRecordingDirector::CheckPage(IKScPlayer*, IKCDBNode*, IKStream*) {
    Record("check");
    return S_OK;
}

// Records the command word with its parameters, such as "command wait [500]" for one parameter,
// and runs nothing. Parameters that are not a string array are left out of the line. Each call
// takes one queued result.
KEST_SC_SEQ_RESULT KestRecordingDirector::ExecCommand(IKCDBNode* page) {
    std::string line = "command " + Value(page, "sequence/command");
    IKCDBData* params = page != nullptr ? page->GetData("sequence/param") : nullptr;
    if (params != nullptr && params->GetType() == KEST_CDB_STRINGARRAY) {
        auto* list = static_cast<IKCDBDataStringArray*>(params);
        for (int32_t i = 0; i < list->GetCount(); ++i) line += std::string(" [") + list->GetAt(i) + "]";
    }
    Record(line);
    if (commandResults_.empty()) return KEST_SC_SEQ_CONTINUE;
    const KEST_SC_SEQ_RESULT result = commandResults_.front();
    commandResults_.pop_front();
    return result;
}

HRESULT KestRecordingDirector::ShowHistory(IKCDBNode*, int32_t) {
    Record("history");
    return S_OK;
}

void KestRecordingDirector::ReservedB() { Record("config-applied"); }
