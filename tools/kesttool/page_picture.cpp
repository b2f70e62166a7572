// PagePicture: when a play run pictures a page (see page_picture.h).
#include "tools/kesttool/page_picture.h"

#include "director/kest_sc_director.h"
#include "director/stand_mng.h"
#include "platform/headless.h"
#include "platform/present.h"
#include "render/fade_wait.h"
#include "render/scene_fader.h"

namespace kesttool {

// A missing fader, director or stand manager counts as settled, so it cannot hold back a page's
// picture.
bool PagePicture::StageSettled(KestScDirector* director) {
    IKSceneFader* fader = KestGetSceneFader();
    if (fader != nullptr && fader->IsRunning()) return false;
    KestStandMng* stands = director != nullptr ? director->GetStandMng() : nullptr;
    return stands == nullptr || !stands->HasMovesToWaitFor();
}

// If no frame can be had, an older one is dropped too, and WriteLeft falls back to capturing the
// presented frame.
void PagePicture::Keep() {
    if (!kp::headless::LastFrame(kept_, width_, height_)) kept_.clear();
}

bool PagePicture::WriteLeft(const std::string& path) {
    if (kept_.empty()) return kp::CaptureFrame(nullptr, path);
    const bool written = kp::WritePng(path, kept_.data(), width_, height_);
    // Dropped even when the write failed: Shown() then depends on taken_ alone.
    kept_.clear();
    return written;
}

}  // namespace kesttool
