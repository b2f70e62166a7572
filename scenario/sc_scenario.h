// KestScenario: the engine's scenario player, the one implementation of IKScPlayer. It holds
// the loaded script files and labels, the nodes of the play (settings, tables, global, local,
// pages), the call stack and the developer diagnostics.
//
//   KestRegisterScenarioFactory();
//   ref_ptr<IKScPlayer> player;
//   KestCreateInstance(CLSID_KestScenario, player);
//   player->Initialize(settings, true);
//
// The operations of the player are spread over files by subject: sc_scenario.cpp (life cycle,
// nodes, return stream), sc_files.cpp (script files and labels), sc_rows.cpp (the decoding of
// the current row), sc_tables.cpp (project tables), sc_variables.cpp (variables and defines),
// sc_run.cpp (the execution loop, the runs and Restart), sc_callstack.cpp (the call-stack
// operations and continual effects), sc_page.cpp (the page node), sc_interpreter.cpp and
// sc_words_*.cpp (command rows and the interpreter's words, sc_words.h), sc_diag.cpp
// (messages and the state report), sc_check.cpp and sc_archive.cpp (the script checker and
// the data archive), sc_debug_receiver.cpp (the live script receiver).
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/job.h"
#include "core/object.h"
#include "core/report.h"
#include "core/window.h"
#include "data/cdb.h"
#include "data/mem_stream.h"
#include "data/stream.h"
#include "director/sc_director.h"
#include "platform/files.h"
#include "render/bg.h"
#include "scenario/sc_page.h"
#include "scenario/sc_player.h"
#include "scenario/sc_script.h"

class KestFileStream;
class KestSprite;

// Why a table did not load (LoadStream false), in plain words for the logs: a file that does
// not open (null stream), a damaged binary table, or text that does not read as a table (with
// its row, and a note when the bytes look like UTF-8).
std::string KestScTableFault(const KestCsvRead& table, IKStream* stream);
// The cause of a fault of one row of a table, with the line an editor shows the row on when
// the table was read as text: "<cause> (line <n>)".
std::string KestScRowCause(const KestCsvRead& table, int32_t row, const std::string& cause);
// What a table that loaded holds otherwise than most editors show it, each as the place
// ("<file>" or "<file>(<row>)") and its cause: a byte-order mark, UTF-8 text, rows that end in
// line feeds only, in a lone line feed or in CR CR LF, a zero byte that ends the text (faults:
// rows or cells are lost or moved); a text that reads as code page 932 and as UTF-8 alike
// (a warning: it loads as code page 932). The player keeps them as load faults; the table
// tools refuse a table with faults, so that a converted file never hides one.
struct KestScTableShape {
    std::string where;
    std::string cause;
    bool warning = false;
};
std::vector<KestScTableShape> KestScTableShapes(const std::string& path, const KestCsvRead& table);

// The names of the define marks "<!name>" of a cell, as ExpandDefines reads them (trimmed; a
// mark without its ">" is plain text and no mark).
std::vector<std::string> KestScDefineMarkNames(const char* text);

// Registers the player's factory under CLSID_KestScenario (a second call changes nothing).
HRESULT KestRegisterScenarioFactory();

// The folder part of a resource name ("save/data0000.sav" → "save"); empty for none. A trail
// byte 0x5C of a double-byte character is not a separator.
std::string KestScFolderOf(const std::string& path);

// Reads global save data from an open file (a sealed "CDBD" image carrying the application's
// "app/name" of settings) into a new tree: empty when it loaded, else why it was refused. The
// player's LoadGlobalData reads its file through it; a tool reads a file of the host's with it.
std::string KestScReadGlobalImage(IKStream* file, IKCDBNode* settings, ref_ptr<IKCDBNode>& tree);

// Writes the text dump of a node to the debugger output (nothing for null).
void KestDebugOutputNode(IKCDBNode* node);

// One entry of the named requests: its handler and whether posts under its name are dropped.
struct KestScRequest {
    ref_ptr<KestScRequestHandler> callback;
    uint8_t disabled = 0;
};

// The state of the play at the start of the current numbered script line: what a save writes.
struct KestScSavePoint {
    ref_ptr<IKBg> thumbnail;     // a copy of the displayed frame, reused by later captures
    ref_ptr<IKCDBNode> page;     // a copy of the current page
    ref_ptr<IKCDBNode> sequence;  // "%d" per call frame from the bottom: "lineno", "label"
    std::deque<ref_ptr<IKCDBNode>> history;  // the newest backlog entries, shared, newest first
    ref_ptr<KestMemStream> localImage;       // the local node as a "CDBD" image
    int32_t historyLimit = 10;               // 0: no limit
    uint8_t capturePending = 0;              // the thumbnail is taken at the next chance
};

