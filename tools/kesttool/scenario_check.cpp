// kesttool scenario check <game folder>
// kesttool scenario pack <game folder> <archive name>
//
// check sets up as `scenario play --game` does (the game's application and init step, with
// its archives and add-ons) and runs the script checker with the game's director, answering
// its closing key wait itself; pack sets the player up as `scenario play` does (headless
// application started as the game's, the project loaded through StartScenarioPlayer).
//
// check: "debug.txt" is written into the game folder as the game writes it (one attempt to
// open it); its text is printed in UTF-8 with "\r\n" as "\n", the on-screen summary goes to
// standard error, then one "kesttool: <file>(<row>): <cause>" line for every table or script
// that did not load whole (a listed script missing, a project listing none, a file cut by a
// zero byte among them). Status 1 when the script or the existence section has findings
// (unused entries alone give 0), when a file did not load whole, or when the project does not
// load or "debug.txt" cannot be opened.
//
// pack: builds the data archive at the archive name (a name inside the game folder) and
// prints one "<member> <bytes>" line per member ("tabledata" first, then the project's
// scripts), then "<archive>: <n> members".
#include "tools/kesttool/scenario_check.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/guids.h"
#include "core/input.h"
#include "core/interface_mng.h"
#include "core/singleton.h"
#include "data/archive.h"
#include "data/cdb.h"
#include "data/file_stream.h"
#include "director/kest_sc_director.h"
#include "game/avg_director.h"
#include "game/screen_fade.h"
#include "platform/dialog.h"
#include "platform/headless.h"
#include "platform/keyboard.h"
#include "platform/text.h"
#include "scenario/sc_scenario.h"
#include "tools/common/game_setup.h"
#include "tools/kesttool/cipher_setup.h"
#include "tools/kesttool/scenario_trace.h"

namespace kesttool {

namespace {

void PrintUtf8(std::FILE* out, const std::string& cp932) {
    std::string text = kp::SjisToUtf8Lossy(cp932);
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) text.erase(at, 1);
    std::fwrite(text.data(), 1, text.size(), out);
    std::fflush(out);
}

class DevToolApp : public KestApp {
public:
    explicit DevToolApp(std::string archive) : archive_(std::move(archive)) {}

    void Main() override {
        KestRegisterScenarioFactory();
        ref_ptr<IKScPlayer> created;
        if (FAILED(KestCreateInstance(CLSID_KestScenario, created)) || created.get() == nullptr) {
            status_ = Fail("the scenario player cannot be created");
            return;
        }
        player_ = ref_ptr<KestScenario>(static_cast<KestScenario*>(created.get()));
        status_ = StartScenarioPlayer(player_.get(), std::string(), false);
        if (status_ == 0) status_ = Pack();
        player_->Terminate();
    }

    int Status() const { return status_; }

private:
    int Pack() {
        if (FAILED(player_->BuildDataArchive(archive_.c_str()))) return Fail("the archive was not built: " + kp::SjisToUtf8Lossy(archive_));
        ref_ptr<KestFileStream> file(new KestFileStream());
        ref_ptr<KestArchive2> archive(new KestArchive2());
        if (!file->Open(archive_.c_str(), "rb") || FAILED(archive->Open(file.get()))) {
            return Fail("the archive cannot be read back");
        }
        std::vector<std::string> names{"tabledata"};
        IKCDBData* list = player_->GetTableNode()->GetData("project/files");
        if (list != nullptr && list->GetType() == KEST_CDB_STRINGARRAY) {
            auto* entries = static_cast<IKCDBDataStringArray*>(list);
            for (int32_t i = 0; i < entries->GetCount(); ++i) names.emplace_back(entries->GetAt(i));
        }
        for (const std::string& name : names) {
            IKStream* raw = nullptr;
            if (FAILED(archive->OpenFile(name.c_str(), &raw)) || raw == nullptr) {
                return Fail("the archive lacks the member " + kp::SjisToUtf8Lossy(name));
            }
            ref_ptr<IKStream> member;
            member.attach(raw);
            std::printf("%s %u\n", kp::SjisToUtf8Lossy(name).c_str(), member->GetSize());
        }
        std::printf("%s: %zu members\n", kp::SjisToUtf8Lossy(archive_).c_str(), names.size());
        return 0;
    }

