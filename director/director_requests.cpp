// KestScDirector's system requests ("win_hide", "quit", "skip_to_menu", the auto-play three,
// "history", "mute", and the debug pair "savetest"/"loadtest" that only a derived director
// registers) and the hot-key job: the system hot keys posted as requests, and the music
// lowered by 10 dB while a voice plays.
#include <cmath>
#include <string>

#include "audio/music_mng.h"
#include "core/float_int.h"
#include "core/frame_wait.h"
#include "core/guids.h"
#include "core/input.h"
#include "core/singleton.h"
#include "data/cdb.h"
#include "data/file_stream.h"
#include "director/kest_sc_director.h"
#include "scenario/sc_player.h"
#include "scenario/sc_save_log.h"
#include "scenario/sc_settings.h"

namespace {

// Runs the player's requests and, frame by frame, turns key presses into such requests. A handler
// answers KEST_SC_SEQ_CONTINUE, or KEST_SC_SEQ_END for quitting and for a test load whose file
// opened. Handlers and ManagerJob::OnFrame share the flags under avg/ in the player's settings: a
// handler sets a state there, and OnFrame reads the skip state and clears it on a key press.
// OnFrame also steps the music volume through a cycle of four states, which it keeps as the user
// value of its counter.
constexpr float kPi = 3.141592f;
// In hundredths of a decibel, so 1000 is the whole 10 dB drop.
constexpr int32_t kDuckDepth = 1000;
// Length of the fall and of the rise alike, in milliseconds.
constexpr int32_t kDuckMs = 700;

IKInput* Input() { return KestIfSingleton<IKInput>::Get(IID_KestInputInstance); }


void SetWindowAlphas(KestScTextWindow* text, KestScMenuWindow* menu, int32_t alpha) {
    // The cast keeps only the low byte, so alpha has to stay within 0 to 255: 256 would arrive as
    // 0.
    if (text != nullptr) text->SetAlpha(static_cast<uint8_t>(alpha));
    if (menu != nullptr) menu->SetAlpha(static_cast<uint8_t>(alpha));
}

// Null stands for no player as well as no settings node, so callers test one pointer for both.
IKCDBDataLong* SettingsLong(IKScPlayer* player, const char* path) {
    IKCDBNode* settings = player != nullptr ? player->GetSettingsNode() : nullptr;
    return settings != nullptr ? settings->GetLong(path) : nullptr;
}

// A setting that cannot be reached reads as 0, so an enable flag without a player counts as off.
int32_t SettingsValue(IKScPlayer* player, const char* path) {
    IKCDBDataLong* value = SettingsLong(player, path);
    return value != nullptr ? value->Get() : 0;
}

}  // namespace

// Follows half a cosine wave, slow at both ends. From 255 to 0, t = 250 gives a weight e of about
// 0.146 and an alpha of 217; t = 500 gives 127, because the fraction is cut off. Times outside 0
// to 999 return the exact start or end value.
int32_t KestScDirectorWinHideAlpha(int32_t t, int32_t start, int32_t end) {
    if (t < 0) return start;
    if (t >= 1000) return end;
    const float e = (std::cos(kPi - kPi * static_cast<float>(t) / 1000.0f) + 1.0f) * 0.5f;
    return KestTruncToInt32((1.0f - e) * static_cast<float>(start) + e * static_cast<float>(end));
}

// A straight line with no clamp: from 0 to 1000, t = 350 gives 500, but t = 1400 would give 2000.
// Callers must deal with t >= kDuckMs first.
int32_t KestScDirectorDuckDepth(int32_t t, int32_t start, int32_t end) {
    const float e = static_cast<float>(t) / static_cast<float>(kDuckMs);
    return KestTruncToInt32((1.0f - e) * static_cast<float>(start) + e * static_cast<float>(end));
}