// The cause of a save that was not written because its bytes could not be made.
inline constexpr const char* kKestSaveNotMade = "the save could not be made (no save point, or its data did not build)";

class KestScenario : public KestUnknown<IKScPlayer> {
public:
    // The player's per-frame watcher in the job tree (sc_observe.cpp): the skip mode, the
    // play states, the volumes and the cursor. It does nothing once its player is gone.
    class ObserveJob : public KestJob {
    public:
        explicit ObserveJob(KestScenario* owner) : player(owner) {}
        ~ObserveJob() override;
        void OnFrame() override;

        KestScenario* player;              // not counted; null once the player is gone
        KestSprite* previousFocus = nullptr;  // the sprite focused in the previous frame (not counted)
    };

    // The live script receiver's per-frame job (sc_debug_receiver.cpp): the ending keys.
    // Escape (action 27) and action 8 post "quit" and set the end mark; the middle button
    // (action 4) only posts "quit", which ends a running test and goes back to waiting.
    class DebugJob : public KestJob {
    public:
        explicit DebugJob(KestScenario* owner) : player(owner) {}
        void OnFrame() override;

        KestScenario* player;  // not counted: the receiver removes the job before it returns
        bool endMark = false;
    };

    KestScenario();

    // IKScPlayer
    HRESULT Initialize(IKCDBNode* settings, bool loadProject) override;
    HRESULT AppendFile(IKStream* stream, const char* name) override;
    HRESULT RemoveFile(const char* name) override;
    HRESULT Terminate() override;
    IKCDBNode* GetSettingsNode() override { return settings_.get(); }
    IKCDBNode* GetTableNode() override { return table_.get(); }
    IKCDBNode* GetLocalDefaultNode() override { return defaultLocal_.get(); }
    IKCDBNode* GetLocalNode() override { return local_.get(); }
    IKCDBNode* GetGlobalNode() override { return global_.get(); }
    IKCDBNode* GetPageNode() override { return pages_.current.get(); }
    IKCDBNode* GetPrevPageNode() override { return pages_.previous.get(); }
    IKScDirector* GetDirector() override { return director_.get(); }
    HRESULT Run(IKScDirector* director) override;
    HRESULT Restart(const char* label) override;
    HRESULT LoadFromStream(IKStream* stream) override;
    HRESULT SaveToFile(const char* path, const char* title) override;
    HRESULT SaveToStream(IKStream* stream, const char* title) override;
    HRESULT SaveToFolder(const char* title) override;
    std::string GetSaveFailure() override { return saveFailure_; }
    HRESULT SetSaveFilter(const char* title) override;
    bool FindNextSave(KestScSaveListing* record) override;
    HRESULT EndFindSave() override;
    HRESULT ReadSaveInfo(IKStream* stream, uint8_t* header, IKBg** picture, IKCDBNode** info) override;
    HRESULT ReadSaveInfoFromFile(const char* path, uint8_t* header, IKBg** picture, IKCDBNode** info) override;
    HRESULT ReadSaveBody(IKStream* stream, uint8_t* header, IKCDBNode** body) override;
    HRESULT ReadSaveBodyFromFile(const char* path, uint8_t* header, IKCDBNode** body) override;
    HRESULT CheckSaveLoads(IKStream* stream, std::string* cause) override;
    HRESULT TakeLoadedSaveInfo(IKCDBNode** info) override;
    bool HasReturnStream() override { return returnStream_.get() != nullptr; }
    HRESULT SetReturnStream(IKStream* stream) override;
    HRESULT GetReturnStream(IKStream** out) override;
    HRESULT ClearReturnStream() override;
    bool IsCallStackEmpty() override;
    HRESULT Go(const char* label) override;
    HRESULT Gosub(const char* label, const char* returnLabel) override;
    HRESULT Return() override;
    HRESULT Exit(const char* code) override;
    HRESULT GoEx(const char* label) override;
    HRESULT CallLabel(IKScDirector* director, const char* label, const char* arg1, const char* arg2,
                      const char* arg3, const char* arg4, const char* arg5, const char* arg6, const char* arg7,
                      const char* arg8, const char* arg9) override;
    HRESULT RunMemory(IKScDirector* director, const char* label, bool first) override;
    HRESULT SaveGlobalData() override;
    HRESULT LoadGlobalData() override;
    HRESULT ResetLocalFromDefaults() override;
    bool DefineVariable(const char* name, bool local, int32_t value, bool overwrite) override;
    bool IsVariableDefined(const char* name) override;
    int32_t GetVariable(const char* name) override;
    HRESULT SetVariable(const char* name, int32_t value) override;
    HRESULT CaptureThumbnail(void* unused) override;
    HRESULT SetHistoryLimits(uint32_t backlogLimit, int32_t saveHistoryLimit) override;
    HRESULT ClearHistory() override;
    HRESULT AddHistoryPage(IKCDBNode* page, bool complete) override;
    int32_t GetHistoryCount() override;
    IKCDBNode* GetHistoryPage(int32_t index) override;
    HRESULT ShowHistory() override;
    HRESULT SetContinualEffect(const char* name, IKCDBNode* effect) override;
    HRESULT RemoveContinualEffect(const char* name) override;
    HRESULT MarkContinualEffect(const char* name) override;
    int32_t GetSkipMode() override { return skipMode_; }
    HRESULT UpdateSavePoint() override;
    HRESULT BuildPage(IKCDBNode* source, IKCDBNode* target) override;
    HRESULT BeginConfigEdit() override;
    HRESULT ResetConfig() override;
    HRESULT ApplyConfig(bool restore) override;
    HRESULT PostRequest(const char* name, const char* parameter) override;
    HRESULT EnableRequests(bool enabled) override;
    HRESULT SetRequestDisabled(const char* name, bool disabled) override;
    bool IsRequestDisabled(const char* name) override;
    bool AreRequestsEnabled() override;
    const char* GetPendingRequest() override;
    HRESULT ClearPendingRequest() override;
    KEST_SC_SEQ_RESULT ProcessRequest() override;
    bool IsProcessingRequest() override;
    HRESULT RegisterRequest(const char* name, KestScRequestHandler* handler) override;
    HRESULT WriteStateReportToFile(const char* path, uint32_t flags) override;
    HRESULT WriteStateReport(IKStream* stream, uint32_t flags) override;
    HRESULT RunDebugReceiver(IKScDirector* director) override;
    HRESULT CheckScripts(IKScDirector* director) override;
    HRESULT BuildDataArchive(const char* path) override;
    void Log(const char* text) override;
    // Calls Terminate, then lets go of everything.
    ~KestScenario() override;
    int32_t EvaluateOperand(const char* text) override;