    std::string archive_;
    ref_ptr<KestScenario> player_;
    int status_ = 0;
};

// True once the check's summary is complete: its closing key wait follows.
bool SummaryComplete(KestScenario* player) {
    const std::string& summary = player->GetCheckSummary();
    const std::string end = kp::Lit("終了\n");
    return summary.size() >= end.size() && summary.compare(summary.size() - end.size(), end.size(), end) == 0;
}

// The game's own application for the check, which answers the closing key wait as a user
// would: the wait first runs frames until no key is active, then until a key is pressed. Once
// the summary is complete, Return goes down while no key is active and up again as soon as
// the input has seen it, until the check returns. A key held down for good would keep the
// first half of the wait active for ever, and whether the key is read at once depends on how
// long the window has been active, which grows with the script's length.
class CheckGameApp : public AppClass {
public:
    // No logo: the set-up ends at once.
    void ShowLogo() override { AvgFreezeScreen(); }
    HRESULT Step() override {
        auto* player = dynamic_cast<KestScenario*>(AvgGetScPlayer());
        if (player != nullptr && SummaryComplete(player)) {
            IKInput* input = KestIfSingleton<IKInput>::Get(IID_KestInputInstance);
            const bool active = input != nullptr && input->AnyActivity();
            if (keyDown == active) {
                if (!keyDown) kp::headless::SetForeground(true);
                keyDown = !keyDown;
                kp::headless::InjectKey(kp::VK_RETURN, keyDown);
            }
        }
        return AppClass::Step();
    }
    bool keyDown = false;
};

// One failure line per file the player could not read whole; true when there was one.
bool PrintLoadFaults(const KestScenario* player) {
    if (player == nullptr) return false;
    const std::vector<std::string> faults = player->GetLoadFaults();
    for (const std::string& fault : faults) Fail(kp::SjisToUtf8Lossy(fault));
    return !faults.empty();
}

// The check as the game runs it (its set-up, its archives and add-ons, its director), so that
// "debug.txt" comes out as the game writes it.
int RunGameCheck(const std::string& folder) {
    KestGameSetup game(folder, [] { return new CheckGameApp(); });
    std::string error;
    if (!game.Start(error)) return Fail(error);
    auto* player = dynamic_cast<KestScenario*>(AvgGetScPlayer());
    if (game.InitResult() < 0 || player == nullptr) {
        PrintLoadFaults(player);
        return Fail("the project does not load in " + folder);
    }
    auto* app = static_cast<CheckGameApp*>(game.App());
    player->SetReportOpenAttempts(1);
    HRESULT result = E_FAIL;
    try {
        ref_ptr<AvgDirector> director(new AvgDirector(true));
        director->Start();
        result = player->CheckScripts(director.get());
        director->Stop();
    } catch (KestAppQuitException&) {
        return Fail("the check was interrupted");
    }
    if (app->keyDown) kp::headless::InjectKey(kp::VK_RETURN, false);
    PrintUtf8(stderr, player->GetCheckSummary());
    if (FAILED(result)) return Fail("debug.txt cannot be opened");
    ref_ptr<KestFileStream> report(new KestFileStream());
    if (!report->Open("debug.txt", "rb")) return Fail("debug.txt cannot be read back");
    std::string text(report->GetSize(), '\0');
    if (!text.empty()) report->Read(text.data(), static_cast<uint32_t>(text.size()));
    PrintUtf8(stdout, text);
    const bool faults = PrintLoadFaults(player);
    return faults || player->GetCheckFindings() > 0 ? 1 : 0;
}

int RunDevTool(const std::string& folderArg, bool pack, const std::string& archiveArg) {
    std::string archive;
    if (pack) {
        bool ok = false;
        archive = HostToCp932(archiveArg, ok);
        if (!ok) return Fail("the archive name has characters without a code page 932 form");
    }
    // The backend is chosen at the first platform call: headless, and no input script.
    if (!UseHeadless()) return Fail("scenario check runs on the headless platform only");
    std::string folder;
    if (const int status = EnterScenarioFolder(folderArg, folder)) return status;

    if (!pack) return RunGameCheck(folder);
    ref_ptr<DevToolApp> app(new DevToolApp(archive));
    return RunToolApp(app.get(), "kesttool scenario pack");
}

}  // namespace

int RunScenarioCheck(const Args& args) {
    if (args.size() != 2) return UsageError("scenario");
    return RunDevTool(args[1], false, std::string());
}

int RunScenarioPack(const Args& args) {
    if (args.size() != 3) return UsageError("scenario");
    return RunDevTool(args[1], true, args[2]);
}

}  // namespace kesttool