// Keeps control for the whole hide, through fade-out, key wait and fade-in, and lets the game go
// on by running frames itself.
KEST_SC_SEQ_RESULT KestScDirector::HandleWinHide(const char*, const char*, IKScPlayer* player) {
    KestTimeCounter counter;
    KestRunFrame();
    counter.Reset(0, 0);
    KestRunFrame();
    // A missing window is left out of every step; the rest of the request still runs.
    KestScTextWindow* text = GetTextWindow();
    KestScMenuWindow* menu = GetMenuWindow();
    // Noted before the fade, so that a window that was already hidden is not shown at the end.
    const bool textVisible = text != nullptr && text->IsVisible();
    const bool menuVisible = menu != nullptr && menu->IsVisible();
    // The fade follows the counter and not a number of frames, so slow frames make its steps
    // coarser without stretching it.
    for (int32_t t = counter.GetTime(); t < 1000; t = counter.GetTime()) {
        SetWindowAlphas(text, menu, KestScDirectorWinHideAlpha(t, 255, 0));
        KestRunFrame();
    }
    // The loop can end short of alpha 0: a last step at t = 900 leaves 6. Hiding the windows
    // removes that rest.
    if (text != nullptr) text->SetVisible(false);
    if (menu != nullptr) menu->SetVisible(false);
    // Without an input service no key can end the wait: the windows come straight back.
    if (IKInput* input = Input()) {
        while (input->AnyPressed()) KestRunFrame();
        while (!input->AnyPressed()) KestRunFrame();
    }
    // Alpha goes to 0 before the window is made visible again; otherwise it could show at its old
    // alpha before the fade-in starts.
    if (text != nullptr) {
        text->SetAlpha(0);
        text->SetVisible(textVisible);
    }
    if (menu != nullptr) {
        menu->SetAlpha(0);
        menu->SetVisible(menuVisible);
    }
    KestRunFrame();
    counter.Reset(0, 0);
    KestRunFrame();
    for (int32_t t = counter.GetTime(); t < 1000; t = counter.GetTime()) {
        SetWindowAlphas(text, menu, KestScDirectorWinHideAlpha(t, 0, 255));
        KestRunFrame();
    }
    // The last step of the loop lies below 1000 ms, so full alpha is set here.
    SetWindowAlphas(text, menu, 255);
    if (player != nullptr) player->ClearPendingRequest();
    return KEST_SC_SEQ_CONTINUE;
}

KEST_SC_SEQ_RESULT KestScDirector::HandleQuit(const char*, const char*, IKScPlayer*) { return KEST_SC_SEQ_END; }

KEST_SC_SEQ_RESULT KestScDirector::HandleSkipToMenu(const char*, const char*, IKScPlayer* player) {
    // The handler tests the enable flag itself, so the request has no effect while skipping is
    // switched off, whoever posted it.
    if (SettingsValue(player, "avg/skip_to_menu/enable") != 0) SettingsLong(player, "avg/skip_to_menu/state")->Set(1);
    return KEST_SC_SEQ_CONTINUE;
}

KEST_SC_SEQ_RESULT KestScDirector::HandleAutoPlayBegin(const char*, const char*, IKScPlayer* player) {
    if (SettingsValue(player, "avg/auto_play/enable") != 0) SettingsLong(player, "avg/auto_play/state")->Set(1);
    return KEST_SC_SEQ_CONTINUE;
}

KEST_SC_SEQ_RESULT KestScDirector::HandleAutoPlayEnd(const char*, const char*, IKScPlayer* player) {
    // Unlike the begin request this does not ask for the enable flag, so auto-play can still be
    // stopped after it was disabled.
    if (IKCDBDataLong* state = SettingsLong(player, "avg/auto_play/state")) state->Set(0);
    return KEST_SC_SEQ_CONTINUE;
}

// A toggle built on the other two handlers: with state 0 and enable 0 it changes nothing, since
// the begin handler refuses.
KEST_SC_SEQ_RESULT KestScDirector::HandleAutoPlay(const char* name, const char* param, IKScPlayer* player) {
    if (SettingsValue(player, "avg/auto_play/state") == 0) return HandleAutoPlayBegin(name, param, player);
    return HandleAutoPlayEnd(name, param, player);
}

KEST_SC_SEQ_RESULT KestScDirector::HandleHistory(const char*, const char*, IKScPlayer* player) {
    if (player != nullptr) player->ShowHistory();
    return KEST_SC_SEQ_CONTINUE;
}

KEST_SC_SEQ_RESULT KestScDirector::HandleMute(const char*, const char*, IKScPlayer* player) {
    IKCDBNode* global = player != nullptr ? player->GetGlobalNode() : nullptr;
    if (global == nullptr) return KEST_SC_SEQ_CONTINUE;
    IKCDBDataLong* mute = global->GetLong("/config/volume/mute");
    // Any nonzero value counts as muted and becomes 0.
    mute->Set(mute->Get() == 0 ? 1 : 0);
    return KEST_SC_SEQ_CONTINUE;
}

KEST_SC_SEQ_RESULT KestScDirector::HandleSaveTest(const char*, const char*, IKScPlayer* player) {
    if (player != nullptr) {
        // What is not written is said, as every save says it.
        if (FAILED(player->SaveToFile("savetest.dat", nullptr))) KestScLogUnwrittenSave(player, "savetest.dat", "save test");
        // Runs even when the single file failed, so one test tries both kinds of save.
        KestScLogHistoryCopy(player, player->SaveToFolder("history"), "save test");
    }
    return KEST_SC_SEQ_CONTINUE;
}