    // Takes the save point's thumbnail from the display's draw target now (nothing without a
    // picture or with the setting "savedata/thumbnail" 0 or missing). 0.
    HRESULT TakeThumbnail();
    const KestScSavePoint& GetSavePoint() const { return savePoint_; }
    uint32_t GetBacklogLimit() const { return backlogLimit_; }
    // A new node with the default configuration (the 25 typed keys of the "config" group).
    static ref_ptr<IKCDBNode> BuildConfigDefaults();

    // The three page nodes become new nodes: the current page with its start planes and music,
    // an empty previous page, and the page-setting defaults. 0.
    HRESULT ResetPageNodes();
    // Clears the settings' auto-play, skip-to-menu and viewpoint states. 0.
    HRESULT ResetPlayStates();

    // Shows the stage of a run that starts with a menu: once per depth-1 run and only before
    // the first page, the current page without its text, effect lines and page settings is
    // played with the text window hidden. 0.
    HRESULT ShowStageBeforeMenu();

    // Project tables: the eight tables into a new table node. 0, or E_FAIL after an error box
    // (a required column missing, a character without its stx file).
    HRESULT LoadTables();

    // Variables and defines.
    // A text starting with '+', '-' or a digit is read as a number; anything else is a variable
    // name (an undefined one is reported and reads 0).
    int32_t EvaluateNumberOrVariable(const char* text);
    // The trimmed text with every define mark "<!name>" replaced by the local define, else the
    // table's, else "[置き換えエラー]". A mark without its ">" stays as plain text. With
    // `missing`, the name of each mark the tables do not have is added to it (the page names
    // them with its row).
    std::string ExpandDefines(const char* text, std::vector<std::string>* missing = nullptr);
    // As above, stopping once the text would pass `bound` bytes: it then holds the first
    // bound + 1 bytes of the expansion (the rest is never built, so a page of many marks costs
    // its bound, not its marks) and `stopped` is true.
    std::string ExpandDefines(const char* text, size_t bound, bool& stopped,
                              std::vector<std::string>* missing = nullptr);

