// Plug-in modules: shared objects whose exported KestInterfaceInitProc registers factories
// with the manager. Paths are CP932 names inside the game folder (the platform refuses
// anything else).
#include <string>
#include <vector>

#include "core/interface_mng_impl.h"
#include "core/report.h"
#include "platform/files.h"
#include "platform/module.h"
#include "platform/path.h"
#include "platform/text.h"

namespace {
constexpr const char* kInitProcName = "KestInterfaceInitProc";
using InitProc = HRESULT (*)(IKInterfaceMng*);

// A module that cannot be used: one line naming it and the cause. The fatal box that may follow
// names only the step that failed.
void ReportModule(const std::string& path, const std::string& cause) {
    KestReportFileFault("module \"" + path + "\" cannot be loaded: " + cause);
}

// Why a module pattern matched no file: its folder leaves the game folder, is missing, or
// holds no such file.
std::string WhyNothingMatched(const std::string& folder) {
    std::string host;
    if (!kp::MapFolderPath(folder, host)) return "its folder leaves the game folder or is malformed";
    if (!kp::IsDirectory(folder)) return "its folder is missing or is not a folder";
    return "the file is missing";
}
}  // namespace

HRESULT KestInterfaceMngClass::KestModule::Load(const char* modulePath) {
    if (load_count != 0) return S_OK;
    if (modulePath == nullptr) return KEST_E_MODULE_MISSING;
    HMODULE h = kp::LoadModule(modulePath);
    if (h == nullptr) {
        ReportModule(modulePath, kp::LastModuleError());
        return KEST_E_MODULE_MISSING;
    }
    handle = h;
    path = modulePath;
    load_count = 1;
    return S_OK;
}

KestInterfaceMngClass::KestModule::~KestModule() {
    while (load_count > 0) {
        if (--load_count == 0) kp::FreeModule(handle);
    }
    handle = nullptr;
}

HRESULT KestInterfaceMngClass::LoadModule(const char* modulePath) {
    ref_ptr<KestModule> record(new KestModule());
    const HRESULT loaded = record->Load(modulePath);
    if (FAILED(loaded)) return loaded;

    for (const ref_ptr<KestModule>& listed : modules) {
        if (listed->GetHandle() == record->GetHandle()) return KEST_S_MODULE_ALREADY_LOADED;  // record frees its load
    }

    auto init = reinterpret_cast<InitProc>(kp::GetModuleSymbol(record->GetHandle(), kInitProcName));
    if (init == nullptr) {
        ReportModule(record->path, std::string("it does not export ") + kInitProcName);
        return KEST_E_MODULE_MISSING;
    }

    std::vector<KestGUID> registered;
    std::vector<KestGUID>* outer = registering_;
    registering_ = &registered;
    const HRESULT hr = init(this);
    registering_ = outer;
    if (FAILED(hr)) {
        ReportModule(record->path, KestFormatMessage("its %s failed (%08x)", kInitProcName, uint32_t(hr)));
        // Nothing may call into the module once it is unloaded: drop what it registered.
        for (const KestGUID& key : registered) {
            auto it = factories.find(key);
            if (it == factories.end()) continue;
            ref_ptr<IKFactory> factory = std::move(it->second);
            factories.erase(it);
        }
        return hr;
    }
    if (outer != nullptr) outer->insert(outer->end(), registered.begin(), registered.end());
    modules.push_front(record);
    return S_OK;
}

HRESULT KestLoadModules(const char* pattern) {
    IKInterfaceMng* mng = KestGetInterfaceMng();
    if (pattern == nullptr || mng == nullptr) return E_FAIL;
    HRESULT result = E_FAIL;
    kp::FindData found;
    kp::HFIND search = kp::FindFirstFile(pattern, found);

    // The folder part of the pattern: up to the last separator (a trail byte is never one).
    const std::string text(pattern);
    size_t folderEnd = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (kp::IsSjisLead(c) && i + 1 < text.size()) {
            ++i;
            continue;
        }
        if (c == '/' || c == '\\') folderEnd = i + 1;
    }
    const std::string folder = text.substr(0, folderEnd);
    if (search == nullptr) {
        ReportModule(text, WhyNothingMatched(folder));
        return E_FAIL;
    }

    do {
        const std::string modulePath = folder + found.name;
        if (SUCCEEDED(mng->LoadModule(modulePath.c_str()))) result = S_OK;
    } while (kp::FindNextFile(search, found));
    kp::FindClose(search);
    return result;
}

HRESULT KestCheckModuleGives(const char* path, const char* standsFor, const KestModuleNeed* needs, size_t count) {
    IKInterfaceMng* mng = KestGetInterfaceMng();
    if (mng == nullptr) return E_FAIL;
    std::string lacks;
    for (size_t i = 0; i < count; ++i) {
        if (needs[i].cls == nullptr || mng->GetFactory(*needs[i].cls) != nullptr) continue;
        lacks += (lacks.empty() ? "" : ", ") + std::string(needs[i].what);
    }
    if (lacks.empty()) return S_OK;
    ReportModule(path != nullptr ? path : "", std::string("it loads, but it is not ") + standsFor + ": it gives no " + lacks);
    return KEST_E_MODULE_MISSING;
}
