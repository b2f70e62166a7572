// kesttool stx make <folder> <out.stx> [--raw]   a standing-picture file from a folder: its
//     info.txt (director/STX.md: the description syntax of "pgx make", the keys the engine
//     reads of a standing picture) becomes the member "info", every other file a member under
//     its name; --raw skips the checks (for damaged fixtures)
// kesttool stx info <file.stx>                   what the engine reads of a file
// kesttool stx members <file.stx> <folder>       the folder back (stx_members.cpp)
// kesttool stx png <file.stx> <out.png> --cloth <name> --face <n> [--tint RRGGBBAA] [--at <ms>]
//     the stand drawn by the engine's stand sprite at that time of its eye schedule
// info and png refuse a file a layer's picture of which does not decode, naming its member.
// kesttool defocus <in> <out.png> [--radius R | --stage]
//     the defocus filter at radius R (default 7, at most 64), or the stage's whole defocused
//     background
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/echo_text.h"
#include "core/counter.h"
#include "core/guids.h"
#include "core/interface_mng.h"
#include "core/root_job.h"
#include "data/cdb.h"
#include "data/cdb_enum.h"
#include "data/file_stream.h"
#include "director/bg_filter.h"
#include "director/stand_faults.h"
#include "director/stx_sprite.h"
#include "platform/picture_codec.h"
#include "platform/random.h"
#include "platform/text.h"
#include "render/bg_mng.h"
#include "render/blend_tables.h"
#include "render/draw_target.h"
#include "tools/common/stx_writer.h"
#include "tools/kesttool/cipher_setup.h"
#include "tools/kesttool/command.h"
#include "tools/kesttool/pgx_description.h"
#include "tools/kesttool/picture_file.h"
#include "tools/kesttool/pixel_args.h"
#include "tools/kesttool/stx_description.h"
#include "tools/kesttool/stx_members.h"

namespace {

namespace fs = std::filesystem;

// Names read from a file are shown escaped: its bytes may hold terminal controls.
std::string Utf8(const std::string& cp932) { return kp::EchoText(kp::SjisToUtf8Lossy(cp932)); }

std::string RectText(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

constexpr const char* kInfoFile = "info.txt";

// The first line that reads as what "stx info" prints ("canvas 0,0,800,600", "face 0 base 0",
// ...) rather than a "path = value" line: a writer's natural first guess at info.txt, answered
// with the form stx make reads. Empty when the text does not begin so.
std::string InfoShapedLine(const std::string& text) {
    size_t start = 0;
    for (int lineNo = 1; start <= text.size(); ++lineNo) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        line.erase(0, first);
        if (line.find('=') != std::string::npos) return {};
        for (const char* word : {"canvas ", "face ", "base ", "layer "}) {
            if (line.rfind(word, 0) == 0) {
                return "description line " + std::to_string(lineNo) + ": \"" + line +
                       "\" is a line of what stx info prints; stx make reads \"path = value\" lines such as "
                       "StxInfo/rect = 0, 0, 800, 600 (director/STX.md), as stx members <file.stx> <folder> writes them";
            }
        }
        return {};
    }
    return {};
}

// The files of a character folder by member name (code page 932, "/" between folders), in
// byte order of the names; info.txt is the description, no member.
bool ListFolder(const std::string& folder, std::vector<std::pair<std::string, fs::path>>& files, std::string& error) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (ec) break;
        if (!it->is_regular_file(ec)) continue;
        const std::string relative = fs::relative(it->path(), folder, ec).generic_string();
        if (relative == kInfoFile) continue;
        bool ok = false;
        const std::string name = kesttool::HostToCp932(relative, ok);
        if (!ok) {
            error = "the name " + relative + " has no CP932 form";
            return false;
        }
        files.emplace_back(name, it->path());
    }
    if (ec) {
        error = "cannot list " + folder;
        return false;
    }
    std::sort(files.begin(), files.end());
    return true;
}

