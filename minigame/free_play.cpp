// Free play: the loop, the song-select screen and its row labels (see free_play.h).
#include "minigame/free_play.h"

#include <string>
#include <vector>

#include "audio/music_mng.h"
#include "core/frame_wait.h"
#include "core/guids.h"
#include "core/root_job.h"
#include "core/singleton.h"
#include "data/cdb.h"
#include "game/app_class.h"
#include "game/layer_needs.h"
#include "game/pattern_button.h"
#include "minigame/events.h"
#include "minigame/minigame.h"
#include "render/bg_mng.h"
#include "render/fade_wait.h"
#include "render/sf_cross_fade.h"
#include "scenario/sc_player.h"
#include "sprite/bg_info.h"
#include "sprite/font_set_pair.h"
#include "sprite/text_sprite.h"

namespace {

// Runs free play as a loop of song menu, chosen game and menu again until the close button is
// picked. The menu builds its sprites on the root job, polls the buttons once per frame and takes
// the sprites off again. A single number carries the choice between the parts: 100..199 is a song
// on hard, 200..299 the same song plus 100 on easy, 0 is close and 300 means nothing chosen yet.
// Song numbers must stay within 100..199 for these ranges not to overlap.
constexpr const char* kMenuPicture = "pic/parts/freeplay/freeplay.pgx";
constexpr const char* kMenuMusic = "music/dravin_song_short_offvocal.wav";
constexpr int32_t kFreePlayBg = 5131;
constexpr int32_t kNoChoice = 300;

RECT Layer(IKBg* picture, const char* name) {
    RECT r{0, 0, 0, 0};
    if (picture == nullptr || FAILED(KestGetBgLayerRect(picture, name, 0, &r))) r = RECT{0, 0, 0, 0};
    return r;
}

ref_ptr<PatternButton> Button(const char* name, int32_t x, int32_t y) {
    ref_ptr<IKBg> picture = KestLoadBg(name, 0);
    ref_ptr<PatternButton> button(new PatternButton(picture.get(), 0, KestUIButton::kMomentary, true));
    button->SetPosition(x, y, 0);
    return button;
}

}  // namespace

ZB_SongSp::ZB_SongSp(const char* title) {
    ref_ptr<KestTextSprite> text(new KestTextSprite());
    KestFontSetPair pair;
    pair.Set(FONTSET_MenuLabel, FONTSET_DefaultRuby, 0, 25);
    text->SetFont(pair);
    text->SetAutoSize(true, true);
    text->SetMargins(4, 4, 4, 4);
    text->AppendText(title != nullptr ? title : "", nullptr);
    IKBg* rendered = nullptr;
    ref_ptr<IKBg> picture;
    // If rendering fails, the picture stays null and the label is still created, so the row keeps
    // its buttons.
    if (SUCCEEDED(text->RenderToBg(&rendered)) && rendered != nullptr) picture.attach(rendered);
    title_ = KestCreateSpriteBg();
    title_->SetBgCell(picture.get());
    AddChild(title_.get(), 10);
}

ZB_SongSp::~ZB_SongSp() = default;

ZbSongSelectScreen::ZbSongSelectScreen() = default;
ZbSongSelectScreen::~ZbSongSelectScreen() = default;

