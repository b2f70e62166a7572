// PlayDirector: the engine's scene director as the developer tools play pages with it. Like the
// game's own director it derives from KestScDirector and brings its text window along with the
// default layers: CreateDefaultLayers calls the engine's and attaches a PlainTextWindow,
// RemoveDefaultLayers detaches it again.
//
//   ref_ptr<PlayDirector> director(new PlayDirector());
//   director->Start();
//   player->Run(director.get());
//   director->Stop();
#pragma once
#include "director/kest_sc_director.h"

class PlayDirector : public KestScDirector {
public:
    PlayDirector();
    ~PlayDirector() override;

    HRESULT CreateDefaultLayers() override;
    HRESULT RemoveDefaultLayers() override;
};
