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
#include <vector>

#include "director/kest_sc_director.h"

class PlayDirector : public KestScDirector {
public:
    PlayDirector();
    ~PlayDirector() override;

    HRESULT CreateDefaultLayers() override;
    HRESULT RemoveDefaultLayers() override;

    // Ids that the coming choice menus decide by themselves, one per menu (PlainMenuWindow).
    void SetMenuAnswers(const std::vector<int32_t>& ids) { answers_ = ids; }

private:
    std::vector<int32_t> answers_;
};
