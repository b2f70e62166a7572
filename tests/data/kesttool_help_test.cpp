// kesttool's help: every line is a command's form or reads as a continuation, and each
// command's help names every option its source files parse (so an option added later without
// its usage is caught here).
#include <gtest/gtest.h>

#include <cctype>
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

namespace {

// The forms of the whole help, each with its continuation lines, in order.
std::vector<std::string> HelpForms(const std::string& help) {
    std::vector<std::string> forms;
    std::istringstream lines(help);
    std::string line;
    std::getline(lines, line);  // usage: kesttool <command> ...
    std::getline(lines, line);  // commands:
    while (std::getline(lines, line)) {
        if (line.compare(0, 11, "  kesttool ") == 0 || forms.empty()) {
            forms.push_back(line + "\n");
        } else {
            forms.back() += line + "\n";
        }
    }
    return forms;
}

// The n-th word of a form ("  kesttool scenario play <game folder>": 1 is "scenario").
std::string Word(const std::string& form, size_t n) {
    std::istringstream words(form);
    std::string word;
    for (size_t i = 0; i <= n && words >> word;) {
        if (i++ == n) return word;
    }
    return "";
}

// Every command the whole help lists answers "--help" and "-h" with its own usage (every form
// of the whole help, as there), a sentence and an example of its own; after a subcommand's word,
// with that subcommand's forms only, so that "--help" is never taken for a folder or a file.
TEST(KesttoolHelp, EveryCommandAnswersHelpWithItsOwnUsage) {
    kest_test::TempDir dir;
    const kest_test::ToolRun help = kest_test::Kesttool(dir, "--help");
    ASSERT_EQ(help.status, 0) << help.err;
    const std::vector<std::string> forms = HelpForms(help.out);
    ASSERT_GT(forms.size(), 30u);
    std::map<std::string, std::string> byCommand;                        // the forms of each command
    std::map<std::pair<std::string, std::string>, std::string> bySub;  // of each subcommand
    for (const std::string& form : forms) {
        byCommand[Word(form, 1)] += form;
        // A subcommand is a plain word (its first "|" choice for "fade cross|rule|...").
        const std::string second = Word(form, 2);
        const std::string sub = second.substr(0, second.find('|'));
        if (!sub.empty() && std::isalpha(static_cast<unsigned char>(sub[0])) && sub.find_first_of("=<[") == std::string::npos) {
            bySub[{Word(form, 1), sub}] += form;
        }
    }
    // Checks the help the words answer and gives its sentence (the lines between the usage and
    // the example).
    auto expectHelp = [&](const std::string& words, const std::string& command, const std::string& usage) -> std::string {
        SCOPED_TRACE(words);
        const kest_test::ToolRun run = kest_test::Kesttool(dir, words);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        // The usage lines first, then the sentence, then the example.
        EXPECT_EQ(run.out.compare(0, usage.size(), usage), 0) << run.out << "\nexpected first:\n" << usage;
        if (run.out.compare(0, usage.size(), usage) != 0) return "";
        const std::string rest = run.out.substr(usage.size());
        const size_t example = rest.find("example: kesttool " + command + (command == "kernels" ? "" : " "));
        EXPECT_NE(example, std::string::npos) << run.out;
        if (example == std::string::npos) return "";
        EXPECT_GT(example, 10u) << "no sentence:\n" << run.out;
        EXPECT_EQ(rest.find("  kesttool "), std::string::npos) << "forms after the usage:\n" << run.out;
        EXPECT_EQ(rest.back(), '\n');
        EXPECT_EQ(rest.find('\n', example), rest.size() - 1) << "more than one example:\n" << run.out;
        return rest.substr(0, example);
    };
    std::map<std::string, std::string> commandSentence;
    for (const auto& [command, usage] : byCommand) {
        commandSentence[command] = expectHelp(command + " --help", command, usage);
        expectHelp(command + " -h", command, usage);
    }
    std::map<std::string, std::set<std::string>> subSentences;  // of each command with subcommands
    for (const auto& [key, usage] : bySub) {
        const std::string said = expectHelp(key.first + " " + key.second + " --help", key.first, usage);
        if (usage != byCommand[key.first]) subSentences[key.first].insert(said);
        // The example shown is the subcommand's own where the command has one per subcommand.
        const kest_test::ToolRun run = kest_test::Kesttool(dir, key.first + " " + key.second + " -h");
        const std::string own = "example: kesttool " + key.first + " " + key.second;
        if (run.out.find(own + " ") == std::string::npos && run.out.find(own + "\n") == std::string::npos) {
            EXPECT_EQ(byCommand[key.first], usage) << "the help of " << key.first << " " << key.second
                                                   << " shows another subcommand's example:\n" << run.out;
        }
    }
    // Where a command has subcommands, each says what it does itself: no two share a sentence and
    // none repeats the command's.
    for (const auto& [command, sentences] : subSentences) {
        std::set<std::string> subs;
        for (const auto& [key, usage] : bySub)
            if (key.first == command && usage != byCommand[command]) subs.insert(key.second);
        EXPECT_EQ(sentences.size(), subs.size()) << command << ": subcommands share a sentence";
        EXPECT_EQ(sentences.count(commandSentence[command]), 0u)
            << command << ": a subcommand repeats the command's sentence";
    }
    // The first words a new writer types, as they were reported.
    for (const char* words : {"scenario check --help", "table dump --help", "scenario play --help"}) {
        const kest_test::ToolRun run = kest_test::Kesttool(dir, words);
        EXPECT_EQ(run.status, 0) << words << "\n" << run.err;
        EXPECT_EQ(run.out.find("not a folder"), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("scenario trace"), std::string::npos) << words << "\n" << run.out;
    }
}

}  // namespace

