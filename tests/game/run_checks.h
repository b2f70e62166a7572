// The checks every end-to-end run of the game makes on what it printed: exit status 0, exactly
// the message boxes the test names (none for a run that quits from the title), and every
// "stream: not found" line explained by an entry of the allowlist beside the tests
// (tests/game/not_found_allowlist.txt: its layout and its reason). Runs print the not-found
// lines only with KEST_DEBUG=1, which is why every checked run sets it.
//
//   const GameRun run = RunGame(dir, "KEST_DEBUG=1 KEST_SCRIPT=...");
//   ExpectCleanRun(run, "archives");
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "game_fixture.h"

namespace game_test {

struct NotFoundEntry {
    std::string layout;  // "folders", "archives" or "both"
    std::string name;    // '*' matches any characters but '/'
    std::string reason;
};

// The entries of an allowlist text; a line without a layout, a name and a reason is returned
// in `bad`.
inline std::vector<NotFoundEntry> ParseNotFoundAllowlist(const std::string& text, std::vector<std::string>* bad = nullptr) {
    std::vector<NotFoundEntry> entries;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        NotFoundEntry entry;
        words >> entry.layout >> entry.name;
        std::getline(words >> std::ws, entry.reason);
        const bool known = entry.layout == "folders" || entry.layout == "archives" || entry.layout == "both";
        if (!known || entry.name.empty() || entry.reason.empty()) {
            if (bad != nullptr) bad->push_back(line);
            continue;
        }
        entries.push_back(entry);
    }
    return entries;
}

inline std::vector<NotFoundEntry> NotFoundAllowlist() {
    return ParseNotFoundAllowlist(kest_test::ReadFile(std::filesystem::path(KEST_SOURCE_DIR) / "tests/game/not_found_allowlist.txt"));
}

// Whether the name matches the pattern, '*' standing for any run of characters but '/'.
inline bool NameMatches(const std::string& pattern, const std::string& name, size_t p = 0, size_t n = 0) {
    for (; p < pattern.size(); ++p, ++n) {
        if (pattern[p] == '*') {
            for (size_t end = n;; ++end) {
                if (NameMatches(pattern, name, p + 1, end)) return true;
                if (end >= name.size() || name[end] == '/') return false;
            }
        }
        if (n >= name.size() || pattern[p] != name[n]) return false;
    }
    return n == name.size();
}

// The lines of the text that start with the prefix, the prefix kept.
inline std::vector<std::string> LinesWithPrefix(const std::string& text, const std::string& prefix) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(prefix, 0) == 0) out.push_back(line);
    }
    return out;
}

// The not-found lines of standard error that no entry for the layout explains.
inline std::vector<std::string> UnexplainedNotFound(const std::string& err, const std::string& layout,
                                                    const std::vector<NotFoundEntry>& entries) {
    static const std::string kPrefix = "stream: not found: ";
    std::vector<std::string> unexplained;
    for (const std::string& line : LinesWithPrefix(err, kPrefix)) {
        const std::string name = line.substr(kPrefix.size());
        bool explained = false;
        for (const NotFoundEntry& entry : entries) {
            if ((entry.layout == "both" || entry.layout == layout) && NameMatches(entry.name, name)) explained = true;
        }
        if (!explained) unexplained.push_back(line);
    }
    return unexplained;
}

// The checks of a finished run in the layout ("folders" or "archives"); `boxes`: the message
// box lines ("messagebox: <caption>: <text>") it must print, in order. No line of the input
// script may have been refused or have waited in vain.
inline void ExpectCleanRun(const GameRun& run, const std::string& layout, const std::vector<std::string>& boxes = {}) {
    EXPECT_EQ(run.status, 0) << layout << "\n" << run.err.substr(0, 4000);
    EXPECT_EQ(LinesWithPrefix(run.err, "messagebox: "), boxes) << layout;
    // A script line that could not be read or a wait that timed out: the run lost its way.
    EXPECT_EQ(LinesWithPrefix(run.err, "script: "), std::vector<std::string>{}) << layout;
    for (const std::string& line : UnexplainedNotFound(run.err, layout, NotFoundAllowlist())) {
        ADD_FAILURE() << layout << ": not explained by tests/game/not_found_allowlist.txt: " << line;
    }
}

}  // namespace game_test
