// KestScenario's global save data: the global node (global variables, read marks, the
// configuration, the "app" group) kept in one sealed file between runs, the settings' string
// "global_savedata/filename" ("save/data0000.sav" in the game). The file is outside input: it
// is accepted only when it unseals, reads as a whole "CDBD" image and carries this
// application's "app/name"; anything else leaves the global node as it was.
#include <string>

#include "core/report.h"
#include "data/seal_stream.h"
#include "platform/files.h"
#include "platform/text.h"
#include "scenario/sc_cdb_find.h"
#include "scenario/sc_scenario.h"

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
    if (image->SaveFile(path.c_str()) == 0) {
        KestSystemLog().Print("global save data: cannot write " + path);
        return E_FAIL;
    }
    return S_OK;
}

HRESULT KestScenario::LoadGlobalData() {
    const std::string path = KestScStringAt(settings_.get(), "global_savedata/filename");
    if (path.empty() || global_.get() == nullptr) return E_FAIL;
    ref_ptr<KestSealStream> image(new KestSealStream());
    if (!image->Open(path.c_str(), true)) return E_FAIL;
    image->Seek(0);
    ref_ptr<IKCDBNode> tree = KestCreateCDBNode();
    if (tree.get() == nullptr || tree->Load(image.get()) == 0) return E_FAIL;
    if (KestScStringAt(tree.get(), "app/name") != KestScStringAt(settings_.get(), "app/name")) return E_FAIL;
    global_->CopyFrom(tree.get());
    return S_OK;
}
