// KestScenario's saves: writing the save point into a save file, reading a save's header,
// info and thumbnail for the save screen, and restoring a play from a save. The file format
// and its checks are in sc_save_file.h.
//
// A save is built in memory first and reaches the disk through an atomic replace, so a failed
// write never leaves a half-written file or destroys the old one. A restore checks the whole
// save and that the scripts still hold the label and line of every call-stack frame before it
// touches the play: a damaged save, or one whose play cannot resume, leaves the play as it
// was. The page to show is restored as it was saved whatever position it names (its line only
// seeds the last-load line), so a save made before its page's rows moved still loads; a
// position that is gone is written to the system log.
#include <cstdio>
#include <string>
#include <vector>

#include "core/report.h"
#include "data/cdb_depth.h"
#include "data/file_stream.h"
#include "data/mem_stream.h"
#include "data/secure.h"
#include "platform/files.h"
#include "scenario/sc_cdb_find.h"
#include "scenario/sc_cell_loss.h"
#include "scenario/sc_save_file.h"
#include "scenario/sc_scenario.h"

namespace {

int32_t SettingLong(IKCDBNode* settings, const char* path) {
    IKCDBDataLong* value = KestScFindLong(settings, path);
    return value != nullptr ? value->Get() : 0;
}

// The block readers' lines cannot name the file: a save refused for the shape of a key in it
// (the save screen then shows its slot as empty) is named here.
void NameShapeRefusal(HRESULT read, const char* path) {
    const std::string refusal = KestCDBRefusal();
    if (FAILED(read) && !refusal.empty()) KestSystemLog().Print(std::string("save file refused: ") + path + ": " + refusal);
}

std::string NodePath(const char* group, int32_t index) {
    char path[48];
    std::snprintf(path, sizeof path, "%s/%d", group, static_cast<int>(index));
    return path;
}

}  // namespace

std::vector<uint8_t> KestScenario::BuildSaveBytes(const char* title, HRESULT& result) {
    ref_ptr<KestMemStream> memory(new KestMemStream());
    std::vector<uint8_t> bytes;
    result = SaveToStream(memory.get(), title);
    if (FAILED(result)) return bytes;
    bytes.resize(memory->GetSize());
    memory->Seek(0);
    if (!bytes.empty() && memory->Read(bytes.data(), static_cast<uint32_t>(bytes.size())) != bytes.size()) {
        result = E_FAIL;
        bytes.clear();
    }
    return bytes;
}

ref_ptr<IKBg> KestScenario::SaveThumbnail() {
    IKBg* source = savePoint_.thumbnail.get();
    int32_t w = 0, h = 0;
    if (source != nullptr) source->QuerySize(&w, &h);
    if (w < 1 || h < 1) return ref_ptr<IKBg>();
    int64_t cx = SettingLong(settings_.get(), "savedata/thumbnail_size_cx");
    if (cx == 0) cx = w;
    int64_t cy = SettingLong(settings_.get(), "savedata/thumbnail_size_cy");
    if (cy == 0) cy = int64_t{h} * cx / w;
    if (cx < 1 || cy < 1 || cx > KEST_SAVE_MAX_THUMB_SIDE || cy > KEST_SAVE_MAX_THUMB_SIDE) return ref_ptr<IKBg>();
    if (cx == w && cy == h) return savePoint_.thumbnail;
    return KestShrinkBg(source, SIZE{static_cast<int32_t>(cx), static_cast<int32_t>(cy)});
}

HRESULT KestScenario::SaveToStream(IKStream* stream, const char* title) {
    if (stream == nullptr || savePoint_.page.get() == nullptr) return E_FAIL;
    ref_ptr<IKCDBNode> body = KestCreateCDBNode();
    if (body.get() == nullptr) return E_FAIL;
    body->CreateNode("page")->CopyFrom(savePoint_.page.get());
    if (KestMemStream* local = savePoint_.localImage.get()) {
        local->Seek(0);
        if (body->CreateNode("local")->Load(local) == 0) return E_FAIL;
    } else {
        body->CreateNode("local");
    }
    const int32_t kept = static_cast<int32_t>(savePoint_.history.size());
    for (int32_t k = 0; k < kept; ++k) {
        body->CreateNode(NodePath("history", kept - 1 - k).c_str())->CopyFrom(savePoint_.history[static_cast<size_t>(k)].get());
    }
    IKCDBNode* sequence = body->CreateNode("sequence");
    if (savePoint_.sequence.get() != nullptr) sequence->CopyFrom(savePoint_.sequence.get());

    ref_ptr<IKCDBNode> info = KestCreateCDBNode();
    if (info.get() == nullptr) return E_FAIL;
    if (IKScDirector* director = director_.get()) director->FillSaveInfo(info.get());
    ref_ptr<IKBg> thumbnail = SaveThumbnail();
    ref_ptr<IKSecureMng> ciphers = KestCreateSaveCiphers();

    KestSaveContent content;
    content.appName = KestScStringAt(settings_.get(), "app/name");
    content.title = title != nullptr ? title : "SaveData";
    content.body = body.get();
    content.info = info.get();
    content.thumbnail = thumbnail.get();
    return KestWriteSave(stream, content, ciphers.get());
}

