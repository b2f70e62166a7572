// The demo game's data (see demo_game.h).
#include "tools/common/demo_game.h"
#include "tools/common/demo_minigame.h"
#include "tools/common/demo_common.h"
#include "tools/common/demo_ending.h"
#include "tools/common/demo_sys.h"
#include "tools/common/demo_toolbar.h"
#include "tools/common/demo_menu.h"
#include "tools/common/demo_textwin.h"
#include "tools/common/demo_gallery.h"
#include "tools/common/demo_parts.h"
#include "tools/common/demo_scenes.h"
#include "tools/common/demo_save.h"
#include "tools/common/demo_history.h"
#include "tools/common/demo_config.h"
#include "tools/common/demo_stands.h"
#include "tools/common/demo_title.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "data/archive.h"
#include "data/csv_read.h"
#include "data/mem_stream.h"
#include "platform/files.h"
#include "platform/text.h"
#include "tools/common/demo_media.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// The folders of config.cfg's "archive/" keys, in the order they are written.
const char* const kGroups[] = {"scenario", "pic", "add", "se", "voice", "music", "score"};

using DataFile = KestDemoFile;

// Reads the bytes unchanged. False means the file could not be opened; an empty file gives true
// and an empty string, and the settings step relies on that to tell a missing file from an empty
// one.
bool ReadHost(const fs::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// The folder's error code is not looked at here: if the folder cannot be made, the replace below
// has nowhere to write and its result reports the failure.
bool WriteHost(const fs::path& path, const Bytes& bytes) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    // Through the atomic replace: a link in the folder is replaced, never written through.
    return kp::ReplaceHostFileAtomic(path.string(), bytes.data(), bytes.size());
}

Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The sources' escape for a two-byte code that has no character (the face codes 0x9880 to
// 0x9887): "{{sjis:XXXX}}" with four hexadecimal digits.
constexpr const char kCodeEscape[] = "{{sjis:";
// The length of a whole escape: 7 characters of prefix (sizeof also counts the closing zero, hence
// the -1), then 4 digits and "}}", 13 in all.
constexpr size_t kCodeEscapeSize = sizeof(kCodeEscape) - 1 + 6;