    // The execution loop and the call stack. The operations with checkOnly report exactly as
    // without it but leave the call stack and the settings as they are (the interpreter's check
    // mode), except that GoTo and GoToEx still push a fresh frame onto an empty stack.
    HRESULT RunLoop();                  // runs until the call stack is empty; 0
    // Rows run without a page: every `rowsPerFrame` of them one frame runs (and a request
    // posted meanwhile is processed), and at `reportRows` the loop is reported once through
    // Log, "a loop of commands without a page"; with `stop` (on unless turned off here) that
    // report also ends the run, as `$exit` with the code "exit/code" does, so that the game
    // goes back to its title. E_INVALIDARG for a count below 1.
    HRESULT SetSpinLimits(int32_t rowsPerFrame, int32_t reportRows, bool stop);
    // The command row running stands for `rows` more rows of that count: a tool that answers a
    // screen by itself (the name query under auto play) charges the row that opened it, so that
    // a loop through it meets the bound in as many rounds as the charge gives, not after
    // thousands of screens. Counted with the next row; a page clears it. Values below 1 are
    // ignored; a charge never passes the report count.
    void ChargeRowsWithoutPage(int32_t rows);
    // The player's own limits: a frame keeps the window answering without slowing a loop
    // much, and no script runs a million rows between two pages.
    static constexpr int32_t kSpinRowsPerFrame = 10000;
    static constexpr int32_t kSpinReportRows = 1000000;
    // "<file>(<row>): a loop of commands without a page" of the last loop report, or
    // "<file>(<row>): 10 errors without a page" of the last error stop, of the play itself
    // (a nested run's, a macro's, ends only that run and is logged alone); empty before any.
    const std::string& GetSpinReport() const { return spinReport_; }
    // Errors reported since the last page or menu that end the run: a script that keeps
    // raising errors without showing anything else would otherwise ask the player to answer
    // an error box for ever. The stop is logged once, "<n> errors without a page", with the
    // row of the last error and what ends ("the play ends", or in a nested run "the macro's
    // run ends"), and a stop of the play is kept as the loop report (GetSpinReport).
    static constexpr int32_t kErrorStopCount = 10;
    // The longest message text of Log and ReportError, in bytes (see there).
    static constexpr size_t kMessageTextBytes = 512;
    // The deepest call stack: a gosub that would go deeper is reported and ends the run.
    static constexpr size_t kCallDepthLimit = 10000;
    // "<file>(<row>): the call stack is full (10000 frames)" of the last gosub or macro call
    // that the limit refused (the row of the call) in the play itself (in a nested run the
    // refusal ends that run only); empty before any.
    const std::string& GetDepthReport() const { return depthReport_; }
    // "<file>(<row>): the choice menu offers no entry to choose" of the last menu that ended the
    // play because no entry of it could be chosen (each one's condition false or each one
    // disabled: the menu could never be answered), at the menu's begin row; empty before any.
    const std::string& GetMenuStopReport() const { return menuStopReport_; }
    // How the outermost label of the last run ran out, when the run ended so (not at `$exit`, a
    // bound or the director's end): where and why, for the tools' end line. Empty `where` else.
    struct LabelEnd {
        enum Kind { kEmptyLine, kNextLabel, kFileEnd };
        std::string where;  // "<file>(<row>)": the row that ended the label, or the file's last row
        Kind kind = kFileEnd;
    };
    const LabelEnd& GetLabelEnd() const { return labelEnd_; }
    // "<file>(<row>)" of the $menu_begin row of the choice menu that stands open for an answer
    // (the player itself stands on its $menu_end row then), so that a stop at the menu names
    // the row where the menu is written, as the menu's own reports do; empty while none is open.
    const std::string& GetOpenMenuPlace() const { return openMenuPlace_; }
    int32_t AdvanceRow();               // 1 continue, 2 the call stack became empty
    bool MarkLabelRead();               // true: this line of the label was read before
    HRESULT GoTo(const char* name, bool checkOnly);
    HRESULT GoToEx(const char* name, bool checkOnly);  // without the label-kind rules
    // E_OUTOFMEMORY (reported) when the call stack already holds kCallDepthLimit frames.
    HRESULT GosubTo(const char* target, const char* returnLabel, bool checkOnly);
    HRESULT ReturnFrame(bool checkOnly);               // nothing on an empty stack; 0
    HRESULT ExitRun(const char* code, bool checkOnly);
    // Enters the label and moves to its first row numbered `line`; E_FAIL (silently) for an
    // unknown label, for line 0 and for a line that the label's rows do not reach (a known
    // label is entered all the same: the frame stays at its start row).
    HRESULT EnterLabel(const char* key, int32_t line);
    // The row where EnterLabel would stop for that label and line, or -1; changes nothing.
    int32_t FindLabelLineRow(const KestScLabel& label, int32_t line) const;
    // Enters the label that encloses a row of a loaded script file (name compared without
    // ASCII case) at the script line of that row: what EnterLabel answers, or E_FAIL when
    // there is no such file or label. Without a numbered row up to the label the label is
    // entered at its start and the answer is E_FAIL.
    HRESULT EnterFileRow(const char* fileName, int32_t row);
    HRESULT AgeContinualEffects();      // "sys/lifetime" + 1 for every continual effect; 0
    // The interpreter: runs the command of the current row ("sequence/command" and
    // "sequence/param" of the current page). 0 failed, 1 continue, 2 end of the sequence,
    // other values passed through from the director.
    int32_t ExecSequenceCommand(bool checkOnly);

