#include "tools/kesttool/command.h"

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

}  // namespace

std::vector<std::string> UsageLines(const Command& command) {
    std::vector<std::string> lines;
    for (const std::string& form : SplitOutside(command.usage, " | ")) {
        const bool ownForm = form.compare(0, command.name.size(), command.name) == 0 &&
                             (form.size() == command.name.size() || form[command.name.size()] == ' ');
        if (ownForm || lines.empty()) {
            AppendWrapped(lines, "  kesttool ", form);
        } else {
            AppendWrapped(lines, "        | ", form);
        }
    }
    return lines;
}

void RegisterCommand(const char* name, const char* usage, CommandFn run) {
    auto& reg = Registry();
    if (reg.count(name)) {
        std::fprintf(stderr, "kesttool: command \"%s\" registered twice\n", name);
        std::abort();
    }
    reg[name] = Command{name, usage, run};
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
