// kesttool's previews: their end without input and their copy of the saves (see preview.h).
#include "tools/kesttool/preview.h"

#include <algorithm>
#include <cstdlib>

#include "platform/headless.h"
#include "tools/common/game_setup.h"

namespace kesttool {

namespace {

// Every kesttool command that sets the game up leaves the folder's saves alone unless it asks.
const bool g_copySaves = (KestGameSetup::SetDefaultSaves(KestGameSetup::Saves::kCopy), true);

}  // namespace

uint32_t LastScriptTime(const std::string& script) {
    uint32_t last = 0;
    size_t at = 0;
    while (at < script.size()) {
        size_t end = script.find('\n', at);
        if (end == std::string::npos) end = script.size();
        const std::string line = script.substr(at, end - at);
        at = end + 1;
        char* stop = nullptr;
        const unsigned long ms = std::strtoul(line.c_str(), &stop, 10);
        if (stop != line.c_str() && ms > last && ms < 0x7FFFFFFFul) last = static_cast<uint32_t>(ms);
    }
    return last;
}

IdleEnd::IdleEnd(const std::string& script) : at_(LastScriptTime(script) + kIdleLimitMs) {
    const std::string at = std::to_string(at_);
    script_ = script + "\n" + at + " answer ok\n" + at + " close\n";
}

void IdleEnd::Start() { base_ = kp::headless::Now(); }

bool IdleEnd::Reached() const { return kp::headless::Now() - base_ >= at_; }

std::string IdleEnd::Line() {
    return "stopped waiting " + std::to_string(kIdleLimitMs) + " ms after the script's last line";
}

bool TakeKeepSaves(Args& args) {
    const auto end = std::remove(args.begin(), args.end(), std::string("--keep-saves"));
    const bool keep = end != args.end();
    args.erase(end, args.end());
    if (keep) KestGameSetup::SetDefaultSaves(KestGameSetup::Saves::kFolder);
    return keep;
}

}  // namespace kesttool
