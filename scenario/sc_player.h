// IKScPlayer: the scenario player as every other part of the program sees it. The player
// holds the project's script files and tables and the whole play state, runs the scripts
// through a scene director, keeps the named requests and writes and reads saves. Its one
// implementation is KestScenario (scenario/sc_scenario.h), created by its class identifier
// CLSID_KestScenario after KestRegisterScenarioFactory. The operations keep a fixed slot
// order; getters hand out the held object without adding a reference.
#pragma once
#include <cstdint>
#include <string>

#include "core/object.h"
#include "platform/types.h"
#include "scenario/sc_result.h"

class IKCDBNode;
class IKStream;
class IKBg;
class IKScDirector;
class IKScPlayer;
// The caller's record of one save found in the save folder.
struct KestScSaveListing {
    char path[2048];         // the folder followed by the file name, zero-terminated
    uint32_t writeTimeLow;   // last write, Windows file time (100 ns since 1601, UTC)
    uint32_t writeTimeHigh;
};

// A named request's handler, invoked as (request name, parameter text, player).
using KestScRequestHandler = IKCallbackProc_r3<KEST_SC_SEQ_RESULT, const char*, const char*, IKScPlayer*>;

// The result of the script parsers after a format report ("書式エラー", "コマンド書式エラー").
constexpr HRESULT KEST_SC_E_FORMAT = static_cast<HRESULT>(0x80020001u);

// Size of the save-header buffer that the save readers fill.
constexpr uint32_t KEST_SC_SAVE_HEADER_SIZE = 620;

// Sections of the state report (WriteStateReport), written in the order listed.
enum : uint32_t {
    KEST_SC_REPORT_SEQUENCE = 0x1,    // the call stack, bottom first
    KEST_SC_REPORT_PAGE = 0x2,        // the current page
    KEST_SC_REPORT_PREV_PAGE = 0x4,   // the previous page
    KEST_SC_REPORT_HISTORY = 0x100,   // up to 10 backlog entries, newest first
    KEST_SC_REPORT_LOCAL = 0x10,
    KEST_SC_REPORT_GLOBAL = 0x20,
    KEST_SC_REPORT_TABLE = 0x40,
    KEST_SC_REPORT_SETTINGS = 0x80,
};

class IKScPlayer : public IUnknown {
public:
    // Set-up: settings node (folders, save folder, application name) and whether to load the
    // project's script files. Negative when the tables cannot be loaded; E_FAIL without
    // settings.
    virtual HRESULT Initialize(IKCDBNode* settings, bool loadProject) = 0;
    // Loads one script file (the name may be null) and adds its labels. S_OK or E_FAIL.
    virtual HRESULT AppendFile(IKStream* stream, const char* name) = 0;
    // Unloads the first file of that name (ASCII case ignored) and its labels.
    virtual HRESULT RemoveFile(const char* name) = 0;
    // Writes the global data and lets go of the nodes, files and labels. 0.
    virtual HRESULT Terminate() = 0;
    virtual IKCDBNode* GetSettingsNode() = 0;
    virtual IKCDBNode* GetTableNode() = 0;
    virtual IKCDBNode* GetLocalDefaultNode() = 0;
    virtual IKCDBNode* GetLocalNode() = 0;
    virtual IKCDBNode* GetGlobalNode() = 0;
    virtual IKCDBNode* GetPageNode() = 0;      // the current page
    virtual IKCDBNode* GetPrevPageNode() = 0;  // the previous page
    virtual IKScDirector* GetDirector() = 0;
    // Runs the execution loop from the current call stack with this director. 0.
    virtual HRESULT Run(IKScDirector* director) = 0;
    // A new play: fresh local state, empty call stack and history; with a label, goes there.
    virtual HRESULT Restart(const char* label) = 0;

    // Saves.
    virtual HRESULT LoadFromStream(IKStream* stream) = 0;
    virtual HRESULT SaveToFile(const char* path, const char* title) = 0;
    virtual HRESULT SaveToStream(IKStream* stream, const char* title) = 0;
    virtual HRESULT SaveToFolder(const char* title) = 0;
    // Why the last SaveToFile or SaveToFolder wrote no save, in words (the system's cause when
    // the file could not be written); empty when it wrote one or had nothing to do.
    virtual std::string GetSaveFailure() = 0;
    virtual HRESULT SetSaveFilter(const char* title) = 0;
    virtual bool FindNextSave(KestScSaveListing* record) = 0;
    virtual HRESULT EndFindSave() = 0;
    // `header` is a caller's buffer of KEST_SC_SAVE_HEADER_SIZE bytes; the out objects come
    // with a reference added (either may stay null).
    virtual HRESULT ReadSaveInfo(IKStream* stream, uint8_t* header, IKBg** picture, IKCDBNode** info) = 0;
    virtual HRESULT ReadSaveInfoFromFile(const char* path, uint8_t* header, IKBg** picture, IKCDBNode** info) = 0;
    virtual HRESULT ReadSaveBody(IKStream* stream, uint8_t* header, IKCDBNode** body) = 0;
    virtual HRESULT ReadSaveBodyFromFile(const char* path, uint8_t* header, IKCDBNode** body) = 0;

    // One parked stream: one caller leaves it, a later one takes it.
    virtual bool HasReturnStream() = 0;
    // Holds the stream (a reference added); null lets go of the held one. 0.
    virtual HRESULT SetReturnStream(IKStream* stream) = 0;
    // The held stream with a new reference; E_FAIL (out untouched) when none is held.
    virtual HRESULT GetReturnStream(IKStream** out) = 0;
    virtual HRESULT ClearReturnStream() = 0;

