#include "tools/kesttool/command.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <set>

#include "data/file_stream.h"
#include "data/size_bound.h"
#include "platform/backend.h"
#include "platform/echo_text.h"
#include "platform/files.h"
#include "platform/headless.h"

namespace kesttool {
namespace {

std::map<std::string, Command>& Registry() {
    static std::map<std::string, Command> registry;
    return registry;
}

// Why the last ReadFile or OpenInput failed, for CannotRead.
std::string g_readFailure;
// Whether that failure is a size refusal, which names the file first (not "cannot read").
bool g_readTooLarge = false;
// Whether it is a whole line already (the input script reader's, which names the file itself).
bool g_readLine = false;

// Splits at `separator` where no bracket, angle bracket or parenthesis is open, so that an
// option's own alternatives ("[--radius R | --stage]", "(--mode N | --freeplay)") stay whole.
std::vector<std::string> SplitOutside(const std::string& text, const std::string& separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    int depth = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '[' || c == '<' || c == '(') ++depth;
        if ((c == ']' || c == '>' || c == ')') && depth > 0) --depth;
        if (depth == 0 && text.compare(i, separator.size(), separator) == 0) {
            parts.push_back(text.substr(start, i - start));
            start = i + separator.size();
            i += separator.size() - 1;
        }
    }
    parts.push_back(text.substr(start));
    return parts;
}

// Appends `first` + `text` wrapped at kUsageWidth between its words (outside brackets); the
// lines after the first begin with eight spaces.
void AppendWrapped(std::vector<std::string>& lines, const std::string& first, const std::string& text) {
    const std::string indent(8, ' ');
    std::string line = first;
    bool empty = true;  // nothing of `text` on the line yet
    for (const std::string& word : SplitOutside(text, " ")) {
        if (!empty && line.size() + 1 + word.size() > kUsageWidth) {
            lines.push_back(line);
            line = indent;
            empty = true;
        }
        line += (empty ? "" : " ") + word;
        empty = false;
    }
    lines.push_back(line);
}

// The second word of a form or example ("trace" of "scenario trace <game folder>"), empty when
// there is none.
std::string SecondWord(const std::string& text) {
    const size_t start = text.find(' ');
    if (start == std::string::npos) return "";
    const size_t end = text.find(' ', start + 1);
    return text.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
}

// Whether a form's second word names `sub`: the word, or one of its "|" choices
// ("cross|rule|shadeoff" names "rule").
bool FormOfSub(const std::string& form, const std::string& sub) {
    for (const std::string& choice : SplitOutside(SecondWord(form), "|"))
        if (choice == sub) return true;
    return false;
}

bool OwnForm(const std::string& name, const std::string& form) {
    return form.compare(0, name.size(), name) == 0 && (form.size() == name.size() || form[name.size()] == ' ');
}

// The second words of the command's own forms ("trace", "play", ...; "cross|rule|..." as one),
// each once, in order; none when a form's second word is no plain word (a placeholder such as
// "<folder>", an option, "key=value"), for then the command has no subcommands.
std::vector<std::string> SubWords(const std::string& name, const std::string& usage) {
    std::vector<std::string> subs;
    for (const std::string& form : SplitOutside(usage, " | ")) {
        if (!OwnForm(name, form)) continue;
        const std::string second = SecondWord(form);
        if (second.empty() || !std::isalpha(static_cast<unsigned char>(second[0])) ||
            second.find_first_of("=<[(\"") != std::string::npos) {
            return {};
        }
        if (std::find(subs.begin(), subs.end(), second) == subs.end()) subs.push_back(second);
    }
    return subs;
}

// Every subcommand a word may name: each "|" choice of the second words.
std::vector<std::string> SubChoices(const Command& command) {
    std::vector<std::string> choices;
    for (const std::string& word : SubWords(command.name, command.usage))
        for (const std::string& choice : SplitOutside(word, "|")) choices.push_back(choice);
    return choices;
}

bool IsSub(const Command& command, const std::string& word) {
    const std::vector<std::string> choices = SubChoices(command);
    return !word.empty() && std::find(choices.begin(), choices.end(), word) != choices.end();
}

bool IsOptionWord(const std::string& word) {
    const size_t start = word.compare(0, 2, "--") == 0 ? 2 : 1;
    return word.size() > start && word[0] == '-' && std::isalpha(static_cast<unsigned char>(word[start]));
}