// The fault of the earliest line (one of no line only when none has a line): a writer mends
// info.txt from its top.
const KestDescFault& FirstByLine(const std::vector<KestDescFault>& faults, const std::map<std::string, int>& lines) {
    const KestDescFault* best = &faults.front();
    int bestLine = INT32_MAX;
    for (const KestDescFault& fault : faults) {
        const auto line = lines.find(fault.path);
        if (line != lines.end() && line->second < bestLine) {
            best = &fault;
            bestLine = line->second;
        }
    }
    return *best;
}

int Make(const kesttool::Args& a) {
    if (a.size() != 3 && !(a.size() == 4 && a[3] == "--raw")) return kesttool::UsageError("stx");
    const bool raw = a.size() == 4;
    std::string error;
    if (!kesttool::PrepareDataKeys(error)) return kesttool::Fail(error);
    std::error_code ec;
    if (!fs::is_directory(a[1], ec)) return kesttool::Fail(a[1] + " is not a folder");
    const std::string infoPath = (fs::path(a[1]) / kInfoFile).string();
    std::vector<uint8_t> bytes;
    if (!kesttool::ReadFile(infoPath, bytes)) return kesttool::Fail(kesttool::CannotRead(infoPath));
    const std::string text(bytes.begin(), bytes.end());
    if (const std::string shaped = InfoShapedLine(text); !shaped.empty()) return kesttool::Fail(infoPath + ": " + shaped);
    ref_ptr<IKCDBNode> info = KestCreateCDBNode();
    if (!info) return kesttool::Fail("the configuration tree class is not available");
    std::map<std::string, int> lines;
    if (kesttool::ParseDescription(text, info.get(), error, &lines) < 0) return kesttool::Fail(infoPath + ": " + error);
    std::vector<std::pair<std::string, fs::path>> files;
    if (!ListFolder(a[1], files, error)) return kesttool::Fail(error);
    std::vector<KestStxMember> members;
    for (const auto& [name, path] : files) {
        KestStxMember m;
        m.name = name;
        if (!kesttool::ReadFile(path.string(), m.bytes, kesttool::kAnyPicture)) return kesttool::Fail(kesttool::CannotRead(path.string()));
        members.push_back(std::move(m));
    }
    std::vector<KestDescFault> notes;
    if (!raw) {
        const std::vector<KestDescFault> faults = kesttool::CheckStxDescription(info.get(), members, &notes);
        if (!faults.empty()) return kesttool::Fail(infoPath + ": " + kesttool::DescriptionFaultText(FirstByLine(faults, lines), lines));
    }
    std::vector<uint8_t> out;
    if (!KestWriteStx(info.get(), members, raw, out, error)) return kesttool::Fail(kp::SjisToUtf8Lossy(error));
    if (!kesttool::WriteFile(a[2], out.data(), out.size())) return kesttool::Fail(kesttool::CannotWrite(a[2]));
    for (const KestDescFault& note : notes) kesttool::Warn(infoPath + ": " + kesttool::DescriptionFaultText(note, lines));
    const KestStxCounts counts = KestCountStx(info.get(), members);
    std::printf("%s: %d members, %d layers, %d faces\n", kp::EchoText(a[2]).c_str(), counts.members, counts.layers, counts.faces);
    return 0;
}

// The cipher and loader modules and a published picture manager, for the commands that read
// standing-picture files.
bool PrepareReading(ref_ptr<KestBgMng>& pictures, std::string& error) {
    if (!kesttool::PrepareDataKeys(error)) return false;
    IKInterfaceMng* mng = KestGetInterfaceMng();
    if (mng->GetFactory(CLSID_KestLoaderPng) == nullptr && mng->LoadModule("module/loader.dll") < 0) {
        error = "cannot load module/loader.dll";
        return false;
    }
    KestBuildBlendTables();
    pictures = ref_ptr<KestBgMng>(new KestBgMng());
    KestRegisterInstance(IID_KestBgMngInstance, pictures.get());
    return true;
}

ref_ptr<KestStxFile> OpenStx(const std::string& path, std::string& error) {
    ref_ptr<KestFileStream> stream(new KestFileStream());
    if (!kesttool::OpenInput(*stream, path)) {
        error = kesttool::CannotRead(path);
        return {};
    }
    ref_ptr<KestStxFile> file(new KestStxFile());
    if (FAILED(file->Open(stream.get()))) {
        error = path + " is not a standing-picture file (or made with other keys)";
        return {};
    }
    return file;
}

