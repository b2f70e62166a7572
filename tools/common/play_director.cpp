// PlayDirector (see play_director.h).
#include "tools/common/play_director.h"

#include "tools/common/plain_text_window.h"

PlayDirector::PlayDirector() = default;

PlayDirector::~PlayDirector() = default;

HRESULT PlayDirector::CreateDefaultLayers() {
    const HRESULT result = KestScDirector::CreateDefaultLayers();
    ref_ptr<PlainTextWindow> window(new PlainTextWindow(this));
    SetTextWindow(window.get());
    return result;
}

HRESULT PlayDirector::RemoveDefaultLayers() {
    SetTextWindow(nullptr);
    return KestScDirector::RemoveDefaultLayers();
}