KEST_SC_SEQ_RESULT KestScDirector::HandleLoadTest(const char*, const char*, IKScPlayer* player) {
    ref_ptr<KestFileStream> stream(new KestFileStream());
    // Without a player or a readable file the request is dropped and the script goes on.
    if (player == nullptr || !stream->Open("savetest.dat", "rb")) return KEST_SC_SEQ_CONTINUE;
    // The player must have the stream before KEST_SC_SEQ_END is returned.
    player->SetReturnStream(stream.get());
    return KEST_SC_SEQ_END;
}

void KestScDirector::ManagerJob::OnFrame() {
    IKScPlayer* player = director_ != nullptr ? director_->GetPlayer() : nullptr;
    if (player == nullptr) return;
    IKInput* input = Input();
    // No key is turned into a request while another request is processed, such as the key press
    // that ends a window hide.
    if (!player->IsProcessingRequest() && input != nullptr) {
        const auto pressed = [input](uint32_t action) { return (input->GetState(action) & 1) != 0; };
        IKCDBDataLong* skipState = SettingsLong(player, "avg/skip_to_menu/state");
        const bool skipEnabled = SettingsValue(player, "avg/skip_to_menu/enable") != 0;
        if (skipState != nullptr && skipState->Get() == 0) {
            if (pressed(0x10000018) && skipEnabled) player->PostRequest("skip_to_menu", nullptr);
        } else if (skipState != nullptr) {
            // While skipping, any key clears the state directly, without a request. The table
            // below is still tested in the same frame, so a hot key both stops the skip and posts
            // its own request.
            if (input->AnyPressed() && skipEnabled) skipState->Set(0);
        }
        struct HotKey {
            uint32_t action;
            const char* request;
        };
        static const HotKey keys[] = {
            {0x10000013, "RCsys"},   {0x1000001b, "system"},  {0x10000017, "win_hide"},
            {0x10000014, "history"}, {0x10000016, "history"}, {0x10000015, "history"},
            {0x10000019, "autoplay"}, {0x1000001a, "mute"},   {83, "savetest"},
            {76, "loadtest"},
        };
        // The first pressed entry wins, so the table posts at most one request a frame and its
        // order is the priority.
        for (const HotKey& key : keys) {
            if (pressed(key.action)) {
                player->PostRequest(key.request, nullptr);
                break;
            }
        }
    }

    // Music ducking, also while a request runs.
    IKMusicMng* music = KestIfSingleton<IKMusicMng>::Get(IID_KestMusicMngInstance);
    if (music == nullptr) return;
    IKCDBNode* global = player->GetGlobalNode();
    const std::string mode = KestScSettingWord(global, "config/avg/music_over_voice");
    // Changing the mode to another word during a voice makes this false, which brings the music
    // back just as the end of the voice does.
    const bool voice = (mode == "down_more" || mode == "down") && director_->voiceMng_.get() != nullptr &&
                       director_->voiceMng_->IsPlaying();
    const int32_t t = counter_.GetTime();
    // The states run 0 (normal), 2 (falling), 1 (held low), 3 (rising) and back to 0.
    switch (counter_.GetUserValue()) {
        case 0:
            if (voice) {
                // Taken only in state 0, when the music is at its own level; taken later it would
                // store a lowered volume as the one to return to.
                savedVolume_ = music->GetVolume();
                counter_.Reset(0, 2);
            }
            break;
        case 2:
            // A voice that ends during the fall is not looked at here: the fall completes, and
            // state 1 starts the rise on a later frame.
            if (t >= kDuckMs) {
                counter_.Reset(0, 1);
                music->SetVolume(KestAddSat32(savedVolume_, -kDuckDepth));
            } else {
                // With a saved volume of -300, t = 350 gives a depth of 500 and sets -800; the
                // fall ends at -1300.
                music->SetVolume(KestAddSat32(savedVolume_, -KestScDirectorDuckDepth(t, 0, kDuckDepth)));
            }
            break;
        case 1:
            // Set again each frame from the saved volume, so a volume set elsewhere during the
            // hold does not last.
            music->SetVolume(KestAddSat32(savedVolume_, -kDuckDepth));
            if (!voice) counter_.Reset(0, 3);
            break;
        case 3:
            // A voice that starts during the rise waits until state 0 is reached, where the
            // restored volume is saved afresh.
            if (t >= kDuckMs) {
                counter_.Reset(0, 0);
                music->SetVolume(savedVolume_);
            } else {
                music->SetVolume(KestAddSat32(savedVolume_, -KestScDirectorDuckDepth(t, kDuckDepth, 0)));
            }
            break;
        default:
            break;
    }
}
