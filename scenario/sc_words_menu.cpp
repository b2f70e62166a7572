// The interpreter's choice menus ($menu_begin ... $menu_item ... $menu_end) and jump tables
// ($jump_begin ... $jump_item ... $jump_end). The begin word reads the rows of its script
// line itself: it collects the items into a menu node, has the director show it (a jump
// table only in the developer's debug mode) and goes to the chosen item's label; the rows it
// read are never run. In the checker's mode it only looks at those rows.
//
// The menu node: "menu_info/title", "menu_info/param" (the mode), "menu_info/order" (the item
// ids in row order), "menu_item/<id>" with "text", "jump", "jumpflag", "show" (1 offered, 0
// not, 2 shown but not selectable), and "result/id" written by the menu window.
//
// Two modes tie a menu to the gallery's scene replay ("%memory%" not 0): "mem_only" menus are
// shown only in a replay and remember the choice without jumping; a later "mem_no" menu jumps
// at once to the remembered item in a replay and is an ordinary menu in a play.
#include <map>
#include <string>
#include <utility>

#include "core/report.h"
#include "data/csv_read.h"
#include "platform/text.h"
#include "scenario/sc_cdb_find.h"
#include "scenario/sc_cell_loss.h"
#include "scenario/sc_command_cell.h"
#include "scenario/sc_word_list.h"
#include "scenario/sc_word_param_loss.h"
#include "scenario/sc_words.h"
#include "sprite/text_sprite.h"