    // Saves. CheckSaveHeader reads the 620-byte header into the buffer and checks the magic,
    // this application's "app/name" and the checksum (the cause of a refusal to `why`).
    HRESULT CheckSaveHeader(IKStream* stream, uint8_t* header, std::string* why = nullptr);

    // Row decoding on the current frame.
    // 0 comment, 1 label, 2 command (its word and parameters written to the current page),
    // 3 page; sets the frame's line from a %line% cell that is not "↓".
    int32_t ClassifyRow();
    // Enters the label of the current label row and tells the director its key. 1.
    int32_t EnterRowLabel();
    // Points the current frame at the label's file and first row, marks it read and sweeps the
    // continual effects. 0 (E_FAIL without a current frame).
    HRESULT SetFrameLabel(const KestScLabel& label);

    // Script files and labels.
    // Loads "scenario/<entry>.csv" (else ".bcs") for every entry of the project list ("project/
    // macrofiles" with `macro`, else "project/files"). Missing and refused names are skipped
    // (and kept as load faults, as is a project list without entries); the first file
    // AppendFile refuses ends the loading with its result, and the files listed after it are
    // named as one load fault. A project list of which no file loaded whole is a load fault too
    // (HasLoadedScript).
    HRESULT LoadProject(bool macro);
    HRESULT ClearScripts();  // empties the file and label maps; 0
    // What the last Initialize, LoadTables and LoadProject could not read, one
    // "<file>(<row>): <cause>" line each (CP932): the start's faults first (GetStartFaults),
    // then tables and scripts that did not load, listed scripts that are missing, a project
    // that lists none or of which none loaded, files cut short by a zero byte. Empty when all
    // loaded.
    std::vector<std::string> GetLoadFaults() const;
    // What the same loads read in one of two ways, without failing: a table that reads as code
    // page 932 and as UTF-8 alike (read as code page 932); an alias of a folder that is not
    // there other than the scripts' own. Lines as above.
    std::vector<std::string> GetLoadWarnings() const;
    // What the start names beyond the files it reads, in this order: the scripts' alias
    // ("scenario") naming a folder or archive that is not there (a load fault); any other alias
    // naming nothing (a load warning); a start label that no loaded script defines
    // (NoteStartLabel: in neither list, since the script check names it as a finding). The game
    // writes them on standard error as well as in the log.
    std::vector<std::string> GetStartFaults() const;
    // True when the last LoadProject of the project's files (not the macro files) loaded at
    // least one listed file whole: the game has a script to start.
    bool HasLoadedScript() const { return projectFilesLoaded_ > 0; }
    // A label a program starts at (`purpose`: "where a new game starts"): false, and a line
    // naming it (log, GetStartFaults), when no loaded script defines it.
    bool NoteStartLabel(const std::string& key, const std::string& purpose);
    // The project tables the last LoadTables found in neither form ("scenario/_music"): the
    // game goes on without them and says nothing; the developer tools name them.
    const std::vector<std::string>& GetMissingTables() const { return missingTables_; }

    // Messages. ReportError shows the formatted text in the error box only (no position, no
    // log stream); LogError passes it to Log. Outside text goes in as an argument of a
    // literal format. A text longer than kMessageTextBytes is cut there (at a whole character)
    // and ends in "…(<n> bytes)", n its full length: a row of megabytes would otherwise fill
    // the box and the log line. Each message counts as an error of the run (kErrorStopCount).
    void ReportError(const char* format, ...) KEST_PRINTF_LIKE(2, 3);
    void LogError(const char* format, ...) KEST_PRINTF_LIKE(2, 3);
    // Attaches a log stream (null for none) and chooses whether Log also shows the error box.
    void SetLogStream(IKStream* stream, bool toErrorBox);
    // A command word that neither the interpreter nor the game's director runs (the director
    // calls it for a word it does not know): the row is passed over, so one line names it,
    // "<place> unknown command word <word>: the row is passed over" with the place of the
    // current row as the messages give it, in the system log and the debug output, once per
    // place and word.
    void NoteUnknownWord(const std::string& word);
    // A cell of the current row cut at its bound (core/page_text.h): the message goes to Log
    // (the script's log and the error box, with the row) and one line "<file>(<row>): <message>"
    // to the system log.
    void ReportCut(const std::string& message);
    // What the current row loses without a report of the run (a mark left open, a number no
    // table has): one line "<file>(<row>): <message>" in the system log ("memory" for text
    // from memory), no box and no error of the run. The one guard of such lines: each is
    // written once for the run, however often a loop passes the row.
    void LogRowLoss(const std::string& message);