HRESULT KestScenario::SaveToFile(const char* path, const char* title) {
    saveFailure_.clear();
    if (path == nullptr) {
        saveFailure_ = "no file is named";
        return E_FAIL;
    }
    HRESULT result = S_OK;
    const std::vector<uint8_t> bytes = BuildSaveBytes(title, result);
    if (FAILED(result)) {
        saveFailure_ = kKestSaveNotMade;
        return E_FAIL;
    }
    const std::string folder = KestScFolderOf(path);
    if (!folder.empty() && !kp::PathExists(folder)) kp::MakeDirectory(folder);
    if (kp::ReplaceFileAtomic(path, bytes.data(), bytes.size())) return S_OK;
    // Taken at once: the replace's record names the cause of the last write only.
    saveFailure_ = kp::LastReplaceFailure();
    if (saveFailure_.empty()) saveFailure_ = "the file could not be written";
    return E_FAIL;
}

HRESULT KestScenario::CheckSaveHeader(IKStream* stream, uint8_t* header, std::string* why) {
    const std::string app = KestScStringAt(settings_.get(), "app/name");
    return KestCheckSaveHeader(stream, header, app.c_str(), why);
}

HRESULT KestScenario::ReadSaveInfo(IKStream* stream, uint8_t* header, IKBg** picture, IKCDBNode** info) {
    uint8_t own[KEST_SC_SAVE_HEADER_SIZE];
    uint8_t* buffer = header != nullptr ? header : own;
    ref_ptr<IKCDBNode> tree;
    ref_ptr<IKBg> thumb;
    if (FAILED(CheckSaveHeader(stream, buffer)) || FAILED(KestReadSaveInfoBlock(stream, buffer, false, tree)) ||
        FAILED(KestReadSaveThumbBlock(stream, buffer, false, thumb)))
        return E_FAIL;
    if (picture != nullptr) *picture = thumb.get() != nullptr ? (thumb->AddRef(), thumb.get()) : nullptr;
    if (info != nullptr) *info = tree.get() != nullptr ? (tree->AddRef(), tree.get()) : nullptr;
    return S_OK;
}

HRESULT KestScenario::ReadSaveInfoFromFile(const char* path, uint8_t* header, IKBg** picture, IKCDBNode** info) {
    ref_ptr<KestFileStream> file(new KestFileStream());
    if (path == nullptr || !file->Open(path, "rb")) return E_FAIL;
    KestCDBClearRefusal();
    const HRESULT read = ReadSaveInfo(file.get(), header, picture, info);
    NameShapeRefusal(read, path);
    return read;
}

HRESULT KestScenario::ReadSaveBody(IKStream* stream, uint8_t* header, IKCDBNode** body) {
    uint8_t own[KEST_SC_SAVE_HEADER_SIZE];
    uint8_t* buffer = header != nullptr ? header : own;
    ref_ptr<IKCDBNode> tree;
    if (FAILED(ReadBody(stream, buffer, tree))) return E_FAIL;
    if (body != nullptr) {
        tree->AddRef();
        *body = tree.get();
    }
    return S_OK;
}

HRESULT KestScenario::ReadSaveBodyFromFile(const char* path, uint8_t* header, IKCDBNode** body) {
    ref_ptr<KestFileStream> file(new KestFileStream());
    if (path == nullptr || !file->Open(path, "rb")) return E_FAIL;
    KestCDBClearRefusal();
    const HRESULT read = ReadSaveBody(file.get(), header, body);
    NameShapeRefusal(read, path);
    return read;
}

HRESULT KestScenario::ReadBody(IKStream* stream, uint8_t* header, ref_ptr<IKCDBNode>& body, std::string* why,
                               ref_ptr<IKCDBNode>* info) {
    ref_ptr<IKCDBNode> unused;
    ref_ptr<IKBg> none;
    if (FAILED(CheckSaveHeader(stream, header, why)) ||
        FAILED(KestReadSaveInfoBlock(stream, header, info == nullptr, info != nullptr ? *info : unused, why)) ||
        FAILED(KestReadSaveThumbBlock(stream, header, true, none, why)))
        return E_FAIL;
    ref_ptr<IKSecureMng> ciphers = KestCreateSaveCiphers();
    return KestReadSaveBodyBlock(stream, header, ciphers.get(), body, why);
}

