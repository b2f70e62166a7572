// KestScenario's global save data: the global node (global variables, read marks, the
// configuration, the "app" group) kept in one sealed file between runs, the settings' string
// "global_savedata/filename" ("save/data0000.sav" in the game). The file is outside input: it
// is accepted only when it unseals, reads as a whole "CDBD" image (no key in it nested too
// deeply) and carries this application's "app/name"; anything else leaves the global node as it
// was, is kept beside the data as "<name>.damaged" (replacing an older one) and is reported
// once in the system log.
#include <string>

#include "core/report.h"
#include "data/cdb_depth.h"
#include "data/file_stream.h"
#include "data/seal_stream.h"
#include "platform/files.h"
#include "platform/path.h"
#include "platform/text.h"
#include "scenario/sc_cdb_find.h"
#include "scenario/sc_global_record.h"
#include "scenario/sc_save_log.h"
#include "scenario/sc_scenario.h"
#include "scenario/sc_settings.h"

std::string KestScFolderOf(const std::string& path) {
    size_t cut = std::string::npos;
    for (size_t i = 0; i < path.size(); i += kp::SjisCharLen(path, i)) {
        if (path[i] == '/' || path[i] == '\\') cut = i;
    }
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

HRESULT KestScenario::SaveGlobalData() {
    const std::string path = KestScStringAt(settings_.get(), "global_savedata/filename");
    if (path.empty() || global_.get() == nullptr) return S_OK;
    const std::string folder = KestScFolderOf(path);
    if (!folder.empty() && !kp::IsDirectory(folder)) kp::MakeDirectory(folder);
    ref_ptr<KestSealStream> image(new KestSealStream());
    global_->Save(image.get());
    KestScGlobalSaveRecord& record = KestScGlobalSaves();
    if (image->SaveFile(path.c_str()) == 0) {
        // The first failure is said with its cause where a player at a console and a developer
        // reading the log both see it (the log itself may be what cannot be written); later ones
        // are only counted.
        // A preview's write into its throw-away copy of the saves loses nothing of the folder:
        // the log says where it failed (the game would fail there too), and nothing else does.
        if (kp::LiesInSavesCopy(path)) {
            KestSystemLog().Print("global save data: cannot write " + path + " in the preview's copy of the saves: " +
                                  image->SaveFailure());
            return E_FAIL;
        }
        if (record.failures++ == 0) {
            record.file = path;
            record.cause = image->SaveFailure();
            const std::string line = "global save data: cannot write " + path + ": " + record.cause +
                                     "; the read marks, settings and seen pictures of this run are not kept";
            KestTellUser(line);
        }
        record.lastFailed = true;
        KestScNoteLostWrite("global save data: cannot write " + path + ": " + image->SaveFailure());
        return E_FAIL;
    }
    if (record.lastFailed) KestSystemLog().Print("global save data: " + path + " written again");
    record.lastFailed = false;
    return S_OK;
}

KestScGlobalSaveRecord& KestScGlobalSaves() {
    static KestScGlobalSaveRecord record;
    return record;
}

std::string KestScReadGlobalImage(IKStream* file, IKCDBNode* settings, ref_ptr<IKCDBNode>& tree) {
    ref_ptr<KestSealStream> image(new KestSealStream());
    if (file == nullptr) return "it does not unseal (cut or damaged)";
    if (!image->ReadFrom(file)) {
        // The size the refusal names is the one the header declares, not the file's.
        return image->ReadRefusal().empty() ? "it does not unseal (cut or damaged)"
                                            : "the contents its header declares are " + image->ReadRefusal();
    }
    image->Seek(0);
    tree = KestCreateCDBNode();
    if (tree.get() == nullptr) return "its contents are not a whole data image";
    if (tree->Load(image.get()) == 0) {
        const std::string refusal = KestCDBRefusal();
        return refusal.empty() ? "its contents are not a whole data image" : refusal;
    }
    if (KestScStringAt(tree.get(), "app/name") != KestScStringAt(settings, "app/name")) {
        return "it belongs to another application";
    }
    return {};
}

namespace {

// Why a global data file was refused; empty when it loaded.
std::string ReadGlobalImage(const std::string& path, IKCDBNode* settings, ref_ptr<IKCDBNode>& tree) {
    ref_ptr<KestFileStream> file(new KestFileStream());
    if (!file->Open(path.c_str(), "rb")) return "it does not unseal (cut or damaged)";
    return KestScReadGlobalImage(file.get(), settings, tree);
}

}  // namespace

HRESULT KestScenario::LoadGlobalData() {
    const std::string path = KestScStringAt(settings_.get(), "global_savedata/filename");
    if (path.empty() || global_.get() == nullptr) return E_FAIL;
    // Nothing there is a first start: no word. Anything else that does not load is said once,
    // with its name and cause, because the player's settings and progress are set back.
    if (kp::IsDirectory(path)) {
        KestSystemLog().Print("global save data: " + path + " is a folder; the global data cannot be read or saved");
        return E_FAIL;
    }
    if (kp::IsSpecialFile(path)) {
        KestSystemLog().Print("global save data: " + path + " is not a regular file; treated as missing");
        return E_FAIL;
    }
    if (!kp::PathExists(path)) return E_FAIL;
    ref_ptr<IKCDBNode> tree;
    const std::string why = ReadGlobalImage(path, settings_.get(), tree);
    if (why.empty()) {
        global_->CopyFrom(tree.get());
        KestScNameUnusableSettings(global_.get());
        return S_OK;
    }
    // The refused file is kept beside the data, under a name no save has, so that the next
    // save of the set-back data does not destroy what may still be recovered.
    const std::string kept = path + ".damaged";
    const bool moved = kp::RenameFile(path, kept);
    KestSystemLog().Print("global save data: " + path + " could not be read (" + why +
                          "); the global data was set back to its defaults" +
                          (moved ? "; the file is kept " + kp::WhereMadeFileLies(kept) : "; the file could not be kept aside"));
    return E_FAIL;
}
