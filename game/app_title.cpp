// The application's logo and title: the screens themselves live in screens/ (title_screen.h).
#include "game/app_class.h"
#include "screens/title_screen.h"

void AppClass::ShowLogo() { AvgShowLogoScreen(); }

int32_t AppClass::RunTitle(int32_t /*previousChoice*/) { return AvgRunTitleScreen(); }
