// libFuzzer target: a whole script file read and run. The bytes are appended as a script file
// and played from the file's first row with the recording director (pages, menus and unknown
// command words are answered at once), so that loops of command rows, calls that call
// themselves and every word of the interpreter meet arbitrary rows.
//
// Every input must end, and quickly: the run is held to a few pages, a loop of command rows
// without a page is stopped by the player's loop bound, and the call stack by its depth limit.
// A run that ends leaves an empty call stack and a player back at run depth 0.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/app.h"
#include "core/guids.h"
#include "core/interface_mng.h"
#include "data/mem_stream.h"
#include "platform/headless.h"
#include "platform/path.h"
#include "scenario/sc_scenario.h"
#include "tools/common/recording_director.h"

namespace {

// Pages before the director ends the run; rows without a page before the player does. The
// row bound lies above what the deepest call chain needs (two rows a call), so that the depth
// limit is reached and not only the loop bound.
constexpr int32_t kPages = 3;
constexpr int32_t kRowsPerFrame = 1000;
constexpr int32_t kRowsWithoutPage = 3 * static_cast<int32_t>(KestScenario::kCallDepthLimit);

void RunScript(const uint8_t* data, size_t size) {
    ref_ptr<IKScPlayer> made;
    if (FAILED(KestCreateInstance(CLSID_KestScenario, made)) || made.get() == nullptr) std::abort();
    auto* player = static_cast<KestScenario*>(made.get());
    ref_ptr<IKCDBNode> settings = KestCreateCDBNode();
    if (FAILED(player->Initialize(settings.get(), false))) std::abort();
    player->SetLogStream(nullptr, false);
    ref_ptr<KestMemStream> stream(new KestMemStream(const_cast<uint8_t*>(data), static_cast<uint32_t>(size)));
    if (SUCCEEDED(player->AppendFile(stream.get(), "fuzz")) &&
        SUCCEEDED(player->Restart(KestFormatMessage("__label_%d__", player->GetNextFileIndex() - 1).c_str()))) {
        player->SetSpinLimits(kRowsPerFrame, kRowsWithoutPage, true);
        ref_ptr<KestRecordingDirector> director(new KestRecordingDirector());
        director->SetKeepLines(false);
        director->SetPageLimit(kPages);
        player->Run(director.get());
        if (!player->IsCallStackEmpty() || player->GetRunDepth() != 0 || player->GetDirector() != nullptr) std::abort();
    }
    player->Terminate();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("KEST_PLATFORM", "headless", 0);
    static KestInterfaceMng mng;
    // The player's logs go to a folder of their own, not beside the program.
    static const std::string folder = [] {
        std::string path = (std::filesystem::temp_directory_path() / "kest-fuzz-script-run-XXXXXX").string();
        return mkdtemp(path.data()) != nullptr ? path : std::string();
    }();
    if (folder.empty()) std::abort();
    kp::SetGameDir(folder);
    KestRegisterScenarioFactory();
    // Frames of the run call the current application's Step, which does nothing here.
    static ref_ptr<KestAppBase> app(new KestAppBase());
    KestRegisterCurrentApp(app.get());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    RunScript(data, size);
    kp::headless::ClearMessageBoxes();  // the loader's and the interpreter's reports
    return 0;
}
