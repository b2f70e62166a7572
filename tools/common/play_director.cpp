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
    // Hidden until the first page shows it, as the game's window is: the first page then brings
    // its stage and window the same way in both plays (with the page's scene fade, waited or
    // not, as a player of the game sees it).
    window->SetVisible(false);
    ref_ptr<PlainMenuWindow> menu(new PlainMenuWindow());
    menu->SetAnswers(answers_, refused_);
    SetMenuWindow(menu.get());
    return result;
}

HRESULT PlayDirector::RemoveDefaultLayers() {
    SetTextWindow(nullptr);
    SetMenuWindow(nullptr);
    return KestScDirector::RemoveDefaultLayers();
}
