// KestScenario: factory, life cycle, folder aliases and save folder, page nodes, play states
// and the return stream.
#include "scenario/sc_scenario.h"

#include "core/factory.h"
#include "core/guids.h"
#include "core/input.h"
#include "core/interface_mng.h"
#include "core/singleton.h"
#include "data/stream_mng.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "platform/text.h"
#include "scenario/sc_global_record.h"

namespace {

// True when the text's last character is "/" or "\" (a trail byte 0x5C of a double-byte
// character is not a separator).
bool EndsWithSeparator(const std::string& text) {
    size_t i = 0;
    size_t last = std::string::npos;
    while (i < text.size()) {
        last = i;
        i += kp::SjisCharLen(text, i);
    }
    return last != std::string::npos && i - last == 1 && (text[last] == '/' || text[last] == '\\');
}

}  // namespace

HRESULT KestRegisterScenarioFactory() { return KestRegisterFactory<KestScenario>(CLSID_KestScenario); }

KestScenario::KestScenario() {}

KestScenario::~KestScenario() {
    Terminate();
    EndFindSave();
    // The job may stay queued in the tree a little longer than the player lives.
    if (ObserveJob* job = observeJob_.get()) {
        job->player = nullptr;
        job->RemoveFromParent();
    }
}

HRESULT KestScenario::Initialize(IKCDBNode* settings, bool loadProject) {
    if (settings == nullptr) return E_FAIL;
    KestScGlobalSaves() = KestScGlobalSaveRecord();
    files_.clear();
    nextFileIndex_ = 0;
    settings_.reset(settings);
    AppendFolderAliases(settings);
    settings->GetLong("avg/skip_to_menu/enable")->Set(1);
    settings->GetLong("avg/auto_play/enable")->Set(1);
    FindSaveFolder(settings);
    ResetPageNodes();

    // A job of an earlier Initialize leaves the tree, so that one player watches once.
    if (ObserveJob* old = observeJob_.get()) {
        old->player = nullptr;
        old->RemoveFromParent();
    }
    observeJob_.reset(new ObserveJob(this));
    ref_ptr<IUnknown> root;
    if (SUCCEEDED(KestQueryInstance<IUnknown>(IID_KestRootJobInstance, root)) && root.get() != nullptr) {
        // The root job is a KestJob: single inheritance, one address.
        static_cast<KestJob*>(root.get())->AddChild(observeJob_.get(), 0);
    }

    const HRESULT tables = LoadTables();
    if (FAILED(tables)) return tables;
    SetHistoryLimits(200, 10);
    ResetGlobalNode();
    ResetLocalNodes();
    BindInputActions();
    if (loadProject) LoadProject(false);
    initialized_ = 1;
    return S_OK;
}

void KestScenario::AppendFolderAliases(IKCDBNode* settings) {
    IKCDBNode* folders = settings->CreateNode("folder");
    if (folders == nullptr) return;
    IKStreamMng* streams = KestIfSingleton<IKStreamMng>::Get(IID_KestStreamMngInstance, CLSID_KestStreamMng);
    if (streams == nullptr) return;
    startFaults_.clear();
    startWarnings_.clear();
    startLabels_.clear();
    scriptsFolderNamed_ = false;
    KestCDBDataEnum* position = folders->BeginDataEnum();
    while (IKCDBData* value = folders->NextData(position)) {
        if (value->GetType() != KEST_CDB_STRING) continue;
        const std::string given = static_cast<IKCDBDataString*>(value)->Get();
        std::string folder = given;
        if (!folder.empty() && !EndsWithSeparator(folder)) folder += '/';
        streams->SetPath(value->GetName(), folder.c_str());
        NoteMissingAlias(value->GetName(), given);
        // A settings file without the scripts' key (or its section) is named once by the start,
        // with what the game does instead.
        if (given.empty() && std::string(value->GetName()) == "scenario" && kp::PathExists("config.cfg") &&
            !kp::ProfileHasKey("archive", "scenario", "config.cfg")) {
            scriptsFolderNamed_ = true;
        }
    }
    folders->EndEnum(position);
}

void KestScenario::FindSaveFolder(IKCDBNode* settings) {
    saveFolder_.clear();
    IKCDBData* value = settings->GetData("savestream/path");
    if (value == nullptr || value->GetType() != KEST_CDB_STRING) return;
    const std::string path = static_cast<IKCDBDataString*>(value)->Get();
    // The platform refuses names that leave the game folder: they are no directory here. A
    // missing folder is made (a plain file of that name still gives none).
    if (path.empty()) return;
    if (!kp::PathExists(path)) kp::MakeDirectory(path);
    if (!kp::IsDirectory(path)) return;
    saveFolder_ = EndsWithSeparator(path) ? path : path + "\\";
}

HRESULT KestScenario::Terminate() {
    if (!initialized_) return S_OK;
    SaveGlobalData();
    EndFindSave();
    if (ObserveJob* job = observeJob_.get()) {
        job->player = nullptr;
        job->RemoveFromParent();
    }
    settings_.release();
    table_.release();
    global_.release();
    defaultLocal_.release();
    local_.release();
    files_.clear();
    labels_.clear();
    initialized_ = 0;
    return S_OK;
}

HRESULT KestScenario::ResetPageNodes() {
    pages_.current = KestCreateCDBNode();
    pages_.previous = KestCreateCDBNode();
    pages_.defaults = KestCreateCDBNode();
    if (IKCDBNode* page = pages_.current.get()) {
        page->GetLong("plane/bg/no")->Set(0);
        IKCDBDataLongArray* pos = page->GetLongArray("plane/bg/plane_info/pos");
        pos->SetAt(0, 0);
        pos->SetAt(0, 1);
        IKCDBDataLongArray* zoom = page->GetLongArray("plane/bg/plane_info/zoom");
        zoom->SetAt(4096, 0);
        zoom->SetAt(4096, 1);
        page->GetLong("plane/bg/plane_info/alpha")->Set(0);
        page->GetLong("music/no")->Set(0);
        page->GetLong("music/volume")->Set(0);
    }
    if (IKCDBNode* defaults = pages_.defaults.get()) {
        defaults->GetLong("music_fade/fadeout_time")->Set(700);
        defaults->GetLong("music_fade/fadein_time")->Set(0);
    }
    return S_OK;
}

HRESULT KestScenario::ResetPlayStates() {
    if (IKCDBNode* settings = settings_.get()) {
        settings->GetLong("avg/auto_play/state")->Set(0);
        settings->GetLong("avg/skip_to_menu/state")->Set(0);
        settings->GetLong("avg/viewpoint/frametype")->Set(0);
    }
    return S_OK;
}

HRESULT KestScenario::SetReturnStream(IKStream* stream) {
    returnStream_.reset(stream);
    return S_OK;
}

HRESULT KestScenario::GetReturnStream(IKStream** out) {
    if (out == nullptr) return E_FAIL;
    return returnStream_.copy_to(out);
}

HRESULT KestScenario::ClearReturnStream() {
    returnStream_.release();
    return S_OK;
}