// The reading set-up and the file: 0, or the command's status (a refused file is one
// "kesttool:" line on standard error, as every refusal is). A file whose layer's picture does
// not decode is refused, naming the member.
int OpenForReading(const std::string& path, ref_ptr<KestBgMng>& pictures, ref_ptr<KestStxFile>& file) {
    std::string error;
    if (!PrepareReading(pictures, error)) return kesttool::Fail(error);
    file = OpenStx(path, error);
    if (!file) return kesttool::Fail(error);
    // Decoded here, quietly: the engine's load would only show a box that names no member.
    const std::vector<kesttool::StxDamagedLayer> damaged = kesttool::StxDamagedLayers(*file);
    if (!damaged.empty()) return kesttool::Fail(path + ": " + damaged.front().words);
    return 0;
}

std::string Names(IKCDBData* value) {
    if (value == nullptr || value->GetType() != KEST_CDB_STRINGARRAY) return "(not a list)";
    auto* array = static_cast<IKCDBDataStringArray*>(value);
    std::string out;
    for (int32_t i = 0; i < array->GetCount(); ++i) out += (i ? "," : "") + Utf8(array->GetAt(i));
    return out;
}

int Info(const kesttool::Args& a) {
    if (a.size() != 2) return kesttool::UsageError("stx");
    ref_ptr<KestBgMng> pictures;
    ref_ptr<KestStxFile> file;
    if (const int status = OpenForReading(a[1], pictures, file)) return status;
    IKCDBNode* info = file->GetInfo();
    std::printf("canvas %s\n", RectText(file->GetCanvas()).c_str());
    for (IKCDBData* face : KestCdbValues(info->FindNode("StxInfo/face"))) {
        if (face->GetType() != KEST_CDB_LONG) continue;
        std::printf("face %s base %d\n", Utf8(face->GetName()).c_str(), static_cast<IKCDBDataLong*>(face)->Get());
    }
    for (IKCDBNode* base : KestCdbChildren(info->FindNode("StxInfo/base"))) {
        for (IKCDBData* cloth : KestCdbValues(base->FindNode("cloth"))) {
            std::printf("base %s cloth %s layer %s\n", Utf8(base->GetName()).c_str(), Utf8(cloth->GetName()).c_str(),
                        Names(cloth).c_str());
        }
        for (IKCDBData* face : KestCdbValues(base->FindNode("face"))) {
            std::string option;
            if (face->GetType() == KEST_CDB_STRINGARRAY && static_cast<IKCDBDataStringArray*>(face)->GetCount() > 0) {
                option = Utf8(file->GetLayerOption(static_cast<IKCDBDataStringArray*>(face)->GetAt(0)));
            }
            std::printf("base %s face %s layers %s option %s\n", Utf8(base->GetName()).c_str(),
                        Utf8(face->GetName()).c_str(), Names(face).c_str(), option.empty() ? "-" : option.c_str());
        }
    }
    for (IKCDBNode* layer : KestCdbChildren(info->FindNode("LayerInfo"))) {
        IKCDBNode* first = layer->FindNode("0");
        if (first == nullptr) continue;
        IKCDBDataString* member = first->FindString("filename");
        RECT rect{0, 0, 0, 0};
        IKBg* picture = nullptr;
        const HRESULT hr = file->LoadBg(layer->GetName(), 0, &picture, &rect);
        ref_ptr<IKBg> held;
        if (picture != nullptr) held.attach(picture);
        std::string size = "none";
        if (FAILED(hr)) {
            size = "unreadable";
        } else if (held) {
            size = std::to_string(held->GetSize()->cx) + "x" + std::to_string(held->GetSize()->cy);
        }
        std::printf("layer %s member %s rect %s size %s\n", Utf8(layer->GetName()).c_str(),
                    member != nullptr ? Utf8(member->Get()).c_str() : "-", RectText(rect).c_str(), size.c_str());
    }
    return 0;
}