namespace {

// "--help" or "-h" anywhere among a command's words before "--" answers that command's or
// subcommand's help, also where an option's value stands.
TEST(KesttoolHelp, HelpAnywhereAmongTheWordsAnswersTheSubcommandsHelp) {
    kest_test::TempDir dir;
    const struct {
        std::string words;
        const char* first;  // the first line of the help
    } cases[] = {
        {"scenario trace @ --help", "  kesttool scenario trace <game folder> [--label <label>]"},
        {"scenario check @ --keep-saves -h", "  kesttool scenario check <game folder> [--keep-saves]"},
        {"game textwin @ x.png --help", "  kesttool game textwin <game folder> <out.png>"},
        {"game textwin @ x.png --name N -h", "  kesttool game textwin <game folder> <out.png>"},
        {"demo @ --layout archives -h", "  kesttool demo <folder> [--layout folders|archives]"},
    };
    for (const auto& c : cases) {
        std::string words = c.words;
        if (const size_t at = words.find('@'); at != std::string::npos) words.replace(at, 1, dir.str());
        const kest_test::ToolRun run = kest_test::Kesttool(dir, words);
        EXPECT_EQ(run.status, 0) << c.words << "\n" << run.err;
        EXPECT_EQ(run.out.substr(0, run.out.find('\n')).rfind(c.first, 0), 0u) << c.words << "\n" << run.out;
        EXPECT_NE(run.out.find("\nexample: kesttool "), std::string::npos) << c.words;
    }
    // Where an option's value stands, "-h" still asks for the help; after "--" it is data: the
    // label "-h" is looked for.
    const kest_test::ToolRun asks = kest_test::Kesttool(dir, "scenario trace " + dir.str() + " --label -h");
    EXPECT_EQ(asks.status, 0) << asks.err;
    EXPECT_EQ(asks.out.rfind("  kesttool scenario trace", 0), 0u) << asks.out;
    const kest_test::ToolRun label = kest_test::Kesttool(dir, "scenario trace " + dir.str() + " --label -- -h");
    EXPECT_NE(label.status, 0);
    EXPECT_EQ(label.out.find("  kesttool scenario"), std::string::npos) << label.out;
}

// A usage mistake names the word it did not know (a subcommand, an option, a command), with the
// word meant when one is close, and shows the usage wrapped as the help wraps it: the sub's
// forms when the words named one.
TEST(KesttoolHelp, UsageMistakesNameTheUnknownWord) {
    kest_test::TempDir dir;
    const struct {
        std::string words;
        const char* first;  // the error line
        const char* usage;  // the first usage line after "usage:"
    } cases[] = {
        {"scenario bogus @", "kesttool: scenario has no subcommand \"bogus\"", "  kesttool scenario cell <text>"},
        {"scenario chek", "kesttool: scenario has no subcommand \"chek\" (did you mean \"check\"?)",
         "  kesttool scenario cell <text>"},
        {"scenario check @ --verbose", "kesttool: unknown option --verbose",
         "  kesttool scenario check <game folder> [--keep-saves]"},
        {"scenario trace @ --lable start", "kesttool: unknown option --lable (did you mean --label?)",
         "  kesttool scenario trace <game folder> [--label <label>]"},
        // A word holding terminal controls is named with them escaped.
        {"scenario \"$(printf 'b\\033[2J')\" @", "kesttool: scenario has no subcommand \"b\\x1b[2J\"",
         "  kesttool scenario cell <text>"},
        {"amap", "kesttool: amap needs a subcommand: make or png", "  kesttool amap make <grey.png> <out>"},
        {"seal @", "kesttool: the words do not fit the usage of seal", "  kesttool seal <in> <out>"},
        {"scnario check @", "kesttool: unknown command \"scnario\" (did you mean \"scenario\"?) (kesttool help lists them)", ""},
    };
    for (const auto& c : cases) {
        std::string words = c.words;
        if (const size_t at = words.find('@'); at != std::string::npos) words.replace(at, 1, dir.str());
        const kest_test::ToolRun run = kest_test::Kesttool(dir, words);
        EXPECT_EQ(run.status, 2) << c.words;
        EXPECT_EQ(run.out, "") << c.words;
        std::vector<std::string> lines;
        std::istringstream in(run.err);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        ASSERT_FALSE(lines.empty()) << c.words;
        EXPECT_EQ(lines[0], c.first) << c.words;
        if (*c.usage == '\0') {
            EXPECT_EQ(lines.size(), 1u) << run.err;
            continue;
        }
        ASSERT_GE(lines.size(), 3u) << run.err;
        EXPECT_EQ(lines[1], "usage:") << c.words;
        EXPECT_EQ(lines[2].rfind(c.usage, 0), 0u) << c.words << "\n" << run.err;
        for (size_t i = 2; i < lines.size(); ++i) {
            EXPECT_LE(lines[i].size(), 100u) << lines[i];
            EXPECT_TRUE(lines[i].rfind("  kesttool ", 0) == 0 || lines[i].rfind("        ", 0) == 0) << lines[i];
        }
    }
    // Only the sub's forms follow when the words named one.
    const kest_test::ToolRun check = kest_test::Kesttool(dir, "scenario check " + dir.str() + " --verbose");
    EXPECT_EQ(check.err.find("scenario trace"), std::string::npos) << check.err;
}

}  // namespace
