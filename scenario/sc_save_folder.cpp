// KestScenario's save folder: time-stamped saves per title ("history" for quick saves,
// "autosave" for the director's automatic saves), each title kept to its limit by moving its
// oldest saves to the trash, and the listing that the load screen walks one save at a time.
//
// Only files that the folder's own listing found and whose header passed are ever moved, and
// their paths are the folder plus the listed name: nothing in a save's contents names a path.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "data/file_stream.h"
#include "platform/filetime.h"
#include "platform/timer.h"
#include "platform/trash.h"
#include "scenario/sc_save_file.h"
#include "scenario/sc_scenario.h"
#include "scenario/sc_settings.h"

int64_t KestScenario::SaveLimit(const char* title) {
    IKCDBNode* global = global_.get();
    if (global == nullptr) return 0;
    const std::string path = std::string("config/system/max_save/") + (title != nullptr ? title : "");
    global->GetString(path.c_str());  // a missing count is made empty (none is kept)
    return KestScSaveCount(global, path.c_str());
}

HRESULT KestScenario::SaveToFolder(const char* title) {
    saveFailure_.clear();
    if (saveFolder_.empty()) return S_FALSE;
    const int64_t limit = SaveLimit(title);
    if (limit != KEST_SC_NO_SAVE_LIMIT && limit < 1) return S_FALSE;

    // Built before any name is taken: a save that cannot be built creates nothing.
    HRESULT built = S_OK;
    const std::vector<uint8_t> bytes = BuildSaveBytes(title, built);
    if (FAILED(built)) {
        saveFailure_ = kKestSaveNotMade;
        return E_FAIL;
    }

    const kp::LocalTime now = kp::GetLocalTime();
    bool written = false;
    for (int32_t digit = 0; digit <= 9 && !written; ++digit) {
        char name[64];
        std::snprintf(name, sizeof name, "ss%04d%02d%02d%02d%02d%02d%01d.sav", static_cast<int>(now.year),
                      static_cast<int>(now.month), static_cast<int>(now.day), static_cast<int>(now.hour),
                      static_cast<int>(now.minute), static_cast<int>(now.second), static_cast<int>(digit));
        const std::string path = saveFolder_ + name;
        // Never replaces a save: an existing name takes the next digit, and so does a name
        // that cannot be written (the save is kept under the next one that can).
        if (kp::PathExists(path)) continue;
        kp::Sleep(1);
        written = kp::ReplaceFileAtomic(path, bytes.data(), bytes.size());
        // The cause of the last name tried, taken before anything else writes.
        if (!written) saveFailure_ = kp::LastReplaceFailure();
    }
    if (!written) {
        if (saveFailure_.empty()) saveFailure_ = "the ten names it can take in this second are taken";
        return E_FAIL;
    }
    if (limit == KEST_SC_NO_SAVE_LIMIT) return S_OK;

    std::vector<std::string> paths = ListSaves(title != nullptr ? title : "");
    // The names carry the time stamp: byte order is age order.
    std::sort(paths.begin(), paths.end());
    if (paths.size() > static_cast<uint64_t>(limit)) {
        paths.resize(paths.size() - static_cast<size_t>(limit));
        kp::MoveFilesToTrash(paths);
    }
    return S_OK;
}

std::vector<std::string> KestScenario::ListSaves(const std::string& title) {
    SetSaveFilter(title.c_str());
    EndFindSave();
    std::vector<std::string> paths;
    KestScSaveListing record;
    while (FindNextSave(&record)) paths.emplace_back(record.path);
    EndFindSave();
    return paths;
}

HRESULT KestScenario::SetSaveFilter(const char* title) {
    if (!saveFolder_.empty()) saveFilter_ = title != nullptr ? title : "";
    return S_OK;
}

bool KestScenario::FindNextSave(KestScSaveListing* record) {
    if (record == nullptr) return false;
    for (;;) {
        if (saveSearch_ == nullptr) {
            saveSearch_ = kp::FindFirstFile(saveFolder_ + "*.sav", saveFound_);
            if (saveSearch_ == nullptr) return false;
        } else if (!kp::FindNextFile(saveSearch_, saveFound_)) {
            return false;
        }
        if (saveFound_.directory) continue;
        const std::string path = saveFolder_ + saveFound_.name;
        if (path.size() >= sizeof record->path) continue;
        ref_ptr<KestFileStream> file(new KestFileStream());
        if (!file->Open(path.c_str(), "rb")) continue;
        uint8_t header[KEST_SC_SAVE_HEADER_SIZE];
        if (FAILED(CheckSaveHeader(file.get(), header))) continue;
        if (!saveFilter_.empty() && KestParseSaveHeader(header).title != saveFilter_) continue;
        std::memcpy(record->path, path.c_str(), path.size() + 1);
        record->writeTimeLow = saveFound_.writeTime.low;
        record->writeTimeHigh = saveFound_.writeTime.high;
        return true;
    }
}

HRESULT KestScenario::EndFindSave() {
    if (saveSearch_ != nullptr) {
        kp::FindClose(saveSearch_);
        saveSearch_ = nullptr;
    }
    return S_OK;
}