int Png(const kesttool::Args& a) {
    if (a.size() < 3) return kesttool::UsageError("stx");
    std::string cloth;
    int32_t face = -1;
    uint32_t tint = 0;
    int32_t at = 0;
    bool haveCloth = false;
    for (size_t i = 3; i < a.size(); i += 2) {
        if (i + 1 >= a.size()) return kesttool::UsageError("stx");
        const std::string& value = a[i + 1];
        if (a[i] == "--cloth") {
            bool ok = false;
            cloth = kesttool::HostToCp932(value, ok);
            if (!ok) return kesttool::Misuse("the cloth has no CP932 form");
            haveCloth = true;
        } else if (a[i] == "--face") {
            if (!kesttool::ParseI32(value, face)) return kesttool::Misuse("bad face: " + value);
            if (face < 0) return kesttool::Misuse("--face takes a face number from 0: " + value);
        } else if (a[i] == "--tint") {
            char* end = nullptr;
            const unsigned long v = std::strtoul(value.c_str(), &end, 16);
            if (value.size() != 8 || end == nullptr || *end != '\0') return kesttool::Misuse("--tint takes RRGGBBAA");
            tint = static_cast<uint32_t>(v);
        } else if (a[i] == "--at") {
            if (!kesttool::ParseI32(value, at) || at < 0) return kesttool::Misuse("bad time: " + value);
        } else {
            return kesttool::UsageError("stx");
        }
    }
    if (!haveCloth || face < 0) {
        return kesttool::Misuse(haveCloth ? "--face is needed" : face < 0 ? "--cloth and --face are needed" : "--cloth is needed");
    }
    ref_ptr<KestBgMng> pictures;
    ref_ptr<KestStxFile> file;
    if (const int status = OpenForReading(a[1], pictures, file)) return status;
    // Engine time for the eye schedule: the sprite's clock starts at 0 and is moved to --at.
    ref_ptr<KestCounter> clock(new KestCounter());
    KestRegisterInstance(IID_KestCounterInstance, clock.get());
    kp::SeedScriptRandom(1);
    ref_ptr<KestStxSprite> sprite(new KestStxSprite());
    sprite->SetStxFile(file.get());
    sprite->STX_SetStand(cloth.c_str(), face, 0, tint);
    const RECT canvas = file->GetCanvas();
    const int32_t w = canvas.right - canvas.left;
    const int32_t h = canvas.bottom - canvas.top;
    if (w <= 0 || h <= 0) return kesttool::Fail("the canvas is empty");
    sprite->SetPosition(0, 0, 0);
    clock->Reset(at);

    // One frame pass at that time onto a transparent canvas.
    const int32_t state = sprite->StateAt(static_cast<uint32_t>(at));
    ref_ptr<KestRootJob> root(new KestRootJob());
    const int32_t size[2] = {w, h};
    if (FAILED(root->Init(size))) return kesttool::Fail("the draw target class is not available");
    root->GetDrawTarget()->GetPicture()->SetAlphaChannel(true);  // composed with alpha
    root->GetDrawTarget()->SetClearColor(0x00000000u);
    root->SetDrawTarget(root->GetDrawTarget(), true);
    root->AddChild(sprite.get(), 0);
    root->FramePass();
    // A stand that does not compose writes nothing: an existing output stays as it was.
    const KestStxData& data = sprite->GetData();
    std::string error;
    const bool written = data.base && kesttool::WritePictureFile(root->GetDrawTarget()->GetPicture(), a[2], error);
    root->RemoveAllChildren();
    KestRegisterInstance(IID_KestCounterInstance, nullptr);
    // Why, in the words the script check and the game's log use: what the file lacks, and what it has.
    if (!data.base) return kesttool::Fail(a[1] + ": " + kp::SjisToUtf8Lossy(KestStxComposeFault(*file, cloth, face, true)));
    if (!written) return kesttool::Fail(error);
    // The layer of the base: element 0 of the cloth's list on the face's base.
    std::string baseLayer = "-";
    IKCDBDataLong* base = file->GetInfo()->FindLong(("StxInfo/face/" + std::to_string(face)).c_str());
    IKCDBData* list = base == nullptr ? nullptr
                                      : file->GetInfo()->GetData(("StxInfo/base/" + std::to_string(base->Get()) +
                                                                  "/cloth/" + cloth).c_str());
    if (list != nullptr && list->GetType() == KEST_CDB_STRINGARRAY) {
        baseLayer = Utf8(static_cast<IKCDBDataStringArray*>(list)->GetAt(0));
    }
    std::printf("canvas %s base %s faces %zu option %s shows %d\n", RectText(canvas).c_str(), baseLayer.c_str(), data.faces.size(), data.option.empty() ? "-" : Utf8(data.option).c_str(),
                data.faces.empty() ? 0 : static_cast<int32_t>(state % static_cast<int32_t>(data.faces.size())));
    return 0;
}