// The words of a usage text: a placeholder "<...>" is one word whatever its spaces, and each
// bracket and parenthesis is a word of its own.
std::vector<std::string> UsageWords(const std::string& usage) {
    std::vector<std::string> words;
    std::string word;
    int angle = 0;
    auto flush = [&] {
        if (!word.empty()) words.push_back(word);
        word.clear();
    };
    for (const char c : usage) {
        if (c == '<') ++angle;
        if (c == '>' && angle > 0) --angle;
        if (angle == 0 && (c == '[' || c == ']' || c == '(' || c == ')')) {
            flush();
            words.push_back(std::string(1, c));
        } else if (angle == 0 && c == ' ') {
            flush();
        } else {
            word += c;
        }
    }
    flush();
    return words;
}

bool IsGroupWord(const std::string& w) { return w == "[" || w == "]" || w == "(" || w == ")" || w == "|"; }

// The options a usage text names with the number of values each takes: the words after an
// option up to the next option, bracket, parenthesis or " | " ("[--save-at <n> <out.sav>]": 2,
// "[--frames N (2 to 10000)]": 1, "[--fix]": 0). A placeholder "<...>" is one word whatever its
// spaces; a form that names an option twice counts the larger; "--alpha|--four" names two that
// take none.
std::map<std::string, int> OptionValues(const std::string& usage) {
    const std::vector<std::string> words = UsageWords(usage);
    std::map<std::string, int> options;
    std::string option;
    int values = 0;
    auto end = [&] {
        if (!option.empty()) options[option] = std::max(options[option], values);
        option.clear();
    };
    for (const std::string& w : words) {
        if (IsOptionWord(w) && w.find('|') != std::string::npos) {
            // "--alpha|--four": choices of options that take no value.
            end();
            for (const std::string& choice : SplitOutside(w, "|"))
                if (IsOptionWord(choice)) options.emplace(choice, 0);
        } else if (IsOptionWord(w)) {
            end();
            option = w;
            values = 0;
        } else if (IsGroupWord(w)) {
            end();
        } else if (!option.empty()) {
            ++values;
        }
    }
    end();
    return options;
}

// The usage forms of `sub` (all forms without one), joined as the usage joins them.
std::string SubUsage(const Command& command, const std::string& sub) {
    if (sub.empty()) return command.usage;
    std::string out;
    for (const std::string& form : SplitOutside(command.usage, " | "))
        if (FormOfSub(form, sub)) out += (out.empty() ? "" : " | ") + form;
    return out;
}

// The words before the first "--": after it every word is data (a file, a text, a value).
Args OptionPart(const Args& words) {
    return Args(words.begin(), std::find(words.begin(), words.end(), std::string(kEndOfOptions)));
}

// The options a form cannot go without: those outside brackets and parentheses ("--game" of
// "scenario play <game folder> <out-folder> --game [--auto]").
std::vector<std::string> RequiredOptions(const std::string& form) {
    std::vector<std::string> required;
    int depth = 0;
    for (const std::string& w : UsageWords(form)) {
        if (w == "[" || w == "(") {
            ++depth;
        } else if (w == "]" || w == ")") {
            depth = std::max(0, depth - 1);
        } else if (depth == 0 && IsOptionWord(w) && w.find('|') == std::string::npos) {
            required.push_back(w);
        }
    }
    return required;
}

// The forms of the sub's usage (all forms without one) that the words are written in. A sub of
// two forms told apart by an option (the plain `scenario play` and `scenario play --game`) takes
// the options of the form the words chose, not those of both: the form whose required options
// the words give, the one that gives the most of them where several do. Words that give no
// form all it requires keep the whole usage (the handler names what is missing).
std::string ChosenUsage(const Command& command, const std::string& sub, const Args& words) {
    const std::string usage = SubUsage(command, sub);
    const Args given = OptionPart(words);
    struct Form {
        std::string text;     // the own form with the choices of options after it
        size_t required = 0;  // its required options, all given; SIZE_MAX when one is not
    };
    std::vector<Form> forms;
    for (const std::string& part : SplitOutside(usage, " | ")) {
        if (!forms.empty() && !OwnForm(command.name, part)) {
            forms.back().text += " | " + part;
            continue;
        }
        Form form{part, 0};
        for (const std::string& option : RequiredOptions(part)) {
            if (std::find(given.begin(), given.end(), option) == given.end()) {
                form.required = SIZE_MAX;
                break;
            }
            ++form.required;
        }
        forms.push_back(std::move(form));
    }
    size_t best = SIZE_MAX;
    for (const Form& form : forms)
        if (form.required != SIZE_MAX && (best == SIZE_MAX || form.required > best)) best = form.required;
    if (best == SIZE_MAX) return usage;
    std::string chosen;
    for (const Form& form : forms)
        if (form.required == best) chosen += (chosen.empty() ? "" : " | ") + form.text;
    return chosen;
}

