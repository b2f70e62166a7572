// The leak tracker: ids of resources marked alive and released, with a report at its end.
#include <string>

#include "core/interface_mng_impl.h"
#include "core/report.h"
#include "platform/dialog.h"
#include "platform/text.h"

HRESULT KestIfDebug::OnCreate(uint32_t id) {
    auto it = states.find(id);
    if (it != states.end() && it->second == kAlive) KestWarning().Print(kp::Lit("リソース取り扱い異常（生成時）"));
    states[id] = kAlive;
    ++live;
    return S_OK;
}

HRESULT KestIfDebug::OnRelease(uint32_t id) {
    auto it = states.find(id);
    if (it == states.end() || it->second != kAlive) KestWarning().Print(kp::Lit("リソース取り扱い異常（開放時）"));
    states[id] = kReleased;
    --live;
    return S_OK;
}

HRESULT KestIfDebug::SetBreakPoints(const uint32_t* ids) {
    break_points.clear();
    if (ids == nullptr) return S_OK;
    for (const uint32_t* p = ids; *p != 0; ++p) break_points.insert(*p);
    return S_OK;
}

std::string KestIfDebug::FormatLeakList() const {
    std::string text = "DWORD breakpoint[]={\n";
    int32_t written = 0;
    for (const auto& [id, state] : states) {
        if (state != kAlive) continue;
        text += KestFormatMessage("0x%08x,", id);
        if (++written % 10 == 0) text += "\n";
    }
    if (written > 0) text += "0 };\n";
    return text;
}

KestIfDebug::~KestIfDebug() {
    // One resource still alive is not reported.
    if (live <= 1) return;
    kp::DebugOutput(FormatLeakList().c_str());
    // Without owner: the tracker goes while the manager is torn down, when no window may be
    // looked up any more.
    const std::string text = KestFormatMessage("InterfaceResource Left:( %d )", live);
    kp::MessageBox(nullptr, text.c_str(), kp::Lit("異常"), kp::MB_OK);
}