int RunStx(const kesttool::Args& a) {
    if (!a.empty() && a[0] == "make") return Make(a);
    if (!a.empty() && a[0] == "info") return Info(a);
    if (!a.empty() && a[0] == "members") return kesttool::StxMembers(a);
    if (!a.empty() && a[0] == "png") return Png(a);
    return kesttool::UsageError("stx");
}

int RunDefocus(const kesttool::Args& a) {
    if (a.size() != 2 && a.size() != 3 && a.size() != 4) return kesttool::UsageError("defocus");
    int32_t radius = 7;
    bool stage = false;
    if (a.size() == 3) {
        if (a[2] != "--stage") return kesttool::UsageError("defocus");
        stage = true;
    } else if (a.size() == 4) {
        if (a[2] != "--radius" || !kesttool::ParseI32(a[3], radius) || radius < 0 || radius > 64) {
            return kesttool::Misuse("--radius takes 0 to 64");
        }
    }
    std::string error;
    ref_ptr<IKBg> picture;
    KestBuildBlendTables();
    if (!kesttool::LoadPictureFile(a[0], picture, error)) return kesttool::Fail(error);
    ref_ptr<IKBg> out;
    if (stage) {
        out = KestMakeDefocusedBg(picture.get());
        const KestDefocusGeometry g = KestDefocusGeometryOf(picture->GetSize()->cx, picture->GetSize()->cy);
        std::printf("margins %d,%d half %dx%d\n", g.marginX, g.marginY, g.halfWidth, g.halfHeight);
    } else {
        out = KestCreateBg();
        BgFocusOutFilter(picture.get(), radius).Apply(out.get());
        std::printf("radius %d size %dx%d\n", radius, out->GetSize()->cx, out->GetSize()->cy);
    }
    if (!out || !kesttool::WritePictureFile(out.get(), a[1], error)) return kesttool::Fail(error);
    return 0;
}

}  // namespace

KESTTOOL_COMMAND("stx",
                 "stx make <folder> <out.stx> [--raw] | stx info <file.stx> | stx members <file.stx> <folder> | "
                 "stx png <file.stx> <out.png> --cloth <name> --face <n> [--tint RRGGBBAA] [--at <ms>]",
                 "Makes standing-picture files from a folder, says what one holds, gives its folder back, or draws a stand as the engine does.\n"
                 "make: Makes a standing-picture file from a folder of layer pictures and info.txt, the description director/STX.md "
                 "sets out; refuses a key the engine does not read, a character no face or cloth can show, what never shows and a "
                 "picture that does not decode whole; names a layer drawn beyond the canvas's edge.\n"
                 "info: Says what the engine reads of a standing-picture file.\n"
                 "members: Writes a standing-picture file's layer pictures and info.txt into a new folder, from which stx make makes it again.\n"
                 "png: Draws a stand as the engine's stand sprite draws it at a time of its eye schedule.",
                 "stx make stand stand.stx\n"
                 "stx info stand.stx\n"
                 "stx members stand.stx stand\n"
                 "stx png stand.stx stand.png --cloth uniform --face 1",
                 RunStx);
KESTTOOL_COMMAND("defocus", "defocus <in> <out.png> [--radius R | --stage]",
                 "Applies the defocus filter to a picture, or draws the stage's defocused background.",
                 "defocus in.png out.png --radius 7",
                 RunDefocus);
