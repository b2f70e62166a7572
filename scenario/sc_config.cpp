// KestScenario's configuration editing: the default configuration, the input actions bound
// from it, and the three operations of the configuration screen (begin an edit with a backup,
// reset to the defaults, apply or roll back). The live configuration is the global node's
// "config" group, written with the global save data.
#include <string>

#include "core/app.h"
#include "core/guids.h"
#include "core/input.h"
#include "core/mouse.h"
#include "core/singleton.h"
#include "render/display.h"
#include "scenario/sc_actions.h"
#include "scenario/sc_cdb_find.h"
#include "scenario/sc_scenario.h"
#include "scenario/sc_settings.h"

namespace {

// Keeps the default configuration and key bindings as tables and carries the live configuration
// through an edit. BeginConfigEdit records the display mode and takes a backup, ResetConfig
// overwrites the live group with the defaults, and ApplyConfig either keeps the edit or copies the
// backup back. Only ApplyConfig passes the values on to input, mouse, frame intervals and display,
// so a reset has no effect there until it is called. The methods share the global node's "config"
// group and configBackup_.
struct StringDefault {
    const char* key;
    const char* value;
};

// Paths are relative to the "config" group: "screen/mouse_hide" here is read elsewhere as
// "config/screen/mouse_hide". The words must match those that ApplyConfig and ButtonAction compare
// with; "screen/screen" has no default, since BeginConfigEdit takes it from the display.
constexpr StringDefault kStringDefaults[] = {
    {"screen/display", "window"},          {"screen/text_speed", "normal"},
    {"screen/screen_effect", "normal"},    {"screen/mouse_move", "disable"},
    {"screen/mouse_hide", "5sec"},         {"screen/textwindow_alpha", "0"},
    {"screen/toolbar_position", "bottom"}, {"screen/toolbar_fix", "free"},
    {"avg/message_skip", "readonly"},      {"avg/menu_auto_save", "disable"},
    {"avg/music_over_voice", "disable"},   {"avg/skip_after_menu", "stop"},
    {"avg/auto_after_menu", "stop"},       {"history/screen_replay", "enable"},
    {"history/voice_auto_replay", "enable"}, {"system/cpu_share", "0"},
    {"system/max_save/history", "100"},    {"system/max_save/autosave", "20"},
    {"key_config/right_button", "system_menu"}, {"key_config/middle_button", "autoplay"},
};

struct LongDefault {
    const char* key;
    int32_t value;
};

constexpr LongDefault kLongDefaults[] = {
    {"avg/autoplay_speed", 0}, {"volume/master", 0}, {"volume/bgm", -4}, {"volume/se", -2}, {"volume/voice", -2},
};

// The actions in the order they are removed, with their repeat flag and default keys.
struct ActionKeys {
    uint32_t action;
    bool repeat;
    // Unused places are zero-filled, so {16} is 16, 0, 0, 0. A list of four has no 0 and ends with
    // the array; a fifth key needs a larger array.
    int32_t keys[4];  // 0 ends the list
};

// An empty list leaves the action without a key of its own; RCSYS and MUTE are then reached
// through a mouse-button assignment. An action missing here is not removed by BindInputActions, so
// its bindings would outlast a rebind.
constexpr ActionKeys kActions[] = {
    {KEST_SC_ACTION_SKIP, false, {16}},
    {KEST_SC_ACTION_NEXT, true, {13, 1}},
    {KEST_SC_ACTION_CANCEL, false, {27, 2}},
    {KEST_SC_ACTION_HISTORY, false, {34, 33, 136, 137}},
    {KEST_SC_ACTION_HISTORY_UP, true, {33, 136}},
    {KEST_SC_ACTION_HISTORY_DOWN, true, {34, 137}},
    {KEST_SC_ACTION_SKIP_TO_MENU, false, {9}},
    {KEST_SC_ACTION_AUTOPLAY, false, {80}},
    {KEST_SC_ACTION_RCSYS, false, {}},
    {KEST_SC_ACTION_MESSAGE_SKIP, false, {17, 96}},
    {KEST_SC_ACTION_WIN_HIDE, false, {32, 107}},
    {KEST_SC_ACTION_MUTE, false, {}},
    {KEST_SC_ACTION_SYSTEM, false, {27, 109, 107}},
};

// The action that a mouse-button assignment names; 0 for none.
uint32_t ButtonAction(const std::string& value) {
    struct Assignment {
        const char* value;
        uint32_t action;
    };
    static constexpr Assignment kAssignments[] = {
        {"system_menu", KEST_SC_ACTION_RCSYS},         {"window_hide", KEST_SC_ACTION_WIN_HIDE},
        {"message_skip", KEST_SC_ACTION_MESSAGE_SKIP}, {"skip_to_menu", KEST_SC_ACTION_SKIP_TO_MENU},
        {"autoplay", KEST_SC_ACTION_AUTOPLAY},         {"mute_switch", KEST_SC_ACTION_MUTE},
    };
    for (const Assignment& a : kAssignments) {
        if (value == a.value) return a.action;
    }
    // A word that names no action gives 0, and the caller then adds no binding for that button.
    return 0;
}

IKDisplay* Display() { return KestIfSingleton<IKDisplay>::Get(IID_KestDisplayInstance); }

}  // namespace