void ZbSongSelectScreen::Build() {
    KestRootJob* root = KestIfSingleton<KestRootJob>::Get(IID_KestRootJobInstance);
    // Without a root job the sprites are still created but attached to nothing, so later calls on
    // them stay valid.
    auto add = [root](KestJob* job, int32_t order) {
        if (root != nullptr) root->AddChild(job, order);
    };
    ref_ptr<IKBg> picture = KestLoadBg(kMenuPicture, 0);
    AvgLogPictureGaps(kMenuPicture, picture.get());
    const RECT list = Layer(picture.get(), "%bgm");
    const RECT easyAt = Layer(picture.get(), "%hard");  // the easy buttons stand on "%hard"
    const RECT hardAt = Layer(picture.get(), "%easy");  // and the hard ones on "%easy"
    const RECT closeAt = Layer(picture.get(), "%close");
    back_ = KestCreateSpriteBg();
    back_->SetBgCell(picture.get());
    add(back_.get(), 10);

    // The songs with a table entry, in ascending order; a look-up creates nothing.
    std::vector<std::pair<int32_t, std::string>> songs;
    IKScPlayer* player = AvgGetScPlayer();
    // Without a player or a table the list stays empty, and the screen has only its background and
    // close button.
    IKCDBNode* table = player != nullptr ? player->GetTableNode() : nullptr;
    for (int32_t n = 100; n <= 199 && table != nullptr; ++n) {
        IKCDBNode* entry = table->FindNode(("music/" + std::to_string(n) + "/").c_str());
        if (entry == nullptr) continue;
        IKCDBDataString* title = entry->FindString("title");
        // A song without a title keeps its row, with an empty label.
        songs.emplace_back(n, title != nullptr ? title->Get() : "");
    }
    std::string listed = "rows";
    for (const auto& s : songs) listed += " " + std::to_string(s.first);
    ZbEvent(listed);

    rows_.clear();
    if (!songs.empty()) {
        // The rows share the height of the list evenly, rounded down: 7 songs in 400 px give a
        // pitch of 57, so row 3 stands 171 px down. The empty check above also prevents a division
        // by zero.
        const int32_t pitch = (list.bottom - list.top) / static_cast<int32_t>(songs.size());
        for (size_t i = 0; i < songs.size(); ++i) {
            const int32_t step = static_cast<int32_t>(i) * pitch;
            Row row{songs[i].first, ref_ptr<ZB_SongSp>(new ZB_SongSp(songs[i].second.c_str())), {}, {}};
            row.label->SetPosition(list.left, list.top + step, 0);
            add(row.label.get(), 20);
            row.easy = Button("pic/parts/freeplay/fp_easy.pgx", easyAt.left, easyAt.top + step - 6);
            add(row.easy.get(), 20);
            row.hard = Button("pic/parts/freeplay/fp_hard.pgx", hardAt.left, hardAt.top + step - 6);
            add(row.hard.get(), 20);
            rows_.push_back(std::move(row));
        }
    }
    close_ = Button("pic/parts/freeplay/fp_close.pgx", closeAt.left, closeAt.top);
    add(close_.get(), 20);
}

// The first row with a pressed button wins, and easy is tested before hard within a row.
int32_t ZbSongSelectScreen::Choice() const {
    int32_t result = kNoChoice;
    for (const Row& row : rows_) {
        if (row.easy->IsOn()) {
            // Easy is coded as the song plus 100: song 105 gives 205 here and 105 on hard.
            result = row.song + 100;
            break;
        }
        if (row.hard->IsOn()) {
            result = row.song;
            break;
        }
    }
    // Tested last, so close overrides a song button that is on in the same frame.
    if (close_.get() != nullptr && close_->IsOn()) result = 0;
    return result;
}

// The sprites are children of the root job, not of this screen, so each must be detached by hand.
void ZbSongSelectScreen::Remove() {
    if (back_.get() != nullptr) back_->RemoveFromParent();
    for (Row& row : rows_) {
        row.label->RemoveFromParent();
        row.easy->RemoveFromParent();
        row.hard->RemoveFromParent();
    }
    if (close_.get() != nullptr) close_->RemoveFromParent();
}

int32_t AvgRunFreePlayMenu() {
    ZbSongSelectScreen screen;
    // The screen is frozen before the sprites change and the cross-fade runs after; the removal
    // below keeps the same order.
    KestFreezeScreen();
    screen.Build();
    KestFadeAndWait(new SfCrossFade(4), 1000);
    int32_t result = kNoChoice;
    do {
        // The choice is read before the frame runs, so one more frame passes after a button is
        // seen, and it cannot alter the result.
        result = screen.Choice();
        KestRunFrame();
    } while (result == kNoChoice);
    ZbEvent("choice " + std::to_string(result));

    if (IKMusicMng* music = KestIfSingleton<IKMusicMng>::Get(IID_KestMusicMngInstance)) music->Stop(1000);
    KestFreezeScreen();
    screen.Remove();
    KestFadeAndWait(new SfCrossFade(4), 1000);
    return result;
}

void AvgRunFreePlay() {
    for (int32_t r = AvgRunFreePlayMenu(); r != 0; r = AvgRunFreePlayMenu()) {
        const bool hard = r <= 199;
        // A result of 205 is easy and plays song 105; a result of 105 is hard and is passed as it
        // stands.
        AvgRunMinigame(1, hard ? r : r - 100, kFreePlayBg, hard, true, 0);
        if (IKMusicMng* music = KestIfSingleton<IKMusicMng>::Get(IID_KestMusicMngInstance)) {
            // The menu stops the music on every choice, so it is started again here for the next
            // menu. Nothing in this loop starts it before the first one.
            music->PlayFile(kMenuMusic, true, 0, 0, 0);
        }
    }
}