namespace {

constexpr int32_t kFollowFlagItem = 99999;  // the jump table's first item: follow "%jump%"
constexpr const char* kMenuDisable = "$menu_disable";  // "$menu_disable <id>": shown, not selectable

std::string ItemPath(int32_t id, const char* key) { return "menu_item/" + std::to_string(id) + "/" + key; }

// The label of an item; empty when the item or its label is missing.
std::string ItemLabel(IKCDBNode* menu, int32_t id) {
    IKCDBDataString* jump = KestScFindString(menu, ItemPath(id, "jump").c_str());
    return jump != nullptr ? std::string(jump->Get()) : std::string();
}

// The position of the first whole character of `text` from `from` (and before `until`) that is
// `mark`, or npos.
size_t FindWhole(const std::string& text, const std::string& mark, size_t from, size_t until = std::string::npos) {
    for (size_t i = from; i < text.size() && i < until; i += kp::SjisCharLen(text, i)) {
        if (text.compare(i, mark.size(), mark) == 0) return i;
    }
    return std::string::npos;
}

// The length of the markup piece at `at` of an entry's text, and in `shown` the bytes of what
// it draws on the line, read as the menu window's text sprite reads its markup: "\" shows the
// character after it; a mark "<...>" or "＜...＞" draws the base of a ruby ("base=reading",
// "base＝reading") and nothing else (a colour "#...", a mark the sprite refuses); a mark that is
// not closed counts as the characters it is made of, the most it could show. A closing bracket
// is looked for within the byte bound only: a mark that closes past it does not fit, and a cell
// of many opening brackets is not read to its end for each of them.
size_t EntryPiece(const std::string& text, size_t at, size_t& shown) {
    static const std::string open = kp::Lit("＜"), close = kp::Lit("＞"), fullEqual = kp::Lit("＝"),
                             fullHash = kp::Lit("＃");
    const size_t n = kp::SjisCharLen(text, at);
    shown = n;
    if (text[at] == '\\' && at + 1 < text.size()) {
        shown = kp::SjisCharLen(text, at + 1);
        return 1 + shown;
    }
    const bool ascii = text[at] == '<';
    if (!ascii && text.compare(at, n, open) != 0) return n;
    const size_t end = FindWhole(text, ascii ? ">" : close, at + n, KEST_SC_MENU_ENTRY_BYTES);
    if (end == std::string::npos) return text.size() > KEST_SC_MENU_ENTRY_BYTES ? text.size() - at : n;
    const std::string body = text.substr(at + n, end - at - n);
    const std::string first = ascii ? "=" : fullEqual;
    const std::string second = ascii ? fullEqual : "=";
    const std::string hash = ascii ? "#" : fullHash;
    size_t base = FindWhole(body, first, 0);
    if (base == std::string::npos) base = FindWhole(body, second, 0);
    const bool colour = body.compare(0, hash.size(), hash) == 0;
    shown = colour || base == std::string::npos ? 0 : base;
    return end + (ascii ? 1 : close.size()) - at;
}

// "選択肢が長すぎるため表示256バイト（マーク込み1024バイト）で切りました"
std::string EntryCutMessage() {
    return KestFormatMessage(kp::Lit("選択肢が長すぎるため表示%uバイト（マーク込み%uバイト）で切りました"),
                             static_cast<unsigned>(KEST_SC_MENU_ENTRY_SHOWN), static_cast<unsigned>(KEST_SC_MENU_ENTRY_BYTES));
}

// What a group's row loop and check scan need to know of their words.
struct Group {
    const char* begin;    // "$menu_begin" / "$jump_begin"
    const char* item;     // "$menu_item" / "$jump_item"
    const char* end;      // "$menu_end" / "$jump_end"
    const char* block;    // "menu" / "jump table"
    const char* none;     // what the game does of a group its end word does not close
    const char* offLine;  // play: the report of a row on another script line
    const char* foreign;  // check: a row that is not an item (with "%s" for its word)
};

const Group& MenuGroup() {
    static const Group group{"$menu_begin", "$menu_item", "$menu_end", "menu", "shows no menu",
                             kp::Lit("$menu_begin:同一の行番号である必要があります"),
                             kp::Lit("$menu_begin...$menu_end 使用できないコマンドが存在します(%s)")};
    return group;
}

const Group& JumpGroup() {
    static const Group group{"$jump_begin", "$jump_item", "$jump_end", "jump table", "makes no jump",
                             kp::Lit("$jump_begin:同一の行番号である必要があります"),
                             kp::Lit("$jump_begin...$jump_end 使用できないコマンドが存在します(%s)")};
    return group;
}

// An item row's id as the menu reads it; an id read otherwise than written is named with the
// item's row (the check names it from the same rule, KestScWordParamLosses).
int32_t ItemId(KestScenario& player, const KestScCommandCell& cell) {
    for (const std::string& loss : KestScWordParamLosses(player, cell.word, cell.params)) player.LogRowLoss(loss);
    return KestCsvParseInt(cell.params[0].c_str());
}

// The word of a row's %seq% cell (format faults are reported where the row itself is read).
std::string RowWord(const KestScScriptFile& file, int32_t row) {
    KestScCommandCell cell;
    KestScParseCommandCell(nullptr, file.Text(KEST_SC_COL_SEQ, row).c_str(), cell);
    return cell.word;
}

// True when `row` continues the group's script line ("↓"), so that a play reads it as the
// group's.
bool ContinuesLine(const KestScScriptFile& file, int32_t row) {
    return row < file.table->GetRows() && file.Text(KEST_SC_COL_LINE, row) == kp::Lit("↓");
}

// The row of the group's end word, read as a play reads the group's rows from its begin row:
// -1 when a row of another script line, or the end of the script's rows, comes first. `last`
// is then the group's last row.
int32_t GroupEndRow(const KestScScriptFile& file, const Group& group, int32_t begin, int32_t& last) {
    last = begin;
    for (int32_t row = begin + 1; ContinuesLine(file, row); ++row) {
        if (RowWord(file, row) == group.end) return row;
        last = row;
    }
    return -1;
}

// The one line that names a group its end word does not close, its cause first and then the
// rows it takes in: the group's rows stop at `last` (GroupEndRow), before a row of another
// script line (the play of the group stops there and the run goes on at that row) or where the
// script's rows end (an empty %line% cell or the end of the file, which end the label). When
// the end word stands a few rows on, before the next label or group, the row between is named
// as the cause instead. The check and the play's log both say this line.
std::string UnclosedGroupMessage(const KestScScriptFile& file, const Group& group, int32_t begin, int32_t last) {
    auto place = [&file](int32_t row) { return KestFormatMessage("%s(%d)", file.name.c_str(), row); };
    // "the menu's rows a(2) to a(4) end", "the jump table's row a(2) ends"
    const std::string rows = last == begin
                                 ? KestFormatMessage("the %s's row %s ends", group.block, place(begin).c_str())
                                 : KestFormatMessage("the %s's rows %s to %s end", group.block, place(begin).c_str(),
                                                     place(last).c_str());
    const int32_t next = last + 1;
    const int32_t count = file.table->GetRows();
    const std::string nextLine = next < count ? file.Text(KEST_SC_COL_LINE, next) : std::string();
    if (nextLine.empty()) {
        return std::string(group.begin) + ": " + group.end + " is missing: " + rows +
               " where the script's rows end (an empty %line% cell or the end of the file, which ends the label), "
               "so the game " + group.none + " here; write " + kp::Lit("↓") + "," + group.end + " after its last row";
    }
    const std::string cut = place(next) + ", a row of script line " + KestScQuoted(nextLine);
    // The end word a few rows on: a row between broke the group (its own label or group ends
    // the search, so that an end word of a later group is not taken for this one's).
    for (int32_t row = next; row < count && !file.Text(KEST_SC_COL_LINE, row).empty(); ++row) {
        const std::string seq = file.Text(KEST_SC_COL_SEQ, row);
        if (KestScIsLabelCell(seq)) break;
        const std::string word = RowWord(file, row);
        if (row > next && (word == "$menu_begin" || word == "$jump_begin")) break;
        if (word != group.end) continue;
        return std::string(group.begin) + ": " + cut + ", stands before the " + group.block + "'s " + group.end +
               " at " + place(row) + ": " + rows + " there, so the game " + group.none + " here and goes on at " +
               place(next) + "; write " + kp::Lit("↓") + " in its %line% cell, or move it after the " + group.end;
    }
    return std::string(group.begin) + ": " + group.end + " is missing: " + rows + " at " + cut +
           ", so the game " + group.none + " here and goes on at " + place(next) + "; write " + kp::Lit("↓") + "," + group.end +
           " after its last row";
}

// Logs `message` with the position of row `row` (the group's begin row, or an entry's), as the
// check names it, and moves the frame back to where it stood: as a report (with the error box)
// or, with `lossOnly`, as a line of the log only (LogRowLoss: once per row for the run).
void LogAtRow(KestScenario& player, int32_t row, const std::string& message, bool lossOnly = false) {
    KestScCallFrame* frame = player.GetCurrentFrame();
    const int32_t at = frame->row;
    frame->row = row;
    if (lossOnly) {
        player.LogRowLoss(message);
    } else {
        player.LogError("%s", message.c_str());
    }
    frame->row = at;
}

// The check scan: looks at the group's rows as a play reads them (GroupEndRow) without moving
// the frame. A group its end word does not close is named first, in one line (the rows after
// it are the checker's to read, as a play runs them); then every row of the group that is no
// item, an id two entries share (at the later entry's row, as the play's log names it) and
// the first entry a play would cut.
void CheckScan(KestScenario& player, const Group& group) {
    KestScCallFrame* frame = player.GetCurrentFrame();
    if (frame == nullptr || frame->file == nullptr) return;
    const KestScScriptFile& file = *frame->file;
    const int32_t begin = frame->row;
    int32_t last = begin;
    const bool closed = GroupEndRow(file, group, begin, last) >= 0;
    if (!closed) player.LogError("%s", UnclosedGroupMessage(file, group, begin, last).c_str());
    bool cutNamed = false;
    bool items = false;
    std::map<int32_t, int32_t> ids;  // an entry's id -> its first row
    for (int32_t row = begin + 1; row <= last; ++row) {
        KestScCommandCell cell;
        // Format faults are the checker's to report when it reaches the row itself.
        KestScParseCommandCell(nullptr, file.Text(KEST_SC_COL_SEQ, row).c_str(), cell);
        if (cell.word != group.item) {
            player.LogError(group.foreign, cell.word.c_str());
            continue;
        }
        items = true;
        if (!cell.params.empty()) {
            const int32_t id = KestCsvParseInt(cell.params[0].c_str());
            const auto [first, fresh] = ids.emplace(id, row);
            if (!fresh) LogAtRow(player, row, KestScEntryIdTwiceLoss(group.item, id, first->second, row));
        }
        // An entry a play would cut (EntryText): named once per menu, as a play names it.
        std::string text = !cutNamed && cell.params.size() >= 2 ? cell.params[1] : std::string();
        if (KestScCutMenuEntry(text)) {
            cutNamed = true;
            player.LogError("%s", EntryCutMessage().c_str());
        }
    }
    // A menu without entries is no stop: a play ends the story there as $exit does (MenuBegin),
    // which a writer who left out the entries did not mean. A jump table always has its first
    // entry.
    if (closed && !items && &group == &MenuGroup()) {
        const std::string message =
            std::string("$menu_begin: the menu has no $menu_item row, so it offers nothing to choose: the game shows no "
                        "menu and the story ends here, as at $exit; give the menu its entries (") +
            kp::Lit("↓") + ",$menu_item <id>,<text>,<label>)";
        player.LogError("%s", message.c_str());
    }
}

// Moves one row on and parses the new current row's command cell (a row that is no command
// has an empty word). kEnded when the call stack became empty; kOffLine when the row is on
// another script line: the run goes on at that row. A group whose rows stop before its end
// word is named first (UnclosedGroupMessage), at its begin row `begin`.
enum class RowStep { kRow, kEnded, kOffLine };

RowStep NextGroupRow(KestScenario& player, const Group& group, int32_t begin, KestScCommandCell& cell) {
    const KestScCallFrame* frame = player.GetCurrentFrame();
    if (frame == nullptr) return RowStep::kEnded;
    // The cause, first and in one line, goes to the log; the game's own report of a row on
    // another script line follows as it always has.
    if (frame->file == nullptr) {
        // Text from memory has no rows after its own.
        player.LogRowLoss(std::string(group.begin) + ": " + group.end + " is missing: the game " + group.none);
    } else if (!ContinuesLine(*frame->file, frame->row + 1)) {
        LogAtRow(player, begin, UnclosedGroupMessage(*frame->file, group, begin, frame->row), true);
    }
    if (player.AdvanceRow() == 2) return RowStep::kEnded;
    if (KestScWords::Cell(player, KEST_SC_COL_LINE, 0) != kp::Lit("↓")) {
        player.LogError("%s", group.offLine);
        return RowStep::kOffLine;
    }
    cell = KestScCommandCell();
    KestScParseCommandCell(&player, KestScWords::Cell(player, KEST_SC_COL_SEQ, 0).c_str(), cell);
    return RowStep::kRow;
}

// Reads the group's rows up to its end word and hands every other row to `onRow`. kRow when
// the end word was reached (it is the current row then), else how the rows ended.
template <typename F>
RowStep ReadGroup(KestScenario& player, const Group& group, F onRow) {
    const KestScCallFrame* frame = player.GetCurrentFrame();
    const int32_t begin = frame != nullptr ? frame->row : 0;
    for (;;) {
        KestScCommandCell cell;
        const RowStep step = NextGroupRow(player, group, begin, cell);
        if (step != RowStep::kRow) return step;
        if (cell.word == group.end) return RowStep::kRow;
        onRow(cell);
    }
}

// What both begin words do first: the line-top report, then the check scan in the checker's
// mode (true: the word is done), else one application frame and the save point.
bool StartGroup(KestScCall& call, const Group& group) {
    KestScenario& player = call.player;
    if (!call.lineTop) player.LogError(kp::Lit("%s:このコマンドはライントップである必要があります"), call.lowered.c_str());
    if (call.checkOnly) {
        CheckScan(player, group);
        return true;
    }
    KestScWords::Step();
    player.UpdateSavePoint();
    return false;
}

// The id the menu window chose; false (reported) when it wrote none.
bool ChosenId(KestScenario& player, IKCDBNode* menu, IKCDBDataLong*& chosen) {
    chosen = KestScFindLong(menu, "result/id");
    if (chosen != nullptr) return true;
    player.LogError("%s", kp::Lit("$menu_end:メニューからの戻り値が異常です(1)"));
    return false;
}

// True when some entry of the menu can be chosen: shown and selectable ("show" 1). A menu
// whose every entry a false condition hides or $menu_disable disables could never be answered.
bool OffersAnEntry(IKCDBNode* menu) {
    IKCDBData* data = menu->GetData("menu_info/order");
    if (data == nullptr || data->GetType() != KEST_CDB_LONGARRAY) return false;
    auto* order = static_cast<IKCDBDataLongArray*>(data);
    for (int32_t i = 0; i < order->GetCount(); ++i) {
        IKCDBDataLong* show = KestScFindLong(menu, ItemPath(order->GetAt(i), "show").c_str());
        if (show != nullptr && show->Get() == 1) return true;
    }
    return false;
}

// Appends an item id to the menu's order.
void AppendOrder(IKCDBNode* menu, int32_t& count, int32_t id) {
    menu->GetLongArray("menu_info/order")->SetAt(id, count);
    ++count;
}

// The menu's bound on the entries its rows make (KEST_SC_MENU_ENTRY_LIMIT): a row that would
// add one more is left out. The first such row of a menu is reported, in the script's log with
// its row and in the system log with the menu's begin row; the others are left out without a
// word. `menu` and `entries` name them in the report.
class EntryBound {
public:
    EntryBound(KestScenario& player, const char* word, const char* menu, const char* entries, std::string where)
        : player_(player), word_(word), menu_(menu), entries_(entries), where_(std::move(where)) {}