    // Read access for the developer tools and tests.
    const std::map<int32_t, std::shared_ptr<const KestScScriptFile>>& GetFiles() const { return files_; }
    const std::map<std::string, KestScLabel>& GetLabels() const { return labels_; }
    // Where a label that a go (or, with `gosub`, a gosub) does not find by `wanted` is after all,
    // and what to write instead: a small label of another label, a label of a script file in
    // "scenario/" that _project does not list. Empty when there is none.
    std::string LabelElsewhere(const std::string& wanted, bool gosub) const;
    int32_t GetNextFileIndex() const { return nextFileIndex_; }
    const std::string& GetSaveFolder() const { return saveFolder_; }
    // The script checker: the text of the last summary (CP932, "\n" for line breaks), and
    // the number of attempts to open "debug.txt" (0, the default: no limit; a tool makes one).
    const std::string& GetCheckSummary() const { return checkSummary_; }
    // Findings of the last check's script and existence sections (unused entries not counted).
    int32_t GetCheckFindings() const { return checkFindings_; }
    void SetReportOpenAttempts(int32_t attempts) { reportOpenAttempts_ = attempts; }
    bool IsInitialized() const { return initialized_ != 0; }
    ObserveJob* GetObserveJob() const { return observeJob_.get(); }
    std::list<KestScCallFrame>& GetCallStack() { return callStack_; }
    KestScCallFrame* GetCurrentFrame() const { return currentFrame_; }
    // Points the current frame at the top of the call stack (null when it is empty).
    void SyncCurrentFrame() { currentFrame_ = callStack_.empty() ? nullptr : &callStack_.back(); }
    std::deque<ref_ptr<IKCDBNode>>& GetBacklog() { return backlog_; }
    int32_t GetRunDepth() const { return runDepth_; }
    bool GetSavePointSwitch() const { return savePointSwitch_ != 0; }

protected:
    // A new global node: "%memory%", the settings' "app" group, the configuration defaults,
    // the global save data and the global variables of the table. 0.
    HRESULT ResetGlobalNode();
    // New default-local and local nodes with the built-in and the table's local variables. 0.
    HRESULT ResetLocalNodes();
    // Rebuilds the input actions of the scenario (scenario/sc_actions.h) and binds their keys,
    // the mouse buttons as the configuration assigns them. Nothing without an input service. 0.
    HRESULT BindInputActions();

private:
    friend struct KestScWords;

    void AppendFolderAliases(IKCDBNode* settings);
    // A start fault (the scripts' alias) or warning (any other) when the alias's path is not
    // there; nothing for an empty path (the game folder itself) or the derived "parts".
    void NoteMissingAlias(const std::string& alias, const std::string& path);
    void FindSaveFolder(IKCDBNode* settings);
    // The "_stand" table's characters, costumes and face maps (part of LoadTables).
    HRESULT LoadStandTable(const KestCsvRead& table);
    struct NestedRun;  // what CallLabel and RunMemory put back (sc_run.cpp)
    // The loop of a nested run with the save-point switch off; a director that was not running
    // before is started and ended around it (also when the quit exception passes).
    void RunNestedLoop(NestedRun& nested, bool raiseDepth);
    // Rebinds or deletes the continual effects of the current page whose scope was left.
    void SweepContinualEffects();
    // One frame of the current application (nothing when there is none).
    static void StepApp();
    // RunLoop's count of rows without a page reached `rows`: frames, requests and the report
    // of SetSpinLimits. True when the run is to end.
    bool SpinWithoutPage(int64_t& rows);
    // Whether kErrorStopCount errors came since the last page or menu; the first time, the
    // stop is logged (log stream and system log, no box) and kept as the loop report.
    bool ErrorsStopRun();
    // Counts one error of the run and returns its text, cut to kMessageTextBytes.
    std::string NoteError(std::string text);
    // "[<file>(<row>):<line>] " of the current frame ("[memory(<row>):<line>] " for text
    // from memory); empty without a frame.
    std::string FramePrefix() const;
    // The target of a go: on an empty stack (a fresh frame is pushed, `pushed` set) the name as
    // given; else the current label's small label of that name, then the name as given.
    const KestScLabel* FindGoTarget(const std::string& name, bool& pushed);
    // GoTo (with the label-kind rules) and GoToEx (without).
    HRESULT GoToLabel(const char* name, bool checkOnly, bool kindRules);
    // The label of a key, or null.
    const KestScLabel* FindLabel(const std::string& key) const;
    // A label of a script file in "scenario/" that the project does not list (sc_label_where.cpp).
    struct UnlistedLabel {
        std::string file;   // the file's name as _project would list it ("my2")
        std::string place;  // "scenario/my2.csv(<row>)"
        std::string key;    // as the loaded label would have it ("owner.small" for a small label)
        std::string owner;  // a small label's big or sub label, else empty
        std::string small;  // a small label's own name, else empty
    };
    // The labels of the unlisted script files, read once per load when a label is first missed.
    const std::vector<UnlistedLabel>& UnlistedLabels() const;
    // After the error of a target not found: names where a label of that name is after all and
    // what to write instead, beside the error in the log stream (no box) and in the system log.
    void NoteLabelElsewhere(const std::string& wanted, bool gosub);
    // The file record of a file index, or null.
    std::shared_ptr<const KestScScriptFile> FindFile(int32_t index) const;
    // Sets the nine argument defines of the local node (null texts as empty).
    void SetArguments(const char* const* args);

