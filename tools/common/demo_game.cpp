// The demo game's data (see demo_game.h).
#include "tools/common/demo_game.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "data/archive.h"
#include "data/csv_read.h"
#include "data/mem_stream.h"
#include "platform/picture_codec.h"
#include "platform/text.h"
#include "sprite/font_file.h"
#include "sprite/kest_font.h"
#include "tools/common/wave_writer.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 600;

// The folders of config.cfg's "archive/" keys, in the order they are written.
const char* const kGroups[] = {"scenario", "pic", "add", "se", "voice", "music", "score"};

// One file of the data: its archive folder and its name inside it.
struct DataFile {
    std::string group;
    std::string name;  // CP932, "/" separated
    Bytes bytes;
};

bool ReadHost(const fs::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool WriteHost(const fs::path& path, const Bytes& bytes) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A UTF-8 source text as the game reads it: CP932, rows ended by CR LF.
bool ToGameText(const std::string& utf8, std::string& out) {
    std::string crlf;
    for (char c : utf8) {
        if (c == '\r') continue;
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    return kp::Utf8ToSjis(crlf, out);
}

uint32_t Mix(uint32_t a, uint32_t b, int32_t t, int32_t range) {
    uint32_t out = 0xFF000000u;
    for (int32_t shift = 0; shift < 24; shift += 8) {
        const int32_t ca = static_cast<int32_t>((a >> shift) & 0xFF);
        const int32_t cb = static_cast<int32_t>((b >> shift) & 0xFF);
        out |= static_cast<uint32_t>(ca + (cb - ca) * t / range) << shift;
    }
    return out;
}

// 1: a morning sky over a paved square (bands of stone below a gradient); 2: an evening sky
// with a low sun over a fountain's silhouette. Integer arithmetic only, so every build draws
// the same bytes.
void DrawBackground(int32_t number, std::vector<uint32_t>& px) {
    px.assign(static_cast<size_t>(kWidth) * kHeight, 0xFF000000u);
    const bool evening = number == 2;
    const uint32_t skyTop = evening ? 0xFF2B1E4Au : 0xFF6FA8DCu;
    const uint32_t skyLow = evening ? 0xFFF08A4Bu : 0xFFE8F1F8u;
    const uint32_t ground = evening ? 0xFF3A2C2Eu : 0xFFB9B1A4u;
    const int32_t horizon = 380;
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            uint32_t c;
            if (y < horizon) {
                c = Mix(skyTop, skyLow, y, horizon);
            } else {
                // Paving: rows of stones, each row's joints shifted by half a stone.
                const int32_t row = (y - horizon) / 24;
                const int32_t jointX = (x + (row % 2) * 40) % 80;
                const bool joint = (y - horizon) % 24 == 0 || jointX == 0;
                c = joint ? Mix(ground, 0xFF000000u, 1, 3) : Mix(ground, 0xFFFFFFFFu, (x + y) % 7, 40);
            }
            px[static_cast<size_t>(y) * kWidth + x] = c;
        }
    }
    // The sun (evening) or a pale morning sun, a disc with a hard edge.
    const int32_t sx = evening ? 560 : 160, sy = evening ? 330 : 110, r = evening ? 60 : 40;
    for (int32_t y = sy - r; y <= sy + r; ++y) {
        for (int32_t x = sx - r; x <= sx + r; ++x) {
            if (y < 0 || y >= horizon || (x - sx) * (x - sx) + (y - sy) * (y - sy) > r * r) continue;
            px[static_cast<size_t>(y) * kWidth + x] = evening ? 0xFFFFC36Au : 0xFFFFFBE8u;
        }
    }
    if (evening) {
        // The fountain: a basin and a column, dark against the sky.
        for (int32_t y = 300; y < 420; ++y) {
            for (int32_t x = 300; x < 500; ++x) {
                const bool basin = y >= 380 && y < 420;
                const bool column = x >= 385 && x < 415 && y >= 300;
                const bool bowl = y >= 330 && y < 345 && x >= 340 && x < 460;
                if (basin || column || bowl) px[static_cast<size_t>(y) * kWidth + x] = 0xFF1C1420u;
            }
        }
    }
}

