// Save files for tests and benchmarks (see save_fixture.h).
#include "tools/common/save_fixture.h"

#include <chrono>
#include <filesystem>

#include "core/guids.h"
#include "core/singleton.h"
#include "data/cdb.h"
#include "director/kest_sc_director.h"
#include "platform/path.h"
#include "render/bg.h"
#include "render/display.h"
#include "render/draw_target.h"
#include "scenario/sc_player.h"

namespace {

// A director that writes the saves when the run starts; the run then has nothing to play.
class FixtureDirector : public KestScDirector {
public:
    // Keeps a reference, not a copy, so the vector must outlive the director.
    FixtureDirector(const std::vector<KestSaveFixture>& saves) : saves_(saves) {}

    // Does all the work of the run. It returns 0 even when a save fails, so the caller has to ask
    // Failed() for the result.
    HRESULT Init(IKScPlayer* player) override {
        for (const KestSaveFixture& s : saves_) {
            // Set before the player is called, so that FillSaveInfo describes this save. Outside
            // the loop it is null and FillSaveInfo leaves the tree alone.
            current_ = &s;
            if (s.thumbnailColour != 0) {
                IKDisplay* display = KestIfSingleton<IKDisplay>::Get(IID_KestDisplayInstance);
                IKDrawTarget* target = display != nullptr ? display->GetDrawTarget() : nullptr;
                IKBg* screen = target != nullptr ? target->GetPicture() : nullptr;
                // The fill comes before CaptureThumbnail so that the captured screen has the
                // chosen colour. Without a display, draw target or picture it is skipped.
                if (screen != nullptr) screen->FillArea(s.thumbnailColour, 255, nullptr, nullptr, 0);
            }
            player->UpdateSavePoint();
            if (s.thumbnailColour != 0) player->CaptureThumbnail(nullptr);
            // The first failure ends the loop: later saves are not written, earlier ones stay on
            // disk.
            if (FAILED(player->SaveToFile(s.path.c_str(), s.title))) {
                failed_ = s.path;
                break;
            }
        }
        current_ = nullptr;
        return 0;
    }
    HRESULT Term() override { return 0; }
    HRESULT FillSaveInfo(IKCDBNode* info) override {
        if (info == nullptr || current_ == nullptr) return 0;
        // An empty title leaves the node unset, while the page text and picture number are written
        // even when empty or 0.
        if (!current_->chapterTitle.empty()) info->GetString("chaptor/title")->Set(current_->chapterTitle.c_str());
        info->GetString("page/text/text")->Set(current_->pageText.c_str());
        info->GetLong("page/plane/cg/no")->Set(current_->cg);
        return 0;
    }
    const std::string& Failed() const { return failed_; }

private:
    const std::vector<KestSaveFixture>& saves_;
    const KestSaveFixture* current_ = nullptr;
    std::string failed_;
};

}  // namespace

bool KestSetFileUnixTime(const std::string& hostPath, int64_t unixTime) {
    namespace fs = std::filesystem;
    using namespace std::chrono;
    // The file clock may count from another epoch than the system clock, so the time is converted
    // with from_sys rather than by copying the count.
    const auto system = system_clock::time_point(seconds(unixTime));
    std::error_code ec;
    fs::last_write_time(hostPath, fs::file_time_type::clock::from_sys(system), ec);
    return !ec;
}

bool KestWriteFixtureSaves(IKScPlayer* player, const std::vector<KestSaveFixture>& saves, std::string& error) {
    if (player == nullptr || !player->IsCallStackEmpty()) {
        error = "save fixture: no player, or the player is running a script";
        return false;
    }
    // This reference keeps the director alive past Run, so that Failed() can still be read.
    ref_ptr<FixtureDirector> director(new FixtureDirector(saves));
    player->Run(director.get());
    if (!director->Failed().empty()) {
        error = "save fixture: cannot write " + director->Failed();
        return false;
    }
    // Times are set in a second pass, after all the saves are written, because writing a file
    // renews its time. A failure here leaves the files in place.
    for (const KestSaveFixture& s : saves) {
        if (s.unixTime == 0) continue;
        std::string host;
        if (!kp::MapPath(s.path, host) || !KestSetFileUnixTime(host, s.unixTime)) {
            error = "save fixture: cannot set the time of " + host;
            return false;
        }
    }
    return true;
}