// A UTF-8 source text as the game reads it: CP932, rows ended by CR LF, escaped codes as
// their two bytes.
bool ToGameText(const std::string& utf8, std::string& out) {
    // Every CR is dropped and one is put before each LF, so sources with either kind of line end
    // give the same bytes.
    std::string crlf;
    for (char c : utf8) {
        if (c == '\r') continue;
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    out.clear();
    size_t from = 0;
    // Text between escapes is converted piece by piece, since the escaped codes themselves cannot
    // pass through the converter. For "a{{sjis:9880}}b" the escape is found at 1, "a" is
    // converted, the bytes 0x98 0x80 follow, and the search goes on at 14 with "b".
    for (size_t at; (at = crlf.find(kCodeEscape, from)) != std::string::npos;) {
        std::string piece;
        if (!kp::Utf8ToSjis(crlf.substr(from, at - from), piece)) return false;
        out += piece;
        const std::string digits = crlf.substr(at + sizeof(kCodeEscape) - 1, 4);
        if (crlf.compare(at + sizeof(kCodeEscape) - 1 + 4, 2, "}}") != 0 ||
            digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos || digits.size() != 4) {
            return false;
        }
        // The digits were checked to be four hexadecimal ones, so the value fits two bytes. The
        // high byte goes first, as the lead byte of a CP932 pair.
        const unsigned long code = std::stoul(digits, nullptr, 16);
        out += static_cast<char>(code >> 8);
        out += static_cast<char>(code & 0xFF);
        from = at + kCodeEscapeSize;
    }
    // What follows the last escape, or the whole text when there is none. On a false return `out`
    // may already hold the pieces before the failure.
    std::string rest;
    if (!kp::Utf8ToSjis(crlf.substr(from), rest)) return false;
    out += rest;
    return true;
}

// A table or script in its binary form.
bool ToBcs(const Bytes& csv, Bytes& out) {
    KestCsvRead table;
    // The stream takes a pointer to non-const bytes, hence the cast; here it only serves as the
    // input of the load.
    ref_ptr<KestMemStream> in(new KestMemStream(const_cast<uint8_t*>(csv.data()), static_cast<uint32_t>(csv.size())));
    if (!table.LoadStream(in.get())) return false;
    ref_ptr<KestMemStream> bin(new KestMemStream());
    if (!table.SaveBinary(bin.get())) return false;
    out.resize(bin->GetSize());
    // Saving leaves the position behind the last byte written, so the stream is rewound before it
    // is read back.
    bin->Seek(0);
    if (!out.empty()) bin->Read(out.data(), static_cast<uint32_t>(out.size()));
    return true;
}

// An archive of the members (names in byte order, so the same content packs the same way).
bool Pack(std::vector<std::pair<std::string, Bytes>> members, Bytes& out) {
    // `members` is taken by value so that it can be sorted here without disturbing the caller.
    // Names should differ within one archive, as the sort promises no order between equal ones.
    std::sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    ref_ptr<KestMemStream> stream(new KestMemStream());
    ref_ptr<KestArchive2> archive(new KestArchive2());
    if (FAILED(archive->Create(stream.get()))) return false;
    for (const auto& [name, bytes] : members) {
        if (FAILED(archive->AddMemory(name.c_str(), bytes.data(), static_cast<uint32_t>(bytes.size())))) return false;
    }
    // The archive has to be finished before the stream's size is taken and its bytes are copied
    // out.
    if (FAILED(archive->EndCreate())) return false;
    out.resize(stream->GetSize());
    stream->Seek(0);
    if (!out.empty()) stream->Read(out.data(), static_cast<uint32_t>(out.size()));
    return true;
}

// --- Settings files: missing keys are added, present values kept. ---

std::string Lower(std::string s) {
    // The cast matters for bytes of 0x80 and above: a negative char passed to tolower is undefined
    // behaviour.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// One "key=value" row with the section it stands in, all in their original spelling.
struct IniEntry {
    std::string section, key, value;
};

std::vector<IniEntry> ParseIni(const std::string& text) {
    std::vector<IniEntry> out;
    std::istringstream in(text);
    std::string line, section;
    while (std::getline(in, line)) {
        // The file is split at LF, so a CR may be left at the end; with it a header would not end
        // in ']' and a value would carry the CR along.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
        } else if (const size_t eq = line.find('='); eq != std::string::npos && !section.empty()) {
            // The row is split at its first '=', so a value may contain more of them. Spaces are
            // not trimmed: "a = 1" has the key "a " with its space, which does not match "a". Rows
            // before the first section are passed over.
            out.push_back(IniEntry{section, line.substr(0, eq), line.substr(eq + 1)});
        }
    }
    return out;
}

// The existing file with the template's missing keys added at the end of their sections
// (a missing section at the end of the file). Returns false when nothing was missing.
bool MergeIni(const std::string& existing, const std::string& templ, std::string& merged) {
    // The lines keep any CR they have, so those already in the file are written back as they were.
    std::vector<std::string> lines;
    {
        std::istringstream in(existing);
        std::string line;
        while (std::getline(in, line)) lines.push_back(line);
    }
    const std::vector<IniEntry> have = ParseIni(existing);
    bool added = false;
    for (const IniEntry& want : ParseIni(templ)) {
        // Sections and keys are compared without regard to case, and the value plays no part: a
        // key the user has changed, or left empty, counts as present.
        const bool present = std::any_of(have.begin(), have.end(), [&](const IniEntry& e) {
            return Lower(e.section) == Lower(want.section) && Lower(e.key) == Lower(want.key);
        });
        if (present) continue;
        added = true;
        // The end of the section: the line before the next section header.
        size_t at = lines.size();
        // With the lines "[a]", "x=1", "[b]" and a missing key of section a, the header at 0 sets
        // both flags, the header at 2 ends the search, and the key goes in at 2, before "[b]". For
        // the last section `at` stays at the end of the file.
        bool inSection = false, found = false;
        for (size_t i = 0; i < lines.size(); ++i) {
            std::string l = lines[i];
            if (!l.empty() && l.back() == '\r') l.pop_back();
            const bool header = l.size() >= 2 && l.front() == '[' && l.back() == ']';
            // This test has to come before the one that enters the section; the other way round,
            // the section's own header would end it at once and the key would land above it.
            if (header && inSection) {
                at = i;
                break;
            }
            if (header && Lower(l.substr(1, l.size() - 2)) == Lower(want.section)) inSection = found = true;
        }
        if (!found) {
            // The new header becomes one of `lines`, so the template's next missing key of this
            // section finds it and no second header is added.
            lines.push_back("[" + want.section + "]");
            at = lines.size();
        }
        // Each key goes behind those added before it, so new keys keep the template's order.
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), want.key + "=" + want.value);
    }
    merged.clear();
    for (const std::string& l : lines) merged += l + "\n";
    return added;
}

}  // namespace

