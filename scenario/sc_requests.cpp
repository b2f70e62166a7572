// KestScenario's named requests: buttons, keys and menus post a request by name; the loop that
// waits at the top level of the scenario processes it between frames by calling the handler
// that the director or the game registered under that name. At most one request is pending.
#include <string>

#include "scenario/sc_scenario.h"

HRESULT KestScenario::RegisterRequest(const char* name, KestScRequestHandler* handler) {
    const std::string key = name != nullptr ? name : "";
    if (handler == nullptr) {
        requests_.erase(key);
        return S_OK;
    }
    KestScRequest& entry = requests_[key];
    entry.callback.reset(handler);
    entry.disabled = 0;
    return S_OK;
}

HRESULT KestScenario::PostRequest(const char* name, const char* parameter) {
    if (!requestsEnabled_ || IsRequestDisabled(name)) return S_OK;
    pendingRequest_ = name != nullptr ? name : "";
    pendingParameter_ = parameter != nullptr ? parameter : "";
    return S_OK;
}

HRESULT KestScenario::EnableRequests(bool enabled) {
    requestsEnabled_ = enabled ? 1 : 0;
    return S_OK;
}

bool KestScenario::AreRequestsEnabled() { return requestsEnabled_ != 0; }

HRESULT KestScenario::SetRequestDisabled(const char* name, bool disabled) {
    auto found = requests_.find(name != nullptr ? name : "");
    if (found == requests_.end()) return E_FAIL;
    found->second.disabled = disabled ? 1 : 0;
    return S_OK;
}

bool KestScenario::IsRequestDisabled(const char* name) {
    auto found = requests_.find(name != nullptr ? name : "");
    return found != requests_.end() && found->second.disabled != 0;
}

const char* KestScenario::GetPendingRequest() {
    if (pendingRequest_.empty() || IsProcessingRequest()) return nullptr;
    return pendingRequest_.c_str();
}

HRESULT KestScenario::ClearPendingRequest() {
    pendingRequest_.clear();
    pendingParameter_.clear();
    return S_OK;
}

bool KestScenario::IsProcessingRequest() { return !activeRequest_.empty(); }

KEST_SC_SEQ_RESULT KestScenario::ProcessRequest() {
    if (savePoint_.capturePending) {
        TakeThumbnail();
        savePoint_.capturePending = 0;
    }
    if (runDepth_ != 1 || GetPendingRequest() == nullptr) return KEST_SC_SEQ_CONTINUE;
    activeRequest_ = std::move(pendingRequest_);
    activeParameter_ = std::move(pendingParameter_);
    ClearPendingRequest();
    KEST_SC_SEQ_RESULT result = KEST_SC_SEQ_FAILED;
    auto found = requests_.find(activeRequest_);
    if (found != requests_.end() && found->second.callback.get() != nullptr) {
        // The handler may unregister or replace its own entry while it runs: the reference
        // held here keeps the running callback alive until it returns.
        ref_ptr<KestScRequestHandler> handler = found->second.callback;
        const std::string name = activeRequest_;
        const std::string parameter = activeParameter_;
        try {
            result = handler->Invoke(name.c_str(), parameter.c_str(), this);
        } catch (...) {
            activeRequest_.clear();
            activeParameter_.clear();
            throw;
        }
    }
    activeRequest_.clear();
    activeParameter_.clear();
    return result;
}
