// kesttool's help: every line is a command's form or reads as a continuation, and each
// command's help names every option its source files parse (so an option added later without
// its usage is caught here).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/support.h"

namespace {

namespace fs = std::filesystem;

// The commands registered in the tool's sources, by file.
std::map<std::string, std::vector<std::string>> RegisteredByFile(const fs::path& sources) {
    std::map<std::string, std::vector<std::string>> out;
    const std::regex registration("KESTTOOL_COMMAND\\(\\s*\"([a-z0-9]+)\"");
    for (const auto& entry : fs::directory_iterator(sources)) {
        if (entry.path().extension() != ".cpp") continue;
        const std::string text = kest_test::ReadFile(entry.path());
        for (std::sregex_iterator it(text.begin(), text.end(), registration), end; it != end; ++it) {
            out[entry.path().filename().string()].push_back((*it)[1]);
        }
    }
    return out;
}

// The help lines of each command: its forms and their continuation lines.
std::map<std::string, std::string> HelpByCommand(const std::string& help, const std::set<std::string>& names,
                                                 std::vector<std::string>& strays) {
    std::map<std::string, std::string> out;
    std::istringstream lines(help);
    std::string line;
    std::string current;
    std::getline(lines, line);  // usage: kesttool <command> ...
    std::getline(lines, line);  // commands:
    while (std::getline(lines, line)) {
        const std::string form = "  kesttool ";
        if (line.compare(0, form.size(), form) == 0) {
            const std::string name = line.substr(form.size(), line.find(' ', form.size()) - form.size());
            if (names.count(name) == 0) {
                strays.push_back(line);
                continue;
            }
            current = name;
        } else if (line.compare(0, 8, std::string(8, ' ')) != 0 || current.empty()) {
            strays.push_back(line);
            continue;
        }
        out[current] += line + "\n";
    }
    return out;
}

TEST(KesttoolHelp, EveryLineIsAFormOrAContinuationAndNamesEveryOption) {
    kest_test::TempDir dir;
    const kest_test::ToolRun help = kest_test::Kesttool(dir, "--help");
    ASSERT_EQ(help.status, 0) << help.err;
    // Without arguments the same text goes to standard error, with the status of a usage mistake.
    const kest_test::ToolRun bare = kest_test::Kesttool(dir, "");
    EXPECT_EQ(bare.status, 2);
    EXPECT_EQ(bare.err, help.out);

    const fs::path sources = fs::path(KEST_SOURCE_DIR) / "tools/kesttool";
    const auto registered = RegisteredByFile(sources);
    std::set<std::string> names;
    for (const auto& [file, commands] : registered) names.insert(commands.begin(), commands.end());
    ASSERT_GT(names.size(), 20u);
    std::vector<std::string> strays;
    const auto byCommand = HelpByCommand(help.out, names, strays);
    EXPECT_TRUE(strays.empty()) << "lines that read as neither a command nor a continuation:\n" << strays[0];
    for (const std::string& line : [&] {
             std::vector<std::string> all;
             std::istringstream in(help.out);
             for (std::string l; std::getline(in, l);) all.push_back(l);
             return all;
         }()) {
        EXPECT_LE(line.size(), 100u) << line;
    }

    // Each source file's option literals against the help of its commands: the ones it
    // registers, else the command its name begins with (scenario_play.cpp: scenario).
    const std::regex option("\"(--[a-z0-9-]+)");
    for (const auto& entry : fs::directory_iterator(sources)) {
        const std::string file = entry.path().filename().string();
        if (entry.path().extension() != ".cpp" || file == "main.cpp") continue;
        std::vector<std::string> commands;
        if (auto it = registered.find(file); it != registered.end()) {
            commands = it->second;
        } else {
            commands.push_back(entry.path().stem().string().substr(0, entry.path().stem().string().find('_')));
        }
        std::string text;
        for (const std::string& command : commands) {
            if (auto it = byCommand.find(command); it != byCommand.end()) text += it->second;
        }
        // A helper that several commands share (preview.cpp) names no command of its own: its
        // options must stand in the help of one of the commands at least.
        if (!byCommand.count(commands[0]) && !registered.count(file)) text = help.out;
        const std::string source = kest_test::ReadFile(entry.path());
        for (std::sregex_iterator it(source.begin(), source.end(), option), end; it != end; ++it) {
            const std::string name = (*it)[1];
            EXPECT_TRUE(std::regex_search(text, std::regex(name + "([^a-z0-9-]|$)")))
                << file << " parses " << name << ", which the help of " << commands[0] << " does not name";
        }
    }
}

}  // namespace
