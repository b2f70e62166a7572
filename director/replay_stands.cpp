// KestReplayStands: the stand managers of a history replay (see replay_stands.h).
#include "director/replay_stands.h"

#include "director/kest_sc_director.h"

KestReplayStands::KestReplayStands(KestScDirector* director)
    : director_(director), kept_(director != nullptr ? director->GetStandMng() : nullptr) {}

void KestReplayStands::Begin() {
    // A manager already in place makes a second Begin do nothing, so the first one's stands are
    // kept.
    if (director_ == nullptr || kept_.get() == nullptr || own_.get() != nullptr) return;
    own_ = ref_ptr<KestStandMng>(new KestStandMng());
    director_->SetStandMng(own_.get());
}

void KestReplayStands::HidePage() {
    if (KestStandMng* page = kept_.get()) {
        page->HideStands(true);
        hid_ = true;
    }
}

void KestReplayStands::End() {
    if (KestStandMng* mine = own_.get()) {
        mine->Clear();
        mine->RemoveFromParent();
        // Emptying own_ makes a later End skip this block; director_ needs no test because Begin
        // sets own_ only with a director.
        own_.release();
        director_->SetStandMng(kept_.get());
    }
    if (hid_) {
        // hid_ is set only when kept_ exists.
        kept_->HideStands(false);
        hid_ = false;
    }
}