// Works in three stages: every file is collected in `data`, then arranged in `out` as loose files
// or archives together with the settings, and only then written. A maker that fails thus returns
// before any of the collected files reach the disk. `result` is added to, not cleared, so the
// caller passes a fresh one.
bool KestWriteDemoGame(const std::string& folder, const KestDemoOptions& options, KestDemoResult& result,
                       std::string& error) {
    const fs::path root(folder);
    const fs::path sources(options.sources);
    std::vector<DataFile> data;

    // Tables and the script.
    std::error_code ec;
    std::vector<fs::path> csvs;
    for (const auto& entry : fs::directory_iterator(sources / "scenario", ec)) {
        if (entry.path().extension() == ".csv") csvs.push_back(entry.path());
    }
    // A missing folder sets `ec` and gives an empty iteration instead of an exception, so both
    // cases end here.
    if (ec || csvs.empty()) {
        error = "no tables in " + (sources / "scenario").string();
        return false;
    }
    // Directory order differs between systems; sorting gives the tables the same order everywhere.
    std::sort(csvs.begin(), csvs.end());
    for (const fs::path& csv : csvs) {
        std::string utf8, sjis;
        if (!ReadHost(csv, utf8)) {
            error = "cannot read " + csv.string();
            return false;
        }
        if (!ToGameText(utf8, sjis)) {
            error = csv.string() + ": a character has no CP932 form";
            return false;
        }
        data.push_back(DataFile{"scenario", csv.filename().string(), ToBytes(sjis)});
    }

    // The add-on's alias, the backgrounds (the second only in the add-on) and the fonts.
    std::string alias;
    // The alias file is taken byte for byte, without the conversion the tables go through.
    if (!ReadHost(sources / "add" / "alias", alias)) {
        error = "cannot read " + (sources / "add" / "alias").string();
        return false;
    }
    data.push_back(DataFile{"add", "alias", ToBytes(alias)});
    // Number 2 goes to the group "add" and the others to "pic", under the names "bg/bg001.png" to
    // "bg/bg003.png".
    for (int32_t number : {1, 2, 3}) {
        DataFile file{number == 2 ? "add" : "pic", "bg/bg00" + std::to_string(number) + ".png", {}};
        if (!KestDemoEncodeBackground(number, file.bytes)) {
            error = "cannot encode a background";
            return false;
        }
        data.push_back(std::move(file));
    }
    if (!KestDemoMakeSounds(data, error)) return false;
    if (!KestDemoMakeHistoryVoices(data, error)) return false;
    // The minigame's keys as the settings template gives them: the field and the tutorial
    // picture them.
    KestDemoKeys keys{};
    // The keys must be read before the minigame's pictures and the scene files are made, as both
    // take them.
    if (!KestDemoReadKeys(options.sources, keys, error)) return false;
    if (!KestDemoMakeMinigamePictures(keys, data, error)) return false;
    if (!KestDemoMakeMinigameData(options.sources, data, error)) return false;
    if (!KestDemoMakeTextWindowPictures(data, error)) return false;
    if (!KestDemoMakePartsPictures(data, error)) return false;
    if (!KestDemoMakeSavePictures(data, error)) return false;
    if (!KestDemoMakeGalleryFiles(data, error)) return false;
    if (!KestDemoMakeMenuPictures(data, error)) return false;
    if (!KestDemoMakeCommonPictures(data, error)) return false;
    if (!KestDemoMakeSceneFiles(keys, data, error)) return false;
    if (!KestDemoMakeEndingPictures(data, error)) return false;
    if (!KestDemoMakeSystemPictures(data, error)) return false;
    if (!KestDemoMakeToolbarPictures(data, error)) return false;
    if (!KestDemoMakeConfigData(data, error)) return false;
    if (!KestDemoMakeTitleData(data, error)) return false;
    if (!KestDemoMakeStageFiles(data, error)) return false;
    if (options.stands && !KestDemoMakeStands(data, error)) return false;
    if (options.fonts) {
        for (const auto& [name, height] : {std::pair<const char*, int32_t>{"font/text.ft", 24}, {"font/name.ft", 20}}) {
            DataFile file{"pic", name, {}};
            if (!KestDemoMakeFont(height, file.bytes, error)) return false;
            data.push_back(std::move(file));
        }
    }

    // What goes to disk, by path under the game folder.
    std::vector<std::pair<std::string, Bytes>> out;
    // Loose files keep their group as a folder, for example "data/pic/bg/bg001.png", and tables
    // stay in their text form; only the archive branch converts them.
    if (!options.archives) {
        for (DataFile& f : data) out.emplace_back("data/" + f.group + "/" + f.name, std::move(f.bytes));
    } else {
        // Only files whose group is listed in kGroups are packed, so a new group has to be added
        // there too. A listed group without files still gets its archive.
        for (const char* group : kGroups) {
            std::vector<std::pair<std::string, Bytes>> members;
            std::map<std::string, std::vector<std::pair<std::string, Bytes>>> nested;
            for (DataFile& f : data) {
                if (f.group != group) continue;
                std::string name = f.name;
                // The bytes are moved out, which is fine because a file's group matches one turn
                // of the outer loop only.
                Bytes bytes = std::move(f.bytes);
                if (f.group == "scenario") {
                    Bytes bin;
                    if (!ToBcs(bytes, bin)) {
                        error = "cannot convert " + name;
                        return false;
                    }
                    // Cuts the last four characters, so every name in this group must end in
                    // ".csv" or another extension of that length.
                    name = name.substr(0, name.size() - 4) + ".bcs";
                    bytes = std::move(bin);
                }
                const size_t slash = name.find('/');
                const std::string top = slash == std::string::npos ? std::string() : name.substr(0, slash);
                // The "bg" and "parts" folders of "pic" become archives inside its archive.
                // "parts/config/cfg_window.pgx" is stored as "config/cfg_window.pgx" in the member
                // "parts", while "cg/ev10.pgx" stays in the outer archive with its full path.
                if (f.group == "pic" && (top == "bg" || top == "parts")) {
                    nested[top].emplace_back(name.substr(slash + 1), std::move(bytes));
                } else {
                    members.emplace_back(name, std::move(bytes));
                }
            }
            // The inner archives can be packed only now, when all files of the group have been
            // sorted into them.
            for (auto& [top, inner] : nested) {
                Bytes packed;
                if (!Pack(inner, packed)) {
                    error = "the cipher manager is not available";
                    return false;
                }
                members.emplace_back(top, std::move(packed));
            }
            Bytes packed;
            if (!Pack(members, packed)) {
                error = "the cipher manager is not available";
                return false;
            }
            out.emplace_back(std::string("data/") + group + ".arc", std::move(packed));
        }
    }

    // Settings: the template, or the existing file with the missing keys added.
    for (const char* name : {"config.cfg", "game.ini"}) {
        std::string templ, existing, merged;
        if (!ReadHost(sources / name, templ)) {
            error = "cannot read " + (sources / name).string();
            return false;
        }
        if (options.archives && std::string(name) == "config.cfg") {
            for (const char* group : kGroups) {
                // The line end is part of the match, so that only a value that is exactly the
                // folder is changed: "=data/pic" becomes "=data/pic.arc". The template must
                // therefore end its lines with a bare LF.
                const std::string from = std::string("=data/") + group + "\n";
                const size_t at = templ.find(from);
                if (at != std::string::npos) templ.replace(at, from.size(), std::string("=data/") + group + ".arc\n");
            }
        }
        // This runs after the paths were adapted, so keys added to an existing file name the
        // archives too. A file with nothing missing is not rewritten and is not counted in
        // `result.files`.
        if (!ReadHost(root / name, existing)) {
            out.emplace_back(name, ToBytes(templ));
        } else if (MergeIni(existing, templ, merged)) {
            out.emplace_back(name, ToBytes(merged));
        } else {
            result.lines.push_back(std::string(name) + " kept");
        }
    }

    // The folders the players open by alias exist in both layouts.
    fs::create_directories(root, ec);
    // Writing creates only the folders of files that exist, so a group without any gets its folder
    // here.
    if (!options.archives) {
        for (const char* group : kGroups) fs::create_directories(root / "data" / group, ec);
    }
    for (const auto& [name, bytes] : out) {
        // Names are held as CP932 bytes and are turned into UTF-8 for the host's path.
        if (!WriteHost(root / fs::u8path(kp::SjisToUtf8Lossy(name)), bytes)) {
            error = "cannot write " + (root / name).string() + " (" + kp::LastReplaceFailure() + ")";
            return false;
        }
        // Counted after the write has succeeded: when a later file fails, the totals cover just
        // the files already written, which stay on disk.
        result.lines.push_back(name + " " + std::to_string(bytes.size()));
        ++result.files;
        result.bytes += bytes.size();
    }
    return true;
}