    // AppendFile with the path the file was read from, which the load faults name.
    HRESULT AppendScript(IKStream* stream, const std::string& name, const std::string& path);
    // The implicit label and the labels of every row (steps 7 to 10 of AppendFile).
    HRESULT ReadRows(const KestScScriptFile& file, const std::string& path);
    // Where a loaded label is defined: "<file>(<row>) (line <n>)", as the load faults name rows.
    std::string DefinitionPlace(const KestScLabel& label) const;
    // One line for an undefined variable's report: the place of the current row, the name and
    // what became of the read or write, in the system log and the debug output.
    void LogUndefinedVariable(const char* name, const char* what);
    // "<file>(<row>)" of the current frame; empty without one or for text from memory.
    std::string FramePosition() const;
    // Keeps a load fault and writes it to the system log and the debug output.
    static void NoteLoadFault(std::vector<std::string>& faults, const std::string& where, const std::string& cause);
    // Notes the faults and warnings of a table that loaded but not as it was meant
    // (KestScTableShapes).
    static void NoteTableShape(std::vector<std::string>& faults, std::vector<std::string>& warnings,
                               const std::string& path, const KestCsvRead& table);

    // The script checker (sc_check.cpp). Opens "debug.txt" for writing, retrying every second
    // while it fails (the first failure is told on the summary sprite); false when the
    // attempts are used up.
    bool OpenCheckReport(KestFileStream* report, KestSprite* sprite);
    // Moves the current frame over every data row of every loaded file in file order, after
    // entering the file's implicit label; `visit` gets the row and the rows visited before.
    void WalkAllRows(const std::function<void(int32_t row, int32_t looked)>& visit);

