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
// nodes, return stream), sc_files.cpp (script files and labels), sc_diag.cpp (messages and the
// state report), sc_pending.cpp (operations whose subjects are not built yet).
#pragma once
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <string>

#include "core/job.h"
#include "core/object.h"
#include "core/report.h"
#include "data/cdb.h"
#include "data/stream.h"
#include "director/sc_director.h"
#include "scenario/sc_player.h"
#include "scenario/sc_script.h"

class KestSprite;

// Registers the player's factory under CLSID_KestScenario (a second call changes nothing).
HRESULT KestRegisterScenarioFactory();

// Writes the text dump of a node to the debugger output (nothing for null).
void KestDebugOutputNode(IKCDBNode* node);

class KestScenario : public KestUnknown<IKScPlayer> {
public:
    // The player's per-frame watcher in the job tree (its per-frame work comes with the
    // observe job's own change; until then it does nothing).
    class ObserveJob : public KestJob {
    public:
        explicit ObserveJob(KestScenario* owner) : player(owner) {}
        ~ObserveJob() override;
        void OnFrame() override;

        KestScenario* player;              // not counted; null once the player is gone
        KestSprite* previousFocus = nullptr;  // the sprite focused in the previous frame (not counted)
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
    IKCDBNode* GetPageNode() override { return page_.get(); }
    IKCDBNode* GetPrevPageNode() override { return prevPage_.get(); }
    IKScDirector* GetDirector() override { return director_.get(); }
    HRESULT Run(IKScDirector* director) override;
    HRESULT Restart(const char* label) override;
    HRESULT LoadFromStream(IKStream* stream) override;
    HRESULT SaveToFile(const char* path, const char* title) override;
    HRESULT SaveToStream(IKStream* stream, const char* title) override;
    HRESULT SaveToFolder(const char* title) override;
    HRESULT SetSaveFilter(const char* title) override;
    bool FindNextSave(KestScSaveListing* record) override;
    HRESULT EndFindSave() override;
    HRESULT ReadSaveInfo(IKStream* stream, uint8_t* header, IKBg** picture, IKCDBNode** info) override;
    HRESULT ReadSaveInfoFromFile(const char* path, uint8_t* header, IKBg** picture, IKCDBNode** info) override;
    HRESULT ReadSaveBody(IKStream* stream, uint8_t* header, IKCDBNode** body) override;
    HRESULT ReadSaveBodyFromFile(const char* path, uint8_t* header, IKCDBNode** body) override;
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

    // The three page nodes become new nodes: the current page with its start planes and music,
    // an empty previous page, and the page-setting defaults. 0.
    HRESULT ResetPageNodes();
    // Clears the settings' auto-play, skip-to-menu and viewpoint states. 0.
    HRESULT ResetPlayStates();

    // Script files and labels.
    // Loads "scenario/<entry>.csv" (else ".bcs") for every entry of the project list ("project/
    // macrofiles" with `macro`, else "project/files"). Missing and refused names are skipped;
    // the first file AppendFile refuses ends the loading with its result.
    HRESULT LoadProject(bool macro);
    HRESULT ClearScripts();  // empties the file and label maps; 0

    // Messages. ReportError shows the formatted text in the error box only (no position, no
    // log stream); LogError passes it to Log. Outside text goes in as an argument of a
    // literal format.
    void ReportError(const char* format, ...) KEST_PRINTF_LIKE(2, 3);
    void LogError(const char* format, ...) KEST_PRINTF_LIKE(2, 3);
    // Attaches a log stream (null for none) and chooses whether Log also shows the error box.
    void SetLogStream(IKStream* stream, bool toErrorBox);

    // Read access for the developer tools and tests.
    const std::map<int32_t, KestScScriptFile>& GetFiles() const { return files_; }
    const std::map<std::string, KestScLabel>& GetLabels() const { return labels_; }
    int32_t GetNextFileIndex() const { return nextFileIndex_; }
    const std::string& GetSaveFolder() const { return saveFolder_; }
    bool IsInitialized() const { return initialized_ != 0; }
    ObserveJob* GetObserveJob() const { return observeJob_.get(); }
    std::list<KestScCallFrame>& GetCallStack() { return callStack_; }
    KestScCallFrame* GetCurrentFrame() const { return currentFrame_; }
    // Points the current frame at the top of the call stack (null when it is empty).
    void SyncCurrentFrame() { currentFrame_ = callStack_.empty() ? nullptr : &callStack_.back(); }
    std::deque<ref_ptr<IKCDBNode>>& GetBacklog() { return backlog_; }

protected:
    // Steps of Initialize whose subjects come with later changes: each makes its new empty
    // nodes (tables; global; default-local and local) or does nothing (input actions). 0.
    HRESULT LoadTables();
    HRESULT ResetGlobalNode();
    HRESULT ResetLocalNodes();
    HRESULT BindInputActions();

private:
    void AppendFolderAliases(IKCDBNode* settings);
    void FindSaveFolder(IKCDBNode* settings);
    // The implicit label and the labels of every row (steps 7 to 10 of AppendFile).
    HRESULT ReadRows(KestScScriptFile& file);

    uint8_t firstPage_ = 1;
    uint8_t initialized_ = 0;
    ref_ptr<IKCDBNode> settings_;
    ref_ptr<IKCDBNode> configBackup_;
    ref_ptr<IKCDBNode> configDefaults_;
    ref_ptr<IKCDBNode> table_;
    ref_ptr<IKCDBNode> global_;
    ref_ptr<IKCDBNode> defaultLocal_;
    std::map<int32_t, KestScScriptFile> files_;
    int32_t nextFileIndex_ = 0;
    std::map<std::string, KestScLabel> labels_;
    ref_ptr<IKScDirector> director_;
    ref_ptr<IKCDBNode> local_;
    KestScCallFrame* currentFrame_ = nullptr;
    std::list<KestScCallFrame> callStack_;
    uint8_t savePointSwitch_ = 1;
    int32_t runDepth_ = 0;
    // The page set.
    ref_ptr<IKCDBNode> page_;
    ref_ptr<IKCDBNode> prevPage_;
    ref_ptr<IKCDBNode> pageDefaults_;
    std::deque<ref_ptr<IKCDBNode>> backlog_;  // newest first
    uint8_t continuation_ = 0;
    int32_t skipMode_ = 0;
    std::string saveFolder_;
    std::string saveFilter_;
    std::list<int32_t> scopeStack_;
    ref_ptr<IKStream> returnStream_;
    ref_ptr<ObserveJob> observeJob_;
    ref_ptr<IKStream> logStream_;
    uint8_t logToErrorBox_ = 1;
};