bool EncodeBackground(int32_t number, Bytes& out) {
    kp::PictureData picture;
    picture.width = kWidth;
    picture.height = kHeight;
    DrawBackground(number, picture.pixels);
    return kp::EncodePng(picture, out);
}

bool MakeFont(int32_t height, Bytes& out, std::string& error) {
    ref_ptr<KestFont> font(new KestFont());
    font->Create(height, kp::Lit("ＭＳ ゴシック"), 4);
    if (!font->GetSystemFont()) {
        error = std::string("no IPA font for the glyph fonts: install ") + KEST_DEMO_FONT_PACKAGE;
        return false;
    }
    KestFontFileBuild build;
    if (FAILED(KestBuildFontFile(font.get(), KestFontCodePageCodes(), build))) {
        error = "no glyph could be made";
        return false;
    }
    ref_ptr<KestMemStream> stream(new KestMemStream());
    if (FAILED(KestWriteFontFile(build, stream.get()))) {
        error = "cannot write a glyph font";
        return false;
    }
    out.resize(stream->GetSize());
    stream->Seek(0);
    if (!out.empty()) stream->Read(out.data(), static_cast<uint32_t>(out.size()));
    return true;
}

// --- Sounds ---

constexpr uint32_t kRate = 44100;

// A tone of notes (Hz, start and length in ms) on a soft attack and decay, stereo 16-bit.
struct Note {
    double hz;
    int32_t startMs;
    int32_t lengthMs;
};
std::vector<int16_t> Tones(const std::vector<Note>& notes, int32_t totalMs, double amplitude) {
    const size_t frames = static_cast<size_t>(totalMs) * kRate / 1000;
    std::vector<double> mix(frames, 0.0);
    for (const Note& n : notes) {
        const size_t start = static_cast<size_t>(n.startMs) * kRate / 1000;
        const size_t length = static_cast<size_t>(n.lengthMs) * kRate / 1000;
        for (size_t i = 0; i < length && start + i < frames; ++i) {
            const double t = static_cast<double>(i) / kRate;
            const double attack = std::min(1.0, static_cast<double>(i) / (kRate * 0.01));
            const double decay = 1.0 - static_cast<double>(i) / static_cast<double>(length);
            mix[start + i] += std::sin(2.0 * 3.141592653589793 * n.hz * t) * attack * decay;
        }
    }
    std::vector<int16_t> samples(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        const double v = std::max(-1.0, std::min(1.0, mix[i] * amplitude));
        samples[2 * i] = samples[2 * i + 1] = static_cast<int16_t>(std::lround(v * 32767.0));
    }
    return samples;
}