    // True when the menu has room for one more entry of its rows; else the row is left out.
    bool Room(int32_t entries) {
        if (entries < KEST_SC_MENU_ENTRY_LIMIT) return true;
        if (!reported_) {
            reported_ = true;
            const std::string what =
                KestFormatMessage("%s: %s holds at most %d %s: the rows past them are left out", word_, menu_,
                                  static_cast<int32_t>(KEST_SC_MENU_ENTRY_LIMIT), entries_);
            KestSystemLog().Print(where_ + ": " + what);
            player_.LogError("%s", what.c_str());
        }
        return false;
    }

private:
    KestScenario& player_;
    const char* word_;
    const char* menu_;
    const char* entries_;
    std::string where_;  // "<file>(<row>)" of the begin row
    bool reported_ = false;
};

// An entry's text, cut to its bound (KestScCutMenuEntry): the menu window draws it on a button. The first
// cut of a menu is reported with its row; the others are cut without a word, so that a menu of
// long entries is one report, not one error per entry.
// An entry whose markup stops at a tag left open is reported at its own row.
class EntryText {
public:
    explicit EntryText(KestScenario& player) : player_(player) {}

    std::string operator()(const std::string& cell) {
        std::string text = cell;
        if (KestScCutMenuEntry(text) && !reported_) {
            reported_ = true;
            player_.ReportCut(EntryCutMessage());
        }
        // A tag left open: the button would show what its markup read before it, with a box
        // that names no row. It gets that part alone, and the box names the entry's row.
        size_t shown = 0;
        if (KestMarkupFault(text.c_str(), &shown) != std::string::npos) {
            text.resize(shown);
            player_.ReportCut(kp::Lit("タグの閉じ忘れです"));
        }
        return text;
    }

private:
    KestScenario& player_;
    bool reported_ = false;
};

// What a play names of an entry row beside its text: a comma after a closing quote that moved
// its parameters, an id an earlier entry of the menu has. Each with the entry's row.
class EntryRows {
public:
    EntryRows(KestScenario& player, const char* word) : player_(player), word_(word) {}

