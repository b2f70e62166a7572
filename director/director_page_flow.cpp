// KestScDirector page flow: the six page flow fields read from the page flag, the reader's
// skip rule and auto play (ReadPageFlow), and the auto-play wait computed from the page text
// (CalcAutoWait).
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/report.h"
#include "data/cdb.h"
#include "data/csv_read.h"
#include "director/kest_sc_director.h"
#include "director/page_flow.h"
#include "platform/text.h"
#include "scenario/sc_player.h"
#include "scenario/sc_settings.h"

namespace {

constexpr size_t kFieldMax = 127;
constexpr int32_t kWaitMax = 3600000;  // durations from scripts: 0 to one hour

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Appends s[from, to) to the field, keeping at most 127 bytes and never half a character.
void AppendBounded(std::string& field, const std::string& s, size_t from, size_t to) {
    for (size_t i = from; i < to;) {
        const size_t n = kp::SjisCharLen(s, i);
        if (field.size() + n > kFieldMax) return;
        field.append(s, i, n);
        i += n;
    }
}

}  // namespace

std::vector<std::string> KestSplitPageFlag(const std::string& flag) {
    // Ten fields that end at a comma, then an eleventh read up to white space. A field that
    // is empty, or the end of the text where a comma should follow, ends the split. Commas are
    // single bytes, so the walk goes by characters only to keep double-byte ones whole.
    std::vector<std::string> fields;
    size_t at = 0;
    while (fields.size() < 10) {
        size_t end = at;
        while (end < flag.size() && flag[end] != ',') end += kp::SjisCharLen(flag, end);
        if (end == at) return fields;
        std::string field;
        AppendBounded(field, flag, at, end);
        fields.push_back(field);
        if (end >= flag.size()) return fields;
        at = end + 1;
    }
    while (at < flag.size() && IsSpace(flag[at])) ++at;
    size_t end = at;
    while (end < flag.size() && !IsSpace(flag[end])) end += kp::SjisCharLen(flag, end);
    if (end > at) {
        std::string field;
        AppendBounded(field, flag, at, end);
        fields.push_back(field);
    }
    return fields;
}

namespace {

int32_t ReadWaitTime(const std::string& field) {
    return KestBoundPageDuration(KestCsvParseInt(field.c_str()), "page wait time");
}

}  // namespace

int32_t KestBoundPageDuration(int32_t ms, const char* what) {
    if (ms >= 0 && ms <= kWaitMax) return ms;
    const int32_t held = ms < 0 ? 0 : kWaitMax;
    // The page player reads a page's flow twice and its music times more than once, and a loop
    // plays the page again: the line is written once for the run.
    const std::string line = KestFormatMessage("KestScDirector: %s %d ms held to %d ms", what, ms, held);
    if (KestFirstTimeInRun("held:" + line)) KestSystemLog().Print(line);
    return held;
}

void KestScDirector::ReadPageFlow(IKCDBNode* page) {
    bool skip = true;
    int32_t limit = 6;
    bool autoWait = false;
    int32_t wait = 0;
    bool pageBreak = true;
    bool input = true;
    IKScPlayer* player = player_.get();
    IKCDBNode* global = player != nullptr ? player->GetGlobalNode() : nullptr;
    if (global != nullptr && page != nullptr &&
        KestScSettingWord(global, "config/avg/message_skip") == "readonly" &&
        page->GetLong("page_setting/page_skip/readflag")->Get() == 0) {
        limit = 2;
    }
    IKCDBNode* settings = player != nullptr ? player->GetSettingsNode() : nullptr;
    IKCDBDataLong* autoState = settings != nullptr ? settings->FindLong("avg/auto_play/state") : nullptr;
    const bool autoOn = autoState != nullptr && autoState->Get() != 0;

    IKCDBDataString* flag = page != nullptr ? page->FindString("page_setting/page_skip/pageflag") : nullptr;
    if (flag != nullptr) {
        const std::vector<std::string> fields = KestSplitPageFlag(flag->Get());
        const size_t k = fields.empty() ? 0 : fields.size() - 1;
        auto field = [&](size_t i) { return i < fields.size() ? fields[i] : std::string(); };
        auto is = [](const std::string& a, const char* word) { return kp::SameNameNoCase(a, word); };
        const std::string word = field(0);
        if (is(word, "page") || is(word, "s") || is(word, "stop")) {
            limit = std::min(limit, is(word, "page") ? 6 : 1);
            autoWait = is(field(1), "auto");
            wait = k >= 1 && !autoWait ? ReadWaitTime(field(1)) : 0;
        } else if (is(word, "p") || is(word, "pause")) {
            const bool noSkip = k >= 1 && is(field(1), "false");
            skip = !noSkip;
            limit = std::min(limit, noSkip ? 1 : 6);
            autoWait = is(field(2), "auto");
            wait = k >= 2 && !autoWait ? ReadWaitTime(field(2)) : 0;
            pageBreak = false;
        } else if (is(word, "w") || is(word, "wait")) {
            skip = false;
            limit = std::min(limit, 0);
            autoWait = is(field(1), "auto");
            wait = autoWait ? 0 : (k >= 1 ? ReadWaitTime(field(1)) : 700);
            // Without input, skipping or a time such a page could never end: it ends once its
            // text is shown instead.
            if (!autoWait && wait <= 0) wait = 1;
            input = false;
        } else if (is(word, "a") || is(word, "auto")) {
            const bool skipOn = k >= 1 && is(field(1), "true");
            skip = skipOn;
            limit = std::min(limit, skipOn ? 6 : 0);
            autoWait = true;
            wait = 0;
            input = false;
        }
    }
    if (autoOn && input && wait == 0) autoWait = true;

    skipAllowed_ = skip;
    skipLevelLimit_ = limit;
    autoWait_ = autoWait;
    waitTime_ = wait;
    pageBreak_ = pageBreak;
    acceptInput_ = input;
}

int32_t KestScDirector::CalcAutoWait(const char* text) {
    IKScPlayer* player = player_.get();
    IKCDBNode* global = player != nullptr ? player->GetGlobalNode() : nullptr;
    const int32_t s = KestScSettingNumber(global, "config/avg/autoplay_speed", 0);
    const int64_t r1 = 5 * s + 40;
    const int64_t r2 = 5 * s + 50;
    const int64_t r3 = 10 * s + 70;
    const int64_t r4 = 10 * s + 140;
    const std::string_view t = text != nullptr ? text : "";
    int64_t sum = 0;
    for (size_t i = 0; i < t.size();) {
        const size_t n = kp::SjisCharLen(t, i);
        const uint32_t c = n == 2 ? static_cast<uint8_t>(t[i]) * 256u + static_cast<uint8_t>(t[i + 1])
                                  : static_cast<uint8_t>(t[i]);
        i += n;
        if (c < 0x00FF) {
            sum += r1 + r2;
        } else if (c <= 0x824E) {
            sum += r2;
        } else if (c <= 0x829D) {
            sum += r1;
        } else if (c < 0x939E) {
            // The engine tests below 0x939E first, so its later bounds (0x8490, 0x889E) never
            // match: kana, symbols and the first kanji take R3, the rest R4. Kept as it paced.
            sum += r3;
        } else {
            sum += r4;
        }
    }
    const int64_t ms = 1700 + 300 * int64_t{s} + sum;
    return ms > INT32_MAX ? INT32_MAX : static_cast<int32_t>(ms);
}