    // The live script receiver (sc_debug_receiver.cpp). The main window's message handler
    // keeps a received text and posts "quit"; the two runs of a received text; the stage of
    // the rows above an "exec_from" start written into the current page.
    LRESULT OnDebugMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, KestWindowCallbackInfo& info);
    void RunReceivedScript(IKScDirector* director, const std::string& script);
    void RunReceivedFrom(IKScDirector* director, const std::string& file, int32_t row);
    void RestoreStageAbove();
    void CopyNameModToLocal();

    // Saves (sc_save.cpp, sc_save_folder.cpp).
    // The whole save of the save point, built in memory with SaveToStream.
    std::vector<uint8_t> BuildSaveBytes(const char* title, HRESULT& result);
    // The save point's thumbnail at the size the settings want (null for none).
    ref_ptr<IKBg> SaveThumbnail();
    // Header, info and thumbnail checked and passed over, then the body tree; the cause of a
    // refusal goes to `why` when it is not null.
    // With `info` the info tree is handed out too.
    HRESULT ReadBody(IKStream* stream, uint8_t* header, ref_ptr<IKCDBNode>& body, std::string* why = nullptr,
                     ref_ptr<IKCDBNode>* info = nullptr);
    // Why a save's body does not fit the loaded scripts (CP932), or empty when it does: it
    // needs a page and a local node, and the label and line of each call-stack frame must
    // resolve (the label's script file loaded). The page to show is not such a position. The
    // one check of every load: the game's before it leaves the session, LoadFromStream and the
    // developer tools.
    std::string SaveFitFault(IKCDBNode* body) const;
    // Why the position a saved page names does not resolve, or empty when it does or names
    // none; such a page still loads, and LoadFromStream logs this.
    std::string ShownPageFault(IKCDBNode* page) const;
    // Why a label and line do not resolve ("<what> names ..."), or empty when they do.
    std::string PositionFault(const std::string& what, const std::string& key, IKCDBDataLong* line) const;
    // The limit of a title: -1 for "infinite", else the number (0: no saves for the title).
    int64_t SaveLimit(const char* title);
    // Paths of the folder's saves that pass the header check and carry the title.
    std::vector<std::string> ListSaves(const std::string& title);

    uint8_t firstPage_ = 1;
    uint8_t initialized_ = 0;
    ref_ptr<IKCDBNode> settings_;
    ref_ptr<IKCDBNode> configBackup_;
    ref_ptr<IKCDBNode> configDefaults_;
    ref_ptr<IKCDBNode> table_;
    ref_ptr<IKCDBNode> global_;
    ref_ptr<IKCDBNode> defaultLocal_;
    std::map<int32_t, std::shared_ptr<const KestScScriptFile>> files_;
    int32_t nextFileIndex_ = 0;
    std::map<std::string, KestScLabel> labels_;
    mutable std::vector<UnlistedLabel> unlistedLabels_;
    mutable bool unlistedRead_ = false;
    ref_ptr<IKScDirector> director_;
    ref_ptr<IKCDBNode> local_;
    KestScCallFrame* currentFrame_ = nullptr;
    std::list<KestScCallFrame> callStack_;
    uint8_t savePointSwitch_ = 1;
    int32_t runDepth_ = 0;
    KestScPageSet pages_;
    std::deque<ref_ptr<IKCDBNode>> backlog_;  // newest first
    uint8_t continuation_ = 0;
    int32_t skipMode_ = 0;
    std::string saveFolder_;
    std::string saveFailure_;  // GetSaveFailure
    std::string saveFilter_;
    kp::HFIND saveSearch_ = nullptr;
    kp::FindData saveFound_;
    std::list<int32_t> scopeStack_;
    ref_ptr<IKStream> returnStream_;
    ref_ptr<ObserveJob> observeJob_;
    ref_ptr<IKStream> logStream_;
    uint8_t logToErrorBox_ = 1;
    uint32_t backlogLimit_ = 0;  // 0: no limit
    KestScSavePoint savePoint_;
    ref_ptr<IKCDBNode> loadedSaveInfo_;  // the last load's info tree, until the director takes it
    std::map<std::string, KestScRequest> requests_;
    uint8_t requestsEnabled_ = 1;
    std::string pendingRequest_;
    std::string pendingParameter_;
    std::string activeRequest_;
    std::string activeParameter_;
    std::string checkSummary_;
    int32_t checkFindings_ = 0;
    int32_t reportOpenAttempts_ = 0;
    std::string receivedText_;  // the receiver's text, filled by its message handler
    struct SpinLimits {
        int32_t rowsPerFrame = kSpinRowsPerFrame;
        int32_t reportRows = kSpinReportRows;
        bool stop = true;
    } spinLimits_;
    std::string spinReport_;
    int64_t spinCharge_ = 0;  // rows charged to the loop count (ChargeRowsWithoutPage)
    // Errors since the last page or menu, and the position of the one that reached
    // kErrorStopCount ("[<file>(<row>):<line>] "). Each RunLoop counts its own: a macro's
    // nested run starts from none and leaves the count of the run around it as it was.
    int32_t errorsWithoutPage_ = 0;
    std::string errorStopPrefix_;
    std::string errorStopPosition_;  // "<file>(<row>)"
    std::string depthReport_;
    std::string menuStopReport_;
    LabelEnd labelEnd_;  // of the outermost run (GetLabelEnd)
    std::string openMenuPlace_;  // see GetOpenMenuPlace
    std::vector<std::string> startFaults_;     // of the last Initialize
    std::vector<std::string> startWarnings_;   // the aliases other than the scripts' naming nothing
    std::vector<std::string> startLabels_;     // of NoteStartLabel since the last Initialize
    int32_t projectFilesLoaded_ = 0;           // files of the last LoadProject(false) loaded whole
    // Why the scripts' folder is not reached was said at the last Initialize (its alias names
    // nothing there, or the settings lack its key, which the game's start names): a project
    // that lists nothing is then not named again as if its table were there.
    bool scriptsFolderNamed_ = false;
    std::vector<std::string> tableFaults_;   // of the last LoadTables
    std::vector<std::string> scriptFaults_;  // of the last LoadProject and the files appended since
    std::vector<std::string> tableWarnings_;   // as the faults
    std::vector<std::string> scriptWarnings_;
    std::vector<std::string> missingTables_;
    std::set<std::string> unknownWordPlaces_;  // NoteUnknownWord's places already named
};
