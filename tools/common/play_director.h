// PlayDirector: the engine's scene director as the developer tools play pages with it. Like the
// game's own director it derives from KestScDirector and brings its windows along with the
// default layers: CreateDefaultLayers calls the engine's and attaches a PlainTextWindow and a
// PlainMenuWindow, RemoveDefaultLayers detaches them again.
//
//   ref_ptr<PlayDirector> director(new PlayDirector());
//   director->Start();
//   player->Run(director.get());
//   director->Stop();
#pragma once
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "director/kest_sc_director.h"

class PlayDirector : public KestScDirector {
public:
    PlayDirector();
    ~PlayDirector() override;

    HRESULT CreateDefaultLayers() override;
    HRESULT RemoveDefaultLayers() override;

    // Ids that the coming choice menus decide by themselves, one per menu, and who hears of one
    // a menu does not offer (PlainMenuWindow::SetAnswers).
    void SetMenuAnswers(const std::vector<int32_t>& ids, std::function<void(int32_t)> refused = {}) {
        answers_ = ids;
        refused_ = std::move(refused);
    }

private:
    std::vector<int32_t> answers_;
    std::function<void(int32_t)> refused_;
};