// The options of a usage text, with those of another sub it refers to ("the options of sprite
// matrix").
std::map<std::string, int> UsageOptions(const Command& command, const std::string& sub, const std::string& usage) {
    std::map<std::string, int> options = OptionValues(usage);
    const std::string refer = "the options of " + command.name + " ";
    for (size_t at = usage.find(refer); at != std::string::npos; at = usage.find(refer, at + 1)) {
        const size_t start = at + refer.size();
        const std::string other = usage.substr(start, usage.find_first_of(" ])", start) - start);
        if (other != sub) options.merge(OptionValues(SubUsage(command, other)));
    }
    return options;
}

// The options the words may use: those of the sub's forms when the words name a sub (all forms
// without one), of the form the words chose among them (ChosenUsage).
std::map<std::string, int> KnownOptions(const Command& command, const std::string& sub, const Args& words) {
    return UsageOptions(command, sub, ChosenUsage(command, sub, words));
}

constexpr size_t kAnyNumber = SIZE_MAX;

// The most words one form takes besides its options and their values (its first word, the
// command's name, not counted when `own`); kAnyNumber for a list ("<label>" ...). A part of a
// word ("NAME[,INDEX]", "gamma=G[,LOW,HIGH]|dither8") and a remark in parentheses without an
// option ("(0 to 2047)") take none.
size_t MostPlainWords(const std::string& form, bool own) {
    const std::vector<std::string> words = UsageWords(form);
    size_t most = 0;
    bool option = false;  // the words that follow are an option's values
    for (size_t i = own ? 1 : 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (w == "(") {
            size_t close = i;
            bool options = false;
            for (int depth = 0; close < words.size(); ++close) {
                depth += words[close] == "(" ? 1 : words[close] == ")" ? -1 : 0;
                options = options || IsOptionWord(words[close]);
                if (depth == 0) break;
            }
            if (!options) {
                i = close;
                continue;
            }
        }
        if (IsOptionWord(w)) {
            option = true;
        } else if (IsGroupWord(w)) {
            option = false;
        } else if (!option && w[0] != ',' && w[0] != '|') {
            if (w.find("...") != std::string::npos) return kAnyNumber;
            ++most;
        }
    }
    return most;
}

// The most words the sub's forms (all forms without one) take besides their options, the sub's
// own word counted: the largest of an own form with the most of the choices of options after it.
size_t MostPlainWords(const Command& command, const std::string& sub) {
    std::string usage = SubUsage(command, sub);
    // "the options of sprite matrix" names options, no words.
    const std::string refer = "the options of " + command.name + " ";
    for (size_t at = usage.find(refer); at != std::string::npos; at = usage.find(refer)) {
        usage.erase(at, usage.find_first_of("])", at + refer.size()) - at);
    }
    size_t most = 0, form = 0, choices = 0;
    for (const std::string& part : SplitOutside(usage, " | ")) {
        const bool own = OwnForm(command.name, part);
        const size_t words = MostPlainWords(part, own);
        if (own) {
            form = words;
            choices = 0;
        } else {
            choices = std::max(choices, words);
        }
        if (form == kAnyNumber || choices == kAnyNumber) return kAnyNumber;
        most = std::max(most, form + choices);
    }
    return most;
}

// The sub the words name: their first word when it is one of the command's subcommands.
std::string SubOf(const Command& command, const Args& words) {
    return !words.empty() && IsSub(command, words[0]) ? words[0] : "";
}

size_t EditDistance(const std::string& a, const std::string& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The command being run and its words (SetCommandWords).
std::string g_runName;
Args g_runWords;

}  // namespace

const Command* FindCommand(const std::string& name) {
    auto it = Registry().find(name);
    return it == Registry().end() ? nullptr : &it->second;
}