    // The call stack.
    virtual bool IsCallStackEmpty() = 0;
    virtual HRESULT Go(const char* label) = 0;
    virtual HRESULT Gosub(const char* label, const char* returnLabel) = 0;
    virtual HRESULT Return() = 0;
    virtual HRESULT Exit(const char* code) = 0;
    virtual HRESULT GoEx(const char* label) = 0;
    // Runs one label to its end in a nested loop with up to nine arguments (each may be null).
    virtual HRESULT CallLabel(IKScDirector* director, const char* label, const char* arg1, const char* arg2,
                              const char* arg3, const char* arg4, const char* arg5, const char* arg6,
                              const char* arg7, const char* arg8, const char* arg9) = 0;
    // Runs one label as a replay scene in a nested loop.
    virtual HRESULT RunMemory(IKScDirector* director, const char* label, bool first) = 0;

    // Global data and variables.
    virtual HRESULT SaveGlobalData() = 0;
    virtual HRESULT LoadGlobalData() = 0;
    virtual HRESULT ResetLocalFromDefaults() = 0;
    virtual bool DefineVariable(const char* name, bool local, int32_t value, bool overwrite) = 0;
    virtual bool IsVariableDefined(const char* name) = 0;
    virtual int32_t GetVariable(const char* name) = 0;
    virtual HRESULT SetVariable(const char* name, int32_t value) = 0;

    // Backlog and save point.
    virtual HRESULT CaptureThumbnail(void* unused) = 0;
    virtual HRESULT SetHistoryLimits(uint32_t backlogLimit, int32_t saveHistoryLimit) = 0;
    virtual HRESULT ClearHistory() = 0;
    virtual HRESULT AddHistoryPage(IKCDBNode* page, bool complete) = 0;
    virtual int32_t GetHistoryCount() = 0;
    virtual IKCDBNode* GetHistoryPage(int32_t index) = 0;  // 0 = the newest
    virtual HRESULT ShowHistory() = 0;
    virtual HRESULT SetContinualEffect(const char* name, IKCDBNode* effect) = 0;
    virtual HRESULT RemoveContinualEffect(const char* name) = 0;
    virtual HRESULT MarkContinualEffect(const char* name) = 0;
    // The skip mode that the observe job stores every frame.
    virtual int32_t GetSkipMode() = 0;
    virtual HRESULT UpdateSavePoint() = 0;
    // Fills the target page from the current row (the source, when another node, is copied
    // into the target first).
    virtual HRESULT BuildPage(IKCDBNode* source, IKCDBNode* target) = 0;

    // Configuration editing.
    virtual HRESULT BeginConfigEdit() = 0;
    virtual HRESULT ResetConfig() = 0;
    virtual HRESULT ApplyConfig(bool restore) = 0;

    // Named requests.
    virtual HRESULT PostRequest(const char* name, const char* parameter) = 0;
    virtual HRESULT EnableRequests(bool enabled) = 0;
    virtual HRESULT SetRequestDisabled(const char* name, bool disabled) = 0;
    virtual bool IsRequestDisabled(const char* name) = 0;
    virtual bool AreRequestsEnabled() = 0;
    virtual const char* GetPendingRequest() = 0;
    virtual HRESULT ClearPendingRequest() = 0;
    virtual KEST_SC_SEQ_RESULT ProcessRequest() = 0;
    virtual bool IsProcessingRequest() = 0;
    virtual HRESULT RegisterRequest(const char* name, KestScRequestHandler* handler) = 0;

    // Diagnostics and developer tools.
    // The state report into a new file (game-folder path); E_FAIL when it cannot be opened.
    virtual HRESULT WriteStateReportToFile(const char* path, uint32_t flags) = 0;
    // The sections chosen by the KEST_SC_REPORT_* bits, in their fixed order. 0.
    virtual HRESULT WriteStateReport(IKStream* stream, uint32_t flags) = 0;
    virtual HRESULT RunDebugReceiver(IKScDirector* director) = 0;
    virtual HRESULT CheckScripts(IKScDirector* director) = 0;
    virtual HRESULT BuildDataArchive(const char* path) = 0;
    // One message with the position of the current script line; to the log stream and/or the
    // error box. The text is shown as it is (never used as a format).
    virtual void Log(const char* text) = 0;
    virtual ~IKScPlayer() {}
    virtual int32_t EvaluateOperand(const char* text) = 0;

    // Whether LoadFromStream would take the save, asked before a load leaves the session: the
    // header (this application's), the blocks, and the fit to the loaded scripts (the label and
    // line of every call-stack frame resolve; a page to show whose position is gone still
    // loads, as it was saved). Changes nothing; the stream is read from where it stands and put
    // back there. S_OK, or E_FAIL with the cause in plain words (CP932) in `cause` when it is
    // not null.
    virtual HRESULT CheckSaveLoads(IKStream* stream, std::string* cause) = 0;

    // The info tree of the save LoadFromStream last restored the play from, handed out once:
    // the director puts back from it what the save kept of the stage (the held characters) when
    // it plays the loaded play's first page. Null after that, and once the play is restarted.
    // The reference is the caller's.
    virtual HRESULT TakeLoadedSaveInfo(IKCDBNode** info) = 0;
};