// The system sounds (PCM), the music (Vorbis in WAVE, looping from its "loop" label after a
// one-bar introduction) and the voice (IMA ADPCM).
bool MakeSounds(std::vector<DataFile>& data, std::string& error) {
    data.push_back(DataFile{"se", "se_select01.wav",
                            kestwave::PcmWave16(Tones({{1318.5, 0, 60}}, 80, 0.5), 2, kRate)});
    data.push_back(DataFile{"se", "se_confirm01.wav",
                            kestwave::PcmWave16(Tones({{987.8, 0, 70}, {1318.5, 60, 140}}, 220, 0.5), 2, kRate)});

    // Four bars of a slow arpeggio over A minor, F, C and G; the loop starts at bar two.
    const double chords[4][3] = {{220.0, 261.6, 329.6}, {174.6, 220.0, 261.6}, {130.8, 164.8, 196.0}, {196.0, 246.9, 293.7}};
    std::vector<Note> notes;
    for (int32_t bar = 0; bar < 4; ++bar) {
        notes.push_back(Note{chords[bar][0] / 2, bar * 1600, 1600});
        for (int32_t step = 0; step < 4; ++step) notes.push_back(Note{chords[bar][step % 3] * 2, bar * 1600 + step * 400, 600});
    }
    const std::vector<int16_t> music = Tones(notes, 6400, 0.25);
    const kestwave::Bytes ogg = kestwave::VorbisEncode(music, 2, kRate, 0.1f);
    if (ogg.empty()) {
        error = "the Vorbis encoder refused the music";
        return false;
    }
    const uint32_t frames = static_cast<uint32_t>(music.size() / 2);
    kestwave::Bytes wave = kestwave::VorbisWave(ogg, 2, kRate, frames);
    // The loop label goes after the data: rebuild the file with "cue " and "LIST" chunks.
    kestwave::Writer withLoop;
    withLoop.AddRaw(kestwave::Bytes(wave.begin() + 12, wave.end()));
    withLoop.Add("cue ", kestwave::Cue({{1, kRate * 1600 / 1000}}));
    withLoop.Add("LIST", kestwave::AdtlLabels({{1, "loop"}}));
    data.push_back(DataFile{"music", "bgm01.wav", withLoop.Build()});

    // The voice: a short rising and falling hum, mono, as IMA ADPCM in blocks of 1017 samples.
    std::vector<int16_t> hum;
    const std::vector<int16_t> stereo = Tones({{196.0, 0, 700}, {246.9, 250, 450}, {220.0, 500, 600}}, 1100, 0.4);
    for (size_t i = 0; i < stereo.size(); i += 2) hum.push_back(stereo[i]);
    const uint16_t perBlock = 1017;
    kestwave::Writer voice;
    voice.Add("fmt ", kestwave::FmtIma(1, kRate, perBlock));
    voice.Add("fact", kestwave::Fact(static_cast<uint32_t>(hum.size())));
    voice.Add("data", kestwave::ImaEncode(hum, 1, perBlock));
    data.push_back(DataFile{"voice", "q47_0001.wav", voice.Build()});
    return true;
}

// A table or script in its binary form.
bool ToBcs(const Bytes& csv, Bytes& out) {
    KestCsvRead table;
    ref_ptr<KestMemStream> in(new KestMemStream(const_cast<uint8_t*>(csv.data()), static_cast<uint32_t>(csv.size())));
    if (!table.LoadStream(in.get())) return false;
    ref_ptr<KestMemStream> bin(new KestMemStream());
    if (!table.SaveBinary(bin.get())) return false;
    out.resize(bin->GetSize());
    bin->Seek(0);
    if (!out.empty()) bin->Read(out.data(), static_cast<uint32_t>(out.size()));
    return true;
}

// An archive of the members (names in byte order, so the same content packs the same way).
bool Pack(std::vector<std::pair<std::string, Bytes>> members, Bytes& out) {
    std::sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    ref_ptr<KestMemStream> stream(new KestMemStream());
    ref_ptr<KestArchive2> archive(new KestArchive2());
    if (FAILED(archive->Create(stream.get()))) return false;
    for (const auto& [name, bytes] : members) {
        if (FAILED(archive->AddMemory(name.c_str(), bytes.data(), static_cast<uint32_t>(bytes.size())))) return false;
    }
    if (FAILED(archive->EndCreate())) return false;
    out.resize(stream->GetSize());
    stream->Seek(0);
    if (!out.empty()) stream->Read(out.data(), static_cast<uint32_t>(out.size()));
    return true;
}

// --- Settings files: missing keys are added, present values kept. ---

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

struct IniEntry {
    std::string section, key, value;
};

std::vector<IniEntry> ParseIni(const std::string& text) {
    std::vector<IniEntry> out;
    std::istringstream in(text);
    std::string line, section;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
        } else if (const size_t eq = line.find('='); eq != std::string::npos && !section.empty()) {
            out.push_back(IniEntry{section, line.substr(0, eq), line.substr(eq + 1)});
        }
    }
    return out;
}

