// A run fixture with the services that the backlog, the save point and the configuration
// reach: the recording display (settable mode, an optional 800 x 600 draw target with a
// pattern), the recording input and mouse, the engine's picture classes, and settings with an
// application name and a global-data file.
#pragma once
#include <cstring>

#include "../core/app_fakes.h"
#include "../core/fake_sprites.h"
#include "core/class_registry.h"
#include "render/draw_target.h"
#include "run_fixture.h"

namespace kest_scenario_test {

// A recording director that also keeps a copy of the last history node it was shown.
class HistoryDirector : public HookDirector {
public:
    HRESULT ShowHistory(IKCDBNode* history, int32_t reserved) override {
        shown = KestCreateCDBNode();
        shown->CopyFrom(history);
        return HookDirector::ShowHistory(history, reserved);
    }
    ref_ptr<IKCDBNode> shown;
};

class ServicesTest : public RunTest {
protected:
    ServicesTest() {
        KestRegisterEngineClasses();
        app_test::Calls().clear();
        display = new app_test::FakeDisplay();
        display->SetCurrentMode(800, 600, 32, false);
        input = new fake::Input();
        mouse = new fake::Mouse();
        // Published before Initialize: the player's service lookups are made once.
        KestRegisterInstance(IID_KestDisplayInstance, display.get());
        KestRegisterInstance(IID_KestInputInstance, input.get());
        KestRegisterInstance(IID_KestMouseInstance, mouse.get());
        history = new HistoryDirector();
        director = history;
        settings->GetString("app/name")->Set("kest-test");
        settings->GetString("global_savedata/filename")->Set("save/data0000.sav");
    }

    // Gives the display an 800 x 600 draw target whose pixels depend on `seed`.
    IKBg* PatternScreen(uint32_t seed) {
        if (display->drawTarget.get() == nullptr) {
            ref_ptr<KestDrawTarget2D> target(new KestDrawTarget2D());
            const int32_t size[2] = {800, 600};
            target->SetSize(size);
            display->drawTarget = target;
        }
        IKBg* picture = display->drawTarget->GetPicture();
        uint32_t* bits = picture->GetBits();
        for (uint32_t i = 0; i < 800u * 600u; ++i) bits[i] = 0xFF000000u | ((i * 2654435761u + seed) & 0xFFFFFFu);
        return picture;
    }

    // The pixels of a picture as one byte string (empty without pixels).
    static std::string Pixels(IKBg* picture) {
        if (picture == nullptr || picture->GetBits() == nullptr) return std::string();
        const SIZE* size = picture->GetSize();
        return std::string(reinterpret_cast<const char*>(picture->GetBits()),
                           static_cast<size_t>(size->cx) * static_cast<size_t>(size->cy) * 4);
    }

    ref_ptr<app_test::FakeDisplay> display;
    ref_ptr<fake::Input> input;
    ref_ptr<fake::Mouse> mouse;
    ref_ptr<HistoryDirector> history;
};

}  // namespace kest_scenario_test