std::string Closest(const std::string& word, const std::vector<std::string>& candidates) {
    // A slip is a letter or two: more than a third of the word differing is another word.
    const size_t limit = std::max<size_t>(1, word.size() / 3);
    std::string best;
    size_t bestDistance = limit + 1;
    for (const std::string& candidate : candidates) {
        const size_t distance = EditDistance(word, candidate);
        if (distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

void SetCommandWords(const std::string& name, const Args& words) {
    g_runName = name;
    g_runWords = words;
}

std::vector<std::string> UsageLines(const Command& command, const std::string& sub) {
    const std::vector<std::string> forms = SplitOutside(command.usage, " | ");
    auto ownForm = [&command](const std::string& form) { return OwnForm(command.name, form); };
    bool anyOfSub = false;
    for (const std::string& form : forms) anyOfSub = anyOfSub || (ownForm(form) && FormOfSub(form, sub));
    std::vector<std::string> lines;
    bool keep = true;  // whether the current own form (and its choices of options) is shown
    for (const std::string& form : forms) {
        if (ownForm(form) || lines.empty()) {
            keep = !anyOfSub || FormOfSub(form, sub);
            if (keep) AppendWrapped(lines, "  kesttool ", form);
        } else if (keep) {
            AppendWrapped(lines, "        | ", form);
        }
    }
    return lines;
}

std::vector<std::string> HelpLines(const Command& command, const std::string& sub) {
    std::vector<std::string> lines = UsageLines(command, sub);
    std::string about = command.about;
    for (const auto& [word, sentence] : command.subAbout) {
        for (const std::string& choice : SplitOutside(word, "|"))
            if (!sub.empty() && choice == sub) about = sentence;
    }
    // The sentence wrapped between words at the usage's width.
    std::string line;
    for (size_t start = 0; start < about.size();) {
        const size_t end = std::min(about.find(' ', start), about.size());
        const std::string word = about.substr(start, end - start);
        if (!line.empty() && line.size() + 1 + word.size() > kUsageWidth) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        start = end + 1;
    }
    lines.push_back(line);
    // The first example, or the sub's own.
    std::string example;
    for (size_t start = 0; start <= command.example.size();) {
        const size_t end = std::min(command.example.find('\n', start), command.example.size());
        const std::string candidate = command.example.substr(start, end - start);
        if (example.empty()) example = candidate;
        if (!sub.empty() && SecondWord(candidate) == sub) {
            example = candidate;
            break;
        }
        start = end + 1;
    }
    lines.push_back("example: kesttool " + example);
    return lines;
}

bool AsksForHelp(const Command& command, const Args& args, std::string& sub) {
    const Args options = OptionPart(args);
    sub = SubOf(command, args);
    return std::find(options.begin(), options.end(), "--help") != options.end() ||
           std::find(options.begin(), options.end(), "-h") != options.end();
}

std::string UnknownOption(const Command& command, const Args& args) {
    const Args words = OptionPart(args);
    const std::map<std::string, int> options = KnownOptions(command, SubOf(command, args), args);
    for (size_t i = 0; i < words.size(); ++i) {
        if (auto it = options.find(words[i]); it != options.end()) {
            // Its values, whatever they begin with ("--alpha -1").
            i += static_cast<size_t>(it->second);
        } else if (IsOptionWord(words[i])) {
            return words[i];
        }
    }
    return "";
}

std::string OptionAfterEnd(const Command& command, const Args& args) {
    const auto end = std::find(args.begin(), args.end(), std::string(kEndOfOptions));
    if (end == args.end()) return "";
    const std::map<std::string, int> options = KnownOptions(command, SubOf(command, args), args);
    for (auto it = end + 1; it != args.end(); ++it)
        if (options.count(*it) != 0) return *it;
    return "";
}

std::string DataWithoutRoom(const Command& command, const Args& args) {
    if (std::find(args.begin(), args.end(), std::string(kEndOfOptions)) == args.end()) return "";
    const std::string sub = SubOf(command, args);
    const size_t most = MostPlainWords(command, sub);
    if (most == kAnyNumber) return "";
    const std::map<std::string, int> options = KnownOptions(command, sub, args);
    bool data = false;
    size_t values = 0;  // of the option before, which may stand after "--" ("--name -- --help")
    size_t plain = 0;
    for (const std::string& word : args) {
        if (!data && word == kEndOfOptions) {
            data = true;
        } else if (values > 0) {
            --values;
        } else if (auto it = options.find(word); !data && it != options.end()) {
            values = static_cast<size_t>(it->second);
        } else if (++plain > most && data) {
            return word;
        }
    }
    return "";
}

Args WithoutEndOfOptions(const Args& args) {
    Args out = args;
    const auto end = std::find(out.begin(), out.end(), std::string(kEndOfOptions));
    if (end != out.end()) out.erase(end);
    return out;
}

void RegisterCommand(const char* name, const char* usage, const char* about, const char* example, CommandFn run) {
    auto& reg = Registry();
    const std::string own = std::string(name) + " ";
    auto refuse = [name](const std::string& why) {
        std::fprintf(stderr, "kesttool: command \"%s\" %s\n", name, why.c_str());
        std::abort();
    };
    if (reg.count(name) || about == nullptr || *about == '\0' || example == nullptr ||
        (std::string(example) + " ").compare(0, own.size(), own) != 0) {
        refuse("registered twice or without its sentence and example");
    }
    Command command{name, usage, "", {}, example, run};
    // The first line is the command's sentence, each other one a sub's: "<sub>: <sentence>".
    const std::string text = about;
    for (size_t start = 0; start <= text.size();) {
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = text.substr(start, end - start);
        if (start == 0) {
            command.about = line;
        } else {
            const size_t colon = line.find(": ");
            if (colon == std::string::npos || colon == 0) refuse("has a sentence line without its sub: " + line);
            command.subAbout[line.substr(0, colon)] = line.substr(colon + 2);
        }
        start = end + 1;
    }
    const std::vector<std::string> subs = SubWords(name, usage);
    for (const auto& [sub, sentence] : command.subAbout) {
        if (std::find(subs.begin(), subs.end(), sub) == subs.end()) refuse("has a sentence for a sub it lacks: " + sub);
    }
    if (subs.size() >= 2) {
        for (const std::string& sub : subs)
            if (command.subAbout.count(sub) == 0) refuse("has no sentence for its sub " + sub);
    }
    reg[name] = command;
}

std::vector<Command> Commands() {
    std::vector<Command> out;
    for (const auto& [name, cmd] : Registry()) out.push_back(cmd);
    return out;
}

namespace {

// The message often echoes what the user gave (a path, a word, a value): its controls are shown
// escaped, so that the line stays one line and cannot drive the terminal.
void PrintLine(const std::string& message) {
    std::string line = message;
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    std::cerr << "kesttool: " << kp::EchoText(line) << '\n';
}

}  // namespace

int Fail(const std::string& message) {
    PrintLine(message);
    return kStatusFailed;
}

void Warn(const std::string& message) { PrintLine(message); }

std::string EchoLines(const std::string& text) {
    std::string out;
    for (size_t start = 0; start < text.size();) {
        const size_t end = std::min(text.find('\n', start), text.size());
        out += kp::EchoText(std::string_view(text).substr(start, end - start));
        if (end < text.size()) out += '\n';
        start = end + 1;
    }
    return out;
}

int Misuse(const std::string& message) {
    PrintLine(message);
    return kStatusMisuse;
}

int UsageError(const char* name) {
    const Command* command = FindCommand(name);
    if (command == nullptr) return Misuse(std::string("unknown command ") + name);
    // The words are those of this command only: a handler may send its mistake to another's usage.
    const Args words = g_runName == name ? g_runWords : Args();
    std::string reason;
    std::string sub;
    const std::vector<std::string> subs = SubChoices(*command);
    if (!subs.empty()) {
        if (words.empty()) {
            std::string list;
            for (size_t i = 0; i < subs.size(); ++i) list += (i == 0 ? "" : i + 1 == subs.size() ? " or " : ", ") + subs[i];
            reason = command->name + " needs a subcommand: " + list;
        } else if (!IsSub(*command, words[0])) {
            const std::string near = Closest(words[0], subs);
            reason = command->name + " has no subcommand \"" + words[0] + "\"" +
                     (near.empty() ? "" : " (did you mean \"" + near + "\"?)");
        } else {
            sub = words[0];
        }
    }
    if (reason.empty()) {
        // An option the usage does not name (the values of the options it does name skipped).
        if (const std::string unknown = UnknownOption(*command, words); !unknown.empty()) {
            std::vector<std::string> names;
            for (const auto& [option, values] : KnownOptions(*command, sub, words)) names.push_back(option);
            const std::string near = Closest(unknown, names);
            reason = "unknown option " + unknown + (near.empty() ? "" : " (did you mean " + near + "?)");
        }
    }
    if (reason.empty()) {
        if (const std::string data = DataWithoutRoom(*command, words); !data.empty()) {
            const size_t most = MostPlainWords(*command, sub) - (sub.empty() ? 0 : 1);
            reason = data + " after -- is data, a word more than " + command->name + (sub.empty() ? "" : " " + sub) +
                     " takes (" + std::to_string(most) + " besides its options)";
        }
    }
    if (reason.empty()) reason = "the words do not fit the usage of " + command->name + (sub.empty() ? "" : " " + sub);
    PrintLine(reason);
    std::cerr << "usage:\n";
    for (const std::string& line : UsageLines(*command, sub)) std::cerr << line << '\n';
    return kStatusMisuse;
}

namespace {

// Why an input named on the command line did not open for reading (`error`: the errno the open
// left), for CannotRead. Said apart so that a folder or a device named by mistake is not taken
// for a lost file, and a name too long or a file the user may not read for neither.
std::string OpenFailure(const std::string& path, int error) {
    if (error == ENAMETOOLONG) return "its name is too long";
    if (error == EACCES) return std::strerror(error);
    return kp::GetHostPathKind(path) == kp::PathKind::Missing ? "no such file" : "not a regular file";
}

}  // namespace

bool OpenInput(KestFileStream& stream, const std::string& path) {
    g_readFailure.clear();
    g_readTooLarge = false;
    g_readLine = false;
    errno = 0;
    if (stream.OpenHostPath(path, "rb")) return true;
    g_readFailure = OpenFailure(path, errno);
    return false;
}

bool ReadFile(const std::string& path, std::vector<uint8_t>& out, const SizeBound& bound) {
    out.clear();
    g_readFailure.clear();
    g_readTooLarge = false;
    g_readLine = false;
    errno = 0;
    std::FILE* file = kp::OpenRegularFile(path);
    if (file == nullptr) {
        g_readFailure = OpenFailure(path, errno);
        return false;
    }
    // The size first: a file past the bound is refused before a byte of it is read.
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
    if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
        g_readFailure = "read error";
        std::fclose(file);
        return false;
    }
    g_readFailure = KestSizeRefusal(static_cast<uint64_t>(size), bound.bytes, bound.what);
    if (!g_readFailure.empty()) {
        g_readTooLarge = true;
        std::fclose(file);
        return false;
    }
    out.reserve(static_cast<size_t>(size));
    uint8_t chunk[65536];
    bool ok = true;
    for (;;) {
        const size_t n = std::fread(chunk, 1, sizeof chunk, file);
        // A file that grew while it was read is held to the same bound.
        if (out.size() + n > bound.bytes) {
            g_readFailure = KestSizeRefusal(out.size() + n, bound.bytes, bound.what);
            g_readTooLarge = true;
            ok = false;
            break;
        }
        out.insert(out.end(), chunk, chunk + n);
        if (n < sizeof chunk) {
            if (std::ferror(file) != 0) {
                g_readFailure = "read error";
                ok = false;
            }
            break;
        }
    }
    std::fclose(file);
    if (!ok) out.clear();
    return ok;
}

std::string CannotRead(const std::string& path) {
    if (g_readLine) return g_readFailure;
    if (g_readTooLarge) return path + ": " + g_readFailure;
    return "cannot read " + path + (g_readFailure.empty() ? "" : " (" + g_readFailure + ")");
}

bool ReadScriptFile(const std::string& path, std::string& script) {
    // The game's own reader and bound: a script the game refuses is refused here too, by its
    // size before a byte is read.
    g_readTooLarge = false;
    g_readLine = false;
    if (kp::ReadInputScript(path, script, g_readFailure, "--script")) {
        g_readFailure.clear();
        return true;
    }
    g_readLine = true;
    return false;
}

bool UseHeadless() {
    setenv("KEST_PLATFORM", "headless", 1);
    unsetenv("KEST_SCRIPT");
    return kp::headless::IsActive();
}

bool ParseU32(const std::string& text, uint32_t& out) {
    if (text.empty() || text.size() > 10) return false;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    if (v > 0xFFFFFFFFull) return false;
    out = static_cast<uint32_t>(v);
    return true;
}

uint32_t EnvBound(const char* name, uint32_t fallback, uint32_t most) {
    const char* env = std::getenv(name);
    if (env == nullptr) return fallback;
    // A value the tool cannot use is named once, not ignored: the writer meant a bound.
    static std::set<std::string> named;
    const auto say = [name](const std::string& why) {
        if (!named.insert(name).second) return;
        std::fprintf(stderr, "kesttool: %s %s\n", name, kp::EchoText(why).c_str());
    };
    uint32_t value = 0;
    if (!ParseU32(env, value) || value == 0) {
        say("\"" + std::string(env) + "\" is no whole number from 1: the bound stays " + std::to_string(fallback));
        return fallback;
    }
    if (value > most) say(std::to_string(value) + " lies past " + std::to_string(most) + ": the bound is " + std::to_string(most));
    return std::min(value, most);
}

}  // namespace kesttool
