// PlayDirector (see play_director.h).
#include "tools/common/play_director.h"

#include "tools/common/plain_menu_window.h"
#include "tools/common/plain_text_window.h"

PlayDirector::PlayDirector() = default;

PlayDirector::~PlayDirector() = default;

HRESULT PlayDirector::CreateDefaultLayers() {
    const HRESULT result = KestScDirector::CreateDefaultLayers();
    ref_ptr<PlainTextWindow> window(new PlainTextWindow(this));
    SetTextWindow(window.get());
    ref_ptr<PlainMenuWindow> menu(new PlainMenuWindow());
    menu->SetAnswers(answers_);
    SetMenuWindow(menu.get());
    return result;
}

HRESULT PlayDirector::RemoveDefaultLayers() {
    SetTextWindow(nullptr);
    SetMenuWindow(nullptr);
    return KestScDirector::RemoveDefaultLayers();
}