    void operator()(const KestScCommandCell& cell, int32_t id) {
        const std::string moved = KestScCommaAfterQuoteLoss(cell);
        if (!moved.empty()) player_.LogRowLoss(moved);
        const KestScCallFrame* frame = player_.GetCurrentFrame();
        const int32_t row = frame != nullptr ? frame->row : 0;
        const auto [first, fresh] = ids_.emplace(id, row);
        if (!fresh) player_.LogRowLoss(KestScEntryIdTwiceLoss(word_, id, first->second, row));
    }

private:
    KestScenario& player_;
    const char* word_;
    std::map<int32_t, int32_t> ids_;
};

}  // namespace

bool KestScCutMenuEntry(std::string& text) {
    size_t bytes = 0, shown = 0;
    while (bytes < text.size()) {
        size_t drawn = 0;
        const size_t length = EntryPiece(text, bytes, drawn);
        if (bytes + length > KEST_SC_MENU_ENTRY_BYTES || shown + drawn > KEST_SC_MENU_ENTRY_SHOWN) {
            text.resize(bytes);
            return true;
        }
        bytes += length;
        shown += drawn;
    }
    return false;
}

std::vector<std::string> KestScMenuBlockWords() { return {kMenuDisable}; }

int32_t KestScWords::MenuBegin(KestScCall& call) {
    KestScenario& player = call.player;
    const std::string& mode = call.params[1];
    const bool memOnly = KestScEqualNoCase(mode, "mem_only");
    const bool memNo = KestScEqualNoCase(mode, "mem_no");
    if (StartGroup(call, MenuGroup())) return KEST_SC_SEQ_CONTINUE;
    const bool replay = player.GetVariable("%memory%") != 0;
    const bool show = !((memOnly && !replay) || (memNo && replay));

    ref_ptr<IKCDBNode> menu = KestCreateCDBNode();
    if (menu.get() == nullptr) return KEST_SC_SEQ_FAILED;
    if (call.given >= 1) menu->GetString("menu_info/title")->Set(call.Param(0));
    if (call.given >= 2) menu->GetString("menu_info/param")->Set(call.Param(1));
    int32_t count = 0;
    // Items a $menu_disable row made before their own row: bounded like the entries.
    int32_t disabledAhead = 0;
    const std::string menuAt = player.FramePosition();
    const KestScCallFrame* beginFrame = player.GetCurrentFrame();
    const int32_t beginRow = beginFrame != nullptr ? beginFrame->row : 0;
    EntryBound bound(player, "$menu_begin", "a menu", "entries", menuAt);
    EntryText entryText(player);
    EntryRows entryRows(player, "$menu_item");
    IKCDBNode* global = player.GetGlobalNode();
    const RowStep end = ReadGroup(player, MenuGroup(), [&](const KestScCommandCell& cell) {
        if (cell.word == kMenuDisable) {
            if (cell.params.size() == 1) {
                const std::string show = ItemPath(KestCsvParseInt(cell.params[0].c_str()), "show");
                if (KestScFindLong(menu.get(), show.c_str()) == nullptr && !bound.Room(disabledAhead++)) return;
                menu->GetLong(show.c_str())->Set(2);
            }
            return;
        }
        if (cell.word != "$menu_item") return;  // rows of any other kind are never run
        if (cell.params.size() != 3 && cell.params.size() != 4) {
            player.LogError("%s", kp::Lit("$menu_item:パラメータが異常です"));
            return;
        }
        if (!bound.Room(count)) return;
        const bool replay2 = player.GetVariable("%memory%") == 2;
        const int32_t id = ItemId(player, cell);
        entryRows(cell, id);
        const std::string& label = cell.params[2];
        // The label as a go would find it: a small label of the current label first.
        const auto& labels = player.GetLabels();
        const KestScCallFrame* frame = player.GetCurrentFrame();
        auto found = labels.find(frame != nullptr ? frame->label.owner + "." + label : label);
        if (found == labels.end()) found = labels.find(label);
        const bool read = found != labels.end() &&
                          KestScFindLong(global, ("labels/" + found->second.key).c_str()) != nullptr;
        if (replay2 && !read) return;  // a replay offers only what was read
        menu->GetString(ItemPath(id, "text").c_str())->Set(entryText(cell.params[1]).c_str());
        menu->GetString(ItemPath(id, "jump").c_str())->Set(label.c_str());
        menu->GetLong(ItemPath(id, "jumpflag").c_str())->Set(read ? 1 : 0);
        int32_t offered = 1;
        if (cell.params.size() == 4) offered = player.EvaluateNumberOrVariable(cell.params[3].c_str()) != 0 ? 1 : 0;
        menu->GetLong(ItemPath(id, "show").c_str())->Set(offered);
        AppendOrder(menu.get(), count, id);
    });
    if (end == RowStep::kEnded) return KEST_SC_SEQ_CONTINUE;
    if (end == RowStep::kOffLine) return KEST_SC_SEQ_FAILED;

    if (!show) {
        if (!(memNo && replay)) return KEST_SC_SEQ_CONTINUE;  // "mem_only" outside a replay
        IKCDBDataLong* remembered = KestScFindLong(player.GetLocalNode(), "system/menu/memory/pre_select");
        const int32_t selected = remembered != nullptr ? remembered->Get() : 0;
        const std::string label = ItemLabel(menu.get(), selected);
        if (label.empty()) {
            player.LogError(kp::Lit("$menu_end(MEM_NO):選択IDに対応するラベルが異常です(ID=%d)"), selected);
            return KEST_SC_SEQ_FAILED;
        }
        player.GoTo(label.c_str(), false);
        return KEST_SC_SEQ_CONTINUE;
    }
    if (count == 0) {
        // Nothing to choose from: the run ends with an empty code.
        player.Exit(nullptr);
        return KEST_SC_SEQ_CONTINUE;
    }
    if (!OffersAnEntry(menu.get())) {
        // Shown, it would wait for ever for an answer no entry can give: the run ends as at a
        // menu with nothing to choose from, and the tools learn of it as a stop of the play.
        LogAtRow(player, beginRow,
                 "$menu_begin: no entry can be chosen (each one's condition is false, or $menu_disable disables it), so "
                 "the menu offers nothing to choose: the run ends as at a menu with no entries",
                 true);
        player.menuStopReport_ = menuAt + ": the choice menu offers no entry to choose";
        player.Exit(nullptr);
        return KEST_SC_SEQ_CONTINUE;
    }
    player.ShowStageBeforeMenu();
    IKScDirector* director = player.GetDirector();
    if (director == nullptr) return KEST_SC_SEQ_CONTINUE;
    // Cleared however the wait ends (an answer, or a quit that unwinds it).
    struct OpenMenu {
        std::string& place;
        ~OpenMenu() { place.clear(); }
    } open{player.openMenuPlace_};
    open.place = menuAt;
    const int32_t result = director->RunChoiceMenu(menu.get());
    player.errorsWithoutPage_ = 0;  // a menu the player answered counts as a page shown
    if (result != KEST_SC_SEQ_CONTINUE) return result;
    IKCDBDataLong* chosen = nullptr;
    if (!ChosenId(player, menu.get(), chosen)) return KEST_SC_SEQ_FAILED;
    const int32_t selected = chosen->Get();
    if (memOnly && replay) {
        // Remembered for a later "mem_no" menu; the run goes on at the $menu_end row.
        if (IKCDBNode* local = player.GetLocalNode()) local->GetLong("system/menu/memory/pre_select")->Set(selected);
        return KEST_SC_SEQ_CONTINUE;
    }
    const std::string label = ItemLabel(menu.get(), selected);
    if (label.empty()) {
        player.LogError("%s", kp::Lit("$menu_end:メニューからの戻り値が異常です(0)"));
        return KEST_SC_SEQ_FAILED;
    }
    player.GoTo(label.c_str(), false);
    return KEST_SC_SEQ_CONTINUE;
}

