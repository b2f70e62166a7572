#include "tools/kesttool/command.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>

#include "platform/files.h"
#include "platform/headless.h"

namespace kesttool {
namespace {

std::map<std::string, Command>& Registry() {
    static std::map<std::string, Command> registry;
    return registry;
}

// Why the last ReadFile failed, for CannotRead.
std::string g_readFailure;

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

}  // namespace

std::vector<std::string> UsageLines(const Command& command, const std::string& sub) {
    const std::vector<std::string> forms = SplitOutside(command.usage, " | ");
    auto ownForm = [&command](const std::string& form) {
        return form.compare(0, command.name.size(), command.name) == 0 &&
               (form.size() == command.name.size() || form[command.name.size()] == ' ');
    };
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
    // The sentence wrapped between words at the usage's width.
    std::string line;
    for (size_t start = 0; start < command.about.size();) {
        const size_t end = std::min(command.about.find(' ', start), command.about.size());
        const std::string word = command.about.substr(start, end - start);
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

bool AsksForHelp(const Args& args, std::string& sub) {
    auto isHelp = [](const std::string& word) { return word == "--help" || word == "-h"; };
    sub.clear();
    if (!args.empty() && isHelp(args[0])) return true;
    if (args.size() >= 2 && isHelp(args[1]) && !args[0].empty() && args[0][0] != '-') {
        sub = args[0];
        return true;
    }
    return false;
}

void RegisterCommand(const char* name, const char* usage, const char* about, const char* example, CommandFn run) {
    auto& reg = Registry();
    const std::string own = std::string(name) + " ";
    if (reg.count(name) || about == nullptr || *about == '\0' || example == nullptr ||
        (std::string(example) + " ").compare(0, own.size(), own) != 0) {
        std::fprintf(stderr, "kesttool: command \"%s\" registered twice or without its sentence and example\n", name);
        std::abort();
    }
    reg[name] = Command{name, usage, about, example, run};
}

std::vector<Command> Commands() {
    std::vector<Command> out;
    for (const auto& [name, cmd] : Registry()) out.push_back(cmd);
    return out;
}

namespace {

void PrintLine(const std::string& message) {
    std::string line = message;
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    std::cerr << "kesttool: " << line << '\n';
}

}  // namespace

int Fail(const std::string& message) {
    PrintLine(message);
    return kStatusFailed;
}

int Misuse(const std::string& message) {
    PrintLine(message);
    return kStatusMisuse;
}

int UsageError(const char* name) {
    auto it = Registry().find(name);
    if (it == Registry().end()) return Misuse(std::string("unknown command ") + name);
    return Misuse("usage: kesttool " + it->second.usage);
}

bool ReadFile(const std::string& path, std::vector<uint8_t>& out) {
    out.clear();
    g_readFailure.clear();
    std::FILE* file = kp::OpenRegularFile(path);
    if (file == nullptr) {
        // Said apart so that a folder or a device named by mistake is not taken for a lost file.
        g_readFailure = kp::GetHostPathKind(path) == kp::PathKind::Missing ? "no such file" : "not a regular file";
        return false;
    }
    uint8_t chunk[65536];
    bool ok = true;
    for (;;) {
        const size_t n = std::fread(chunk, 1, sizeof chunk, file);
        if (out.size() + n > kMaxInputFileSize) {
            g_readFailure = "larger than " + std::to_string(kMaxInputFileSize >> 20) + " MiB";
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
    return "cannot read " + path + (g_readFailure.empty() ? "" : " (" + g_readFailure + ")");
}

bool ReadScriptFile(const std::string& path, std::string& script) {
    std::vector<uint8_t> bytes;
    if (!ReadFile(path, bytes)) return false;
    script.assign(bytes.begin(), bytes.end());
    return true;
}

bool UseHeadless() {
    setenv("KEST_PLATFORM", "headless", 1);
    unsetenv("KEST_SCRIPT");
    return kp::headless::IsActive();
}

bool WriteFile(const std::string& path, const void* data, size_t size) {
    return kp::ReplaceHostFileAtomic(path, data, size);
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

}  // namespace kesttool