ref_ptr<IKCDBNode> KestScenario::BuildConfigDefaults() {
    ref_ptr<IKCDBNode> node = KestCreateCDBNode();
    if (node.get() == nullptr) return node;
    for (const StringDefault& d : kStringDefaults) node->GetString(d.key)->Set(d.value);
    for (const LongDefault& d : kLongDefaults) node->GetLong(d.key)->Set(d.value);
    return node;
}

// Rebuilds the bindings from nothing, so it can run again after each configuration change. Old
// bindings go first; otherwise a button moved from one action to another would keep triggering
// both. The mouse buttons come last, from the live configuration, and add to the fixed keys: with
// "system_menu", key 2 serves RCSYS as well as CANCEL.
HRESULT KestScenario::BindInputActions() {
    IKInput* input = KestIfSingleton<IKInput>::Get(IID_KestInputInstance);
    if (input == nullptr) return S_OK;
    for (const ActionKeys& a : kActions) input->RemoveAction(a.action);
    for (const ActionKeys& a : kActions) input->SetRepeatEnabled(a.action, a.repeat);
    for (const ActionKeys& a : kActions) {
        for (int32_t key : a.keys) {
            if (key == 0) break;
            input->AddKey(a.action, key);
        }
    }
    IKCDBNode* global = global_.get();
    if (const uint32_t right = ButtonAction(KestScSettingWord(global, "config/key_config/right_button"))) input->AddKey(right, 2);
    if (const uint32_t middle = ButtonAction(KestScSettingWord(global, "config/key_config/middle_button")))
        input->AddKey(middle, 4);
    return S_OK;
}

HRESULT KestScenario::BeginConfigEdit() {
    IKCDBNode* global = global_.get();
    if (global == nullptr) return S_OK;
    // These values stand when there is no display, and the mode is then recorded as "window".
    int32_t bits = 0;
    bool full = false;
    if (IKDisplay* display = Display()) display->GetMode(nullptr, nullptr, &bits, &full);
    const char* screen = !full ? "window" : (bits == 16 ? "full16" : "full32");
    // Written before the backup is taken, so a rollback returns to the mode in use when the edit
    // began, whatever the stored word was.
    global->GetString("config/screen/screen")->Set(screen);
    configBackup_ = KestCreateCDBNode();
    if (configBackup_.get() != nullptr) configBackup_->CopyFrom(global->CreateNode("config"));
    return S_OK;
}

HRESULT KestScenario::ResetConfig() {
    IKCDBNode* global = global_.get();
    // Changes the live group only and leaves configBackup_ alone, so the reset itself can still be
    // rolled back.
    if (global != nullptr && configDefaults_.get() != nullptr) global->CreateNode("config")->CopyFrom(configDefaults_.get());
    return S_OK;
}

HRESULT KestScenario::ApplyConfig(bool restore) {
    IKCDBNode* global = global_.get();
    // Must come first, because everything below reads the live group. Without a backup, as after
    // an earlier apply, a rollback simply applies the live values.
    if (restore && global != nullptr && configBackup_.get() != nullptr)
        global->CreateNode("config")->CopyFrom(configBackup_.get());
    BindInputActions();

    const std::string hide = KestScSettingWord(global, "/config/screen/mouse_hide");
    // -1 marks a word not known here and leaves the mouse's delay as it is; "disable" is a known
    // word and sends 0.
    int32_t hideMs = -1;
    if (hide == "2sec") hideMs = 2000;
    else if (hide == "5sec") hideMs = 5000;
    else if (hide == "10sec") hideMs = 10000;
    else if (hide == "disable") hideMs = 0;
    IKMouse* mouse = KestIfSingleton<IKMouse>::Get(IID_KestMouseInstance);
    if (hideMs >= 0 && mouse != nullptr) mouse->SetCursorHideDelay(hideMs);

    int32_t active = 0;
    int32_t inactive = 0;
    // The intervals are passed on only when the setting yields them and the current application is
    // a KestApp; otherwise the old ones stay.
    if (KestCpuShareIntervals(KestScSettingWord(global, "/config/system/cpu_share"), active, inactive)) {
        if (auto* app = dynamic_cast<KestApp*>(KestGetCurrentApp())) {
            app->activeFrameInterval = active;
            app->inactiveFrameInterval = inactive;
        }
    }

    if (IKDisplay* display = Display()) {
        int32_t width = 0;
        int32_t height = 0;
        int32_t bits = 0;
        bool full = false;
        // Width and height are read so that a switch keeps the current size. Each branch first
        // compares with the mode in use, to spare a needless switch: "full32" accepts 24 bits as
        // well, matching BeginConfigEdit, which records a 24-bit full screen as "full32".
        display->GetMode(&width, &height, &bits, &full);
        const std::string screen = KestScSettingWord(global, "config/screen/screen");
        if (screen == "full16") {
            if (!(full && bits == 16)) display->SetMode(width, height, 16, true);
        } else if (screen == "full32") {
            if (!(full && (bits == 32 || bits == 24))) display->SetMode(width, height, 32, true);
        } else if (screen == "window") {
            if (full) display->SetMode(width, height, 0, false);
        }
    }

    if (IKScDirector* director = director_.get()) director->ReservedB();  // the configuration was applied
    // Ends the edit: the backup is dropped whether it was used or not, so the next edit has to
    // begin with BeginConfigEdit.
    configBackup_.release();
    // Only an accepted edit is written out; a rollback leaves the saved data as it is.
    if (!restore) SaveGlobalData();
    return S_OK;
}