int32_t KestScWords::JumpBegin(KestScCall& call) {
    KestScenario& player = call.player;
    if (StartGroup(call, JumpGroup())) return KEST_SC_SEQ_CONTINUE;

    ref_ptr<IKCDBNode> menu = KestCreateCDBNode();
    if (menu.get() == nullptr) return KEST_SC_SEQ_FAILED;
    const std::string follow = KestFormatMessage(kp::Lit("フラグの状態に従う(%d)"), player.GetVariable("%jump%"));
    menu->GetString(ItemPath(kFollowFlagItem, "text").c_str())->Set(follow.c_str());
    menu->GetLong(ItemPath(kFollowFlagItem, "show").c_str())->Set(1);
    int32_t count = 0;
    AppendOrder(menu.get(), count, kFollowFlagItem);
    // The bound counts the $jump_item rows: the fixed first entry comes on top of them.
    const std::string jumpAt = player.FramePosition();
    EntryBound bound(player, "$jump_begin", "a jump table", "$jump_item rows", jumpAt);
    EntryText entryText(player);
    EntryRows entryRows(player, "$jump_item");
    const RowStep end = ReadGroup(player, JumpGroup(), [&](const KestScCommandCell& cell) {
        if (cell.word != "$jump_item") return;
        if (cell.params.size() != 3) {
            player.LogError("%s", kp::Lit("$jump_item:パラメータが異常です"));
            return;
        }
        if (!bound.Room(count - 1)) return;
        const int32_t id = ItemId(player, cell);
        entryRows(cell, id);
        menu->GetString(ItemPath(id, "text").c_str())->Set(entryText(cell.params[1]).c_str());
        menu->GetString(ItemPath(id, "jump").c_str())->Set(cell.params[2].c_str());
        menu->GetLong(ItemPath(id, "show").c_str())->Set(1);
        AppendOrder(menu.get(), count, id);
    });
    if (end == RowStep::kEnded) return KEST_SC_SEQ_CONTINUE;
    if (end == RowStep::kOffLine) return KEST_SC_SEQ_FAILED;

    int32_t key = 0;
    IKScDirector* director = player.GetDirector();
    if (director != nullptr && player.IsVariableDefined("%debug%") && player.GetVariable("%debug%") == 1) {
        // The debug menu waits at its $jump_begin row, as a choice menu at its $menu_begin row.
        struct OpenMenu {
            std::string& place;
            ~OpenMenu() { place.clear(); }
        } open{player.openMenuPlace_};
        open.place = jumpAt;
        const int32_t result = director->RunChoiceMenu(menu.get());
        player.errorsWithoutPage_ = 0;
        if (result != KEST_SC_SEQ_CONTINUE) return result;
        IKCDBDataLong* chosen = nullptr;
        if (!ChosenId(player, menu.get(), chosen)) return KEST_SC_SEQ_FAILED;
        if (chosen->Get() == kFollowFlagItem) chosen->Set(player.GetVariable("%jump%"));
        key = chosen->Get();
    } else {
        key = player.GetVariable("%jump%");
    }
    const std::string label = ItemLabel(menu.get(), key);
    if (label.empty()) {
        // No item of that id: the run goes on after the $jump_end row.
        player.AdvanceRow();
        return KEST_SC_SEQ_CONTINUE;
    }
    player.GoTo(label.c_str(), false);
    return KEST_SC_SEQ_CONTINUE;
}

int32_t KestScWords::MenuItem(KestScCall& call) {
    if (!call.checkOnly) return KEST_SC_SEQ_CONTINUE;
    // A comma after a closing quote moved the label and the condition one place on: the row is
    // named by that cause, not by the empty label it leaves.
    KestScCommandCell cell;
    KestScParseCommandCell(nullptr, KestScWords::Cell(call.player, KEST_SC_COL_SEQ, 0).c_str(), cell);
    const std::string moved = KestScCommaAfterQuoteLoss(cell);
    if (!moved.empty()) {
        call.player.LogError("%s", moved.c_str());
        return KEST_SC_SEQ_CONTINUE;
    }
    call.player.GoTo(call.Param(2), true);
    return KEST_SC_SEQ_CONTINUE;
}

int32_t KestScWords::Nothing(KestScCall&) { return KEST_SC_SEQ_CONTINUE; }