// The existing file with the template's missing keys added at the end of their sections
// (a missing section at the end of the file). Returns false when nothing was missing.
bool MergeIni(const std::string& existing, const std::string& templ, std::string& merged) {
    std::vector<std::string> lines;
    {
        std::istringstream in(existing);
        std::string line;
        while (std::getline(in, line)) lines.push_back(line);
    }
    const std::vector<IniEntry> have = ParseIni(existing);
    bool added = false;
    for (const IniEntry& want : ParseIni(templ)) {
        const bool present = std::any_of(have.begin(), have.end(), [&](const IniEntry& e) {
            return Lower(e.section) == Lower(want.section) && Lower(e.key) == Lower(want.key);
        });
        if (present) continue;
        added = true;
        // The end of the section: the line before the next section header.
        size_t at = lines.size();
        bool inSection = false, found = false;
        for (size_t i = 0; i < lines.size(); ++i) {
            std::string l = lines[i];
            if (!l.empty() && l.back() == '\r') l.pop_back();
            const bool header = l.size() >= 2 && l.front() == '[' && l.back() == ']';
            if (header && inSection) {
                at = i;
                break;
            }
            if (header && Lower(l.substr(1, l.size() - 2)) == Lower(want.section)) inSection = found = true;
        }
        if (!found) {
            lines.push_back("[" + want.section + "]");
            at = lines.size();
        }
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), want.key + "=" + want.value);
    }
    merged.clear();
    for (const std::string& l : lines) merged += l + "\n";
    return added;
}

}  // namespace

std::vector<uint32_t> KestDemoBackground(int32_t number) {
    std::vector<uint32_t> px;
    DrawBackground(number, px);
    return px;
}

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
    if (ec || csvs.empty()) {
        error = "no tables in " + (sources / "scenario").string();
        return false;
    }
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
    if (!ReadHost(sources / "add" / "alias", alias)) {
        error = "cannot read " + (sources / "add" / "alias").string();
        return false;
    }
    data.push_back(DataFile{"add", "alias", ToBytes(alias)});
    for (int32_t number : {1, 2}) {
        DataFile file{number == 1 ? "pic" : "add", number == 1 ? "bg/bg001.png" : "bg/bg002.png", {}};
        if (!EncodeBackground(number, file.bytes)) {
            error = "cannot encode a background";
            return false;
        }
        data.push_back(std::move(file));
    }
    if (!MakeSounds(data, error)) return false;
    if (options.fonts) {
        for (const auto& [name, height] : {std::pair<const char*, int32_t>{"font/text.ft", 24}, {"font/name.ft", 20}}) {
            DataFile file{"pic", name, {}};
            if (!MakeFont(height, file.bytes, error)) return false;
            data.push_back(std::move(file));
        }
    }

    // What goes to disk, by path under the game folder.
    std::vector<std::pair<std::string, Bytes>> out;
    if (!options.archives) {
        for (DataFile& f : data) out.emplace_back("data/" + f.group + "/" + f.name, std::move(f.bytes));
    } else {
        for (const char* group : kGroups) {
            std::vector<std::pair<std::string, Bytes>> members;
            std::map<std::string, std::vector<std::pair<std::string, Bytes>>> nested;
            for (DataFile& f : data) {
                if (f.group != group) continue;
                std::string name = f.name;
                Bytes bytes = std::move(f.bytes);
                if (f.group == "scenario") {
                    Bytes bin;
                    if (!ToBcs(bytes, bin)) {
                        error = "cannot convert " + name;
                        return false;
                    }
                    name = name.substr(0, name.size() - 4) + ".bcs";
                    bytes = std::move(bin);
                }
                const size_t slash = name.find('/');
                const std::string top = slash == std::string::npos ? std::string() : name.substr(0, slash);
                if (f.group == "pic" && (top == "bg" || top == "parts")) {
                    nested[top].emplace_back(name.substr(slash + 1), std::move(bytes));
                } else {
                    members.emplace_back(name, std::move(bytes));
                }
            }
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
                const std::string from = std::string("=data/") + group + "\n";
                const size_t at = templ.find(from);
                if (at != std::string::npos) templ.replace(at, from.size(), std::string("=data/") + group + ".arc\n");
            }
        }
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
    if (!options.archives) {
        for (const char* group : kGroups) fs::create_directories(root / "data" / group, ec);
    }
    for (const auto& [name, bytes] : out) {
        if (!WriteHost(root / fs::u8path(kp::SjisToUtf8Lossy(name)), bytes)) {
            error = "cannot write " + (root / name).string();
            return false;
        }
        result.lines.push_back(name + " " + std::to_string(bytes.size()));
        ++result.files;
        result.bytes += bytes.size();
    }
    return true;
}
