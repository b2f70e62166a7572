// Stand-ins of AppClass's screens and runs that are not built yet: each records its call
// (game/stand_in_log.h) and does the least its caller relies on.
//
// - ShowLogo freezes the screen; RunTitle is the start without a title: it freezes and
//   answers a new game the first time, quit afterwards. With KEST_TITLE_CODES (comma-
//   separated choice codes, say "6,11" for free play then quit) it answers those codes, one
//   per call, and quit afterwards; while the developer mode is set (GetDevModeCode() != 0)
//   the codes are ignored.
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "game/app_class.h"
#include "game/screen_fade.h"
#include "game/stand_in_log.h"

namespace {

// The codes of the text; a word that is not a number from 0 to 1000 is left out.
std::vector<int32_t> TitleCodes(const char* text) {
    std::vector<int32_t> codes;
    std::istringstream in(text);
    for (std::string word; std::getline(in, word, ',');) {
        char* end = nullptr;
        const long code = std::strtol(word.c_str(), &end, 10);
        if (!word.empty() && end != nullptr && *end == '\0' && code >= 0 && code <= 1000) {
            codes.push_back(static_cast<int32_t>(code));
        }
    }
    return codes;
}

}  // namespace

void AppClass::ShowLogo() {
    AvgRecordStandIn("ShowLogo");
    AvgFreezeScreen();
}

int32_t AppClass::RunTitle(int32_t previousChoice) {
    AvgRecordStandIn("RunTitle " + std::to_string(previousChoice));
    AvgFreezeScreen();
    const int32_t call = titleCalls_++;
    const char* text = GetDevModeCode() == 0 ? std::getenv("KEST_TITLE_CODES") : nullptr;
    if (text != nullptr) {
        const std::vector<int32_t> codes = TitleCodes(text);
        return call < static_cast<int32_t>(codes.size()) ? codes[static_cast<size_t>(call)] : AVG_TITLE_QUIT;
    }
    return call == 0 ? AVG_TITLE_NEW_GAME : AVG_TITLE_QUIT;
}