std::string KestScenario::PositionFault(const std::string& what, const std::string& key, IKCDBDataLong* line) const {
    const KestScLabel* label = FindLabel(key);
    // A file's implicit label stands for the file itself.
    int index = -1;
    char end = 0;
    if (label == nullptr && std::sscanf(key.c_str(), "__label_%d_%c", &index, &end) == 2 && end == '_' &&
        key == KestFormatMessage("__label_%d__", index)) {
        return what + KestFormatMessage(" names the script file of index %d, which is not loaded", index);
    }
    if (label == nullptr) return what + " names the label " + KestScQuoted(key) + ", which the loaded scripts do not hold";
    if (FindFile(label->fileIndex) == nullptr) {
        return what + ": the script file of the label " + KestScQuoted(key) + " is not loaded";
    }
    if (line == nullptr) return what + " has no line number";
    if (FindLabelLineRow(*label, line->Get()) < 0) {
        return what + ": the label " + KestScQuoted(key) + KestFormatMessage(" has no line %d", static_cast<int>(line->Get()));
    }
    return std::string();
}

std::string KestScenario::SaveFitFault(IKCDBNode* body) const {
    IKCDBNode* page = body->FindNode("page");
    if (page == nullptr) return "the save holds no page";
    if (body->FindNode("local") == nullptr) return "the save holds no local state";
    for (int32_t k = 0;; ++k) {
        IKCDBNode* frame = body->FindNode(NodePath("sequence", k).c_str());
        if (frame == nullptr) break;
        std::string fault = PositionFault(KestFormatMessage("call-stack frame %d", static_cast<int>(k)),
                                          KestScStringAt(frame, "label"), KestScFindLong(frame, "lineno"));
        if (!fault.empty()) return fault;
    }
    return std::string();
}

std::string KestScenario::ShownPageFault(IKCDBNode* page) const {
    // A page made outside a script (a fresh one) names no position.
    const std::string shown = page != nullptr ? KestScStringAt(page, "exec_ptr/label") : std::string();
    if (shown.empty()) return std::string();
    return PositionFault("the page to show", shown, KestScFindLong(page, "exec_ptr/lineno"));
}

HRESULT KestScenario::CheckSaveLoads(IKStream* stream, std::string* cause) {
    if (stream == nullptr) {
        if (cause != nullptr) *cause = "no file";
        return E_FAIL;
    }
    const uint32_t at = stream->Tell();
    uint8_t header[KEST_SC_SAVE_HEADER_SIZE];
    ref_ptr<IKCDBNode> body;
    std::string why;
    if (SUCCEEDED(ReadBody(stream, header, body, &why))) {
        why = SaveFitFault(body.get());
    } else if (why.empty()) {
        why = "the save does not read";
    }
    stream->Seek(at);
    if (why.empty()) return S_OK;
    if (cause != nullptr) *cause = why;
    return E_FAIL;
}

HRESULT KestScenario::LoadFromStream(IKStream* stream) {
    uint8_t header[KEST_SC_SAVE_HEADER_SIZE];
    ref_ptr<IKCDBNode> body;
    ref_ptr<IKCDBNode> info;
    if (FAILED(ReadBody(stream, header, body, nullptr, &info))) return E_FAIL;
    // A save made before the scripts changed (or damaged in a way that still parses) whose
    // call stack names labels or lines that are gone cannot resume: refused before the play is
    // reset, so that the game goes on as it was.
    if (!SaveFitFault(body.get()).empty()) return E_FAIL;
    const std::string moved = ShownPageFault(body->FindNode("page"));
    if (!moved.empty()) KestSystemLog().Print("save loaded: " + moved + "; the page is restored as it was saved");

    Restart(nullptr);
    ResetPageNodes();
    pages_.current->CopyFrom(body->FindNode("page"));
    local_->CopyFrom(body->FindNode("local"));
    IKCDBDataLong* line = KestScFindLong(pages_.current.get(), "exec_ptr/lineno");
    local_->GetLong("autosave/lastload_lineno")->Set(line != nullptr ? line->Get() : 0);

    callStack_.clear();
    currentFrame_ = nullptr;
    for (int32_t k = 0;; ++k) {
        IKCDBNode* frame = body->FindNode(NodePath("sequence", k).c_str());
        if (frame == nullptr) break;
        callStack_.emplace_back();
        SyncCurrentFrame();
        if (FAILED(EnterLabel(KestScStringAt(frame, "label").c_str(), KestScFindLong(frame, "lineno")->Get())))
            return E_FAIL;
    }
    ClearHistory();
    for (int32_t j = 0;; ++j) {
        IKCDBNode* page = body->FindNode(NodePath("history", j).c_str());
        if (page == nullptr) break;
        AddHistoryPage(page, true);
    }
    loadedSaveInfo_ = info;
    return S_OK;
}

HRESULT KestScenario::TakeLoadedSaveInfo(IKCDBNode** info) {
    if (info == nullptr) return E_POINTER;
    *info = loadedSaveInfo_.get();
    if (*info != nullptr) (*info)->AddRef();
    loadedSaveInfo_.release();
    return *info != nullptr ? S_OK : S_FALSE;
}
