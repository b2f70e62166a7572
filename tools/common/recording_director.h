// KestRecordingDirector: a scene director for tests and tools that plays nothing and writes
// one UTF-8 line per call instead:
//
//   init | term | label <key> | page <exec label>:<lineno> [<name>] [<text>]
//   menu [<id>:<show>:<text>] ... -> <id> | command <word> [<param>] ...
//   check | saveinfo | history | config-applied
//
// PlayPage and ExecCommand answer from queues (1 when a queue is empty); past the page limit
// every page answers 2. RunChoiceMenu takes the ids from a queue, else the first item whose
// "show" is 1, writes it to "result/id" and answers 1 ("-> none" and 2 when nothing can be
// picked). The stage operations (layers, windows, planes) do nothing. A sink sees every line
// as it is written (kesttool scenario trace prints them so); a director that keeps no lines
// and has no sink writes nothing at all (the benchmarks' silent director).
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/object.h"
#include "director/sc_director.h"

class IKCDBNode;

// A value of a node looked up without creating it, as the page lines print it: a string's
// text, a long's digits, else "" (CP932 as stored).
std::string KestNodeValueText(IKCDBNode* node, const char* path);

// The items of a choice menu node in "menu_info/order" as the menu lines print them:
// " [<id>:<show>:<text>]" each (CP932 as stored; "" for a node without items).
std::string KestMenuItemsText(IKCDBNode* menu);

// Whether the menu offers the entry of that id: listed in "menu_info/order" and shown
// selectable ("show" 1). A hidden entry, one shown disabled or an id no entry has cannot be
// chosen; the previews refuse such an --answers id instead of handing the menu an id the player
// would reject.
bool KestMenuOffers(IKCDBNode* menu, int32_t id);

class KestRecordingDirector : public KestUnknown<IKScDirector> {
public:
    KestRecordingDirector() = default;

    // The lines written so far, oldest first.
    const std::vector<std::string>& Lines() const { return lines_; }
    void ClearLines() { lines_.clear(); }
    // Whether lines are kept in Lines() (the default).
    void SetKeepLines(bool keep) { keepLines_ = keep; }
    // Called with every line (UTF-8) as it is written; an empty function for none.
    void SetLineSink(std::function<void(const std::string&)> sink) { sink_ = std::move(sink); }
    // All lines joined, each followed by "\n".
    std::string Text() const;

    void QueuePageResult(KEST_SC_SEQ_RESULT result) { pageResults_.push_back(result); }
    void QueueCommandResult(KEST_SC_SEQ_RESULT result) { commandResults_.push_back(result); }
    void QueueMenuChoice(int32_t id) { menuChoices_.push_back(id); }
    // Pages after the first `limit` answer 2 (a negative limit: no limit).
    void SetPageLimit(int32_t limit) { pageLimit_ = limit; }
    int32_t GetPageCount() const { return pages_; }
    IKScPlayer* GetPlayer() const { return player_; }

    // IKScDirector
    HRESULT Start() override { return S_OK; }
    HRESULT Stop() override { return S_OK; }
    bool IsStarted() override { return false; }
    KestSprite* GetRootSprite() override { return nullptr; }
    HRESULT Init(IKScPlayer* player) override;
    HRESULT Term() override;
    HRESULT FillSaveInfo(IKCDBNode* info) override;
    KEST_SC_SEQ_RESULT PlayPage() override;
    HRESULT ReservedA(const char* label) override;
    KEST_SC_SEQ_RESULT RunChoiceMenu(IKCDBNode* menu) override;
    HRESULT CheckPage(IKScPlayer* player, IKCDBNode* page, IKStream* messages) override;
    KEST_SC_SEQ_RESULT ExecCommand(IKCDBNode* page) override;
    HRESULT ShowHistory(IKCDBNode* history, int32_t reserved) override;
    uint32_t BuildPlanes(IKCDBNode*) override { return 0; }
    KestScTextWindow* GetTextWindow() override { return nullptr; }
    KestScMenuWindow* GetMenuWindow() override { return nullptr; }
    IKScLayer* CreateLayer(const char*, int32_t) override { return nullptr; }
    HRESULT RemoveLayer(const char*) override { return E_FAIL; }
    IKScLayer* GetLayer(const char*) override { return nullptr; }
    int32_t GetLayerCount() override { return 0; }
    const char* GetLayerName(int32_t) override { return nullptr; }
    IKScLayer* GetLayerAt(int32_t) override { return nullptr; }
    void ReservedB() override;
    void BreakWait() override {}
    ~KestRecordingDirector() override = default;

private:
    // Appends one line given in CP932 (converted to UTF-8; bytes that do not convert become '?').
    void Record(const std::string& cp932);

    std::vector<std::string> lines_;
    bool keepLines_ = true;
    std::function<void(const std::string&)> sink_;
    std::deque<KEST_SC_SEQ_RESULT> pageResults_;
    std::deque<KEST_SC_SEQ_RESULT> commandResults_;
    std::deque<int32_t> menuChoices_;
    int32_t pageLimit_ = -1;
    int32_t pages_ = 0;
    IKScPlayer* player_ = nullptr;  // kept between init and term (not counted)
};
