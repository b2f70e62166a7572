// AvgRunMinigame and its game (see minigame_run.h): set-up under a frozen screen, the fade-in,
// the play loop on the music's play position, the result of the mode (story: cleared or
// failed; free play and staff roll: the result numbers; free play also the ranking), the
// closing fade.
#include <cstdio>
#include <string>
#include <vector>

#include "audio/music_mng.h"
#include "audio/se_mng.h"
#include "core/counter.h"
#include "core/ease_value.h"
#include "core/frame_wait.h"
#include "core/guids.h"
#include "core/input.h"
#include "core/report.h"
#include "core/root_job.h"
#include "core/singleton.h"
#include "data/cdb.h"
#include "game/app_class.h"
#include "minigame/character.h"
#include "minigame/displays.h"
#include "minigame/events.h"
#include "minigame/key_check.h"
#include "minigame/minigame.h"
#include "minigame/minigame_result.h"
#include "minigame/minigame_run.h"
#include "minigame/snow_ball.h"
#include "minigame/staff_roll.h"
#include "platform/text.h"
#include "render/bg_mng.h"
#include "render/fade_wait.h"
#include "render/sf_cross_fade.h"
#include "render/sf_shading_off_fade.h"
#include "scenario/sc_player.h"

namespace {

// Runs one game from set-up to closing fade, with the gauge kept by the score object as the shared
// state. Start builds the objects, attaches those the mode uses, and reads the chart before it
// starts the music. Turn runs before each frame, handling the stock, the character's mood and the
// reasons to stop. Finish turns the gauge or the note tallies into the mode's result and empties
// the tree. Finish must follow a successful Start, since it uses the objects without testing most
// of them; the destructor covers the other exits.
constexpr const char* kFieldPicture = "pic/parts/game/game.pgx";
constexpr uint32_t kEscAction = 27;

// The mood the character shows for a gauge.
int32_t MoodOf(int32_t gauge) {
    // The limits are uneven: 49 gives mood 0, 50 gives 1, 100 and 180 both give 2, and 181 gives
    // 3.
    if (gauge < 50) return 0;
    if (gauge < 100) return 1;
    if (gauge <= 180) return 2;
    return 3;
}

// A String of the table node, or null (another type counts as missing; nothing is created).
const char* TableString(IKCDBNode* node, const std::string& path) {
    if (node == nullptr) return nullptr;
    IKCDBDataString* value = node->FindString(path.c_str());
    return value != nullptr ? value->Get() : nullptr;
}

}  // namespace

bool ZbSongFiles(IKCDBNode* table, int32_t song, bool hard, std::string& musicFile, std::string& chartFile) {
    IKCDBNode* entry = table != nullptr ? table->FindNode(("music/" + std::to_string(song) + "/").c_str()) : nullptr;
    const char* fileName = TableString(entry, "filename");
    const char* chartName = TableString(entry, "score");
    // Every check comes before the first assignment, so a false return leaves both output strings
    // as the caller passed them.
    if (entry == nullptr || fileName == nullptr || chartName == nullptr) return false;
    musicFile = std::string("music/") + fileName;
    // An empty cell names no chart: no file is made up from the suffix alone.
    chartFile = *chartName == '\0' ? std::string() : std::string("score/") + chartName + (hard ? "_h.zbs" : "_e.zbs");
    return true;
}

// Only the staff roll ties Esc to the option; the other modes always allow it. The stock never
// works in the staff roll. The singletons looked up here may be null, so later code tests them
// before use.
ZbGameRun::ZbGameRun(int32_t mode, int32_t song, int32_t background, bool hard, bool option)
    : mode_(mode),
      song_(song),
      background_(background),
      hard_(hard),
      option_(option),
      escAllowed_(mode == 0 ? option : true),
      stockEnabled_(mode == 0 ? false : option) {
    root_ = KestIfSingleton<KestRootJob>::Get(IID_KestRootJobInstance);
    player_ = AvgGetScPlayer();
    music_ = KestIfSingleton<IKMusicMng>::Get(IID_KestMusicMngInstance);
    IKInput* input = nullptr;
    if (root_ != nullptr) root_->GetMouseAndInput(nullptr, &input);
    if (input != nullptr) input_.attach(input);  // takes over the reference the root handed out
}

ZbGameRun::~ZbGameRun() {
    // Whatever is still in the tree leaves it at the next frame, whichever way the game ended
    // (a missing song, the quit exception): the key reader would otherwise outlive the gates
    // that hold it by a frame.
    KestJob* held[] = {keys_.get(), back_.get(), combo_.get(), cutin_.get(), field_.get(), score_.get(),
                       score_.get() != nullptr ? score_->GetScoreNum() : nullptr, dancer_.get(), staff_.get(),
                       skip_.get(), result_.get()};
    // Pointers are null when the mode or an early exit never created the object, and Finish has
    // already detached others, hence both tests.
    for (KestJob* job : held) {
        if (job != nullptr && job->HasParent()) job->RemoveFromParent();
    }
    for (auto& gate : gates_) {
        if (gate.get() != nullptr && gate->HasParent()) gate->RemoveFromParent();
    }
    for (auto& note : notes_) {
        if (note->HasParent()) note->RemoveFromParent();
    }
}

void ZbGameRun::Add(KestJob* job, int32_t order) {
    if (root_ != nullptr) root_->AddChild(job, order);
}

bool ZbGameRun::Start() {
    IKCDBNode* table = player_ != nullptr ? player_->GetTableNode() : nullptr;
    IKSeMng* se = KestIfSingleton<IKSeMng>::Get(IID_KestSeMngInstance);
    ZbEvent("start mode " + std::to_string(mode_) + " song " + std::to_string(song_) + " bg " +
            std::to_string(background_) + " hard " + (hard_ ? "1" : "0") + " option " + (option_ ? "1" : "0"));

    if (se != nullptr) se->PlayFile("voice/dravin_gamestart1.wav", false, nullptr);
    // The key reader must exist before the gates and the chart's notes, which are given its
    // pointer.
    keys_ = new ZB_KeyCheck();
    Add(keys_.get(), 0);
    KestFreezeScreen();

    back_ = KestCreateSpriteBg();
    if (const char* name = TableString(table, "bg/" + std::to_string(background_) + "/filename")) {
        const std::string path = std::string("pic/") + name;
        ref_ptr<IKBg> picture = KestLoadBg(path.c_str(), 0);
        // With no table entry for the background the sprite is still created and added, just
        // without a picture, so later steps need no special case.
        back_->SetBgCell(picture.get());
    }

    combo_ = new ZB_ComboBall();
    cutin_ = new ZB_Cutin();
    field_ = ZbPicture(kFieldPicture);
    field_->SelectCell(mode_ == 0 ? 1 : 0);
    for (int lane = 0; lane < kZbLanes; ++lane) gates_[lane] = new ZB_Gate(lane, keys_.get());

    // The score and the dancer are built in every mode, although the staff roll never attaches
    // them: the chart reader, Turn and Finish use them regardless.
    score_ = new ZB_Score(51, mode_ == 1);
    const RECT scoreAt = ZbLayerRect(kFieldPicture, "%score", 0);
    score_->SetPosition(scoreAt.left, scoreAt.top, 0);
    dancer_ = new ZBC_Main();
    const RECT dancerAt = ZbLayerRect(kFieldPicture, "%dravin", 0);
    dancer_->SetPosition(dancerAt.left, dancerAt.top, 0);

    if (mode_ == 0) {
        staff_ = new ZB_StaffRoll_Text();
        if (escAllowed_) skip_ = new ZB_StaffRoll_Skip();
    }

    Add(back_.get(), 19);
    // The ball display is created even when the stock is off, because the chart reader takes it;
    // only its place in the tree depends on the option.
    if (stockEnabled_) Add(combo_.get(), 24);
    Add(cutin_.get(), 400);
    Add(field_.get(), 20);
    for (auto& gate : gates_) Add(gate.get(), 23);
    if (mode_ == 0) {
        Add(staff_.get(), 25);
        if (skip_.get() != nullptr) Add(skip_.get(), 20);
    } else {
        Add(score_.get(), 24);
        Add(dancer_.get(), 20);
    }

    if (mode_ == 0) {
        KestFadeAndWait(new SfShadingOffFade(0, 0), 3000);
    } else {
        KestFadeAndWait(new SfCrossFade(4), 700);
    }

    // A missing song entry, or one without its file names, ends the game here.
    std::string chartFile;
    // This test follows the fade-in, so even a game without a song entry shows its opening.
    // Returning false skips Finish, and the destructor detaches what was added above.
    if (!ZbSongFiles(table, song_, hard_, musicFile_, chartFile)) {
        ZbEvent("end missing song " + std::to_string(song_));
        return false;
    }

    if (chartFile.empty()) {
        // As for a chart that cannot be opened: the box, and the song plays without notes.
        KestReportFileFault("minigame: song " + std::to_string(song_) +
                            " has no chart: its %score% cell is empty; the song plays without notes");
        KestWarning().Print(kp::Lit("楽譜ファイルが開けません。"));
    } else {
        notes_ = AvgReadScoreFile(chartFile.c_str(), keys_.get(), score_.get(), combo_.get());
    }
    for (auto& note : notes_) Add(note.get(), 25);
    ZbEvent("notes " + std::to_string(notes_.size()));
    // The music starts only once the notes are in the tree, so loading the chart costs no playing
    // time. The staff text begins to scroll at the same moment.
    if (music_ != nullptr) music_->PlayFile(musicFile_.c_str(), false, 0, 0, 0);
    if (staff_.get() != nullptr) staff_->SetState(ZB_StaffRoll_Text::kScrolling);
    return true;
}

// Returns false as soon as one end condition holds. The reason stays "music" unless the gauge or
// Esc replaces it, and Finish writes it to the event log.
bool ZbGameRun::Turn() {
    if (!positionSeen_ && music_ != nullptr) {
        const int32_t p = music_->GetPosition();
        if (p > 0) {
            positionSeen_ = true;
            ZbEvent("music \"" + musicFile_ + "\" position " + std::to_string(p));
        }
    }
    // A missing music manager counts as finished music. For modes 1 and 2 the rest of the turn
    // still runs while the shown gauge catches up, so Esc and an empty gauge can still end the
    // game.
    if (music_ == nullptr || !music_->IsPlaying()) {
        // Modes 1 and 2 go on until the gauge display has caught up with the gauge.
        if (mode_ == 0 || score_->GetShownGauge() == score_->GetGauge()) return false;
    }
    if (stockEnabled_) {
        if (!cutin_->IsActive()) {
            // Marking the key used makes one hold spend one ball: with a stock of 2, holding Enter
            // leaves 1. A press during a cut-in is not marked, so if it is still held when the
            // cut-in ends, it starts the next one.
            if (keys_->IsStockHeld() && !keys_->IsStockUsed() && combo_->stock >= 1) {
                keys_->SetStockUsed();
                --combo_->stock;
                cutin_->Start();
                ZbEvent("stock " + std::to_string(combo_->stock) + " cutin");
            }
        } else {
            // Called on every note in each turn the cut-in is active, beginning with the turn
            // after the one that started it.
            for (auto& note : notes_) note->AutoHit();
        }
    }
    const int32_t mood = MoodOf(score_->GetGauge());
    // The last mood starts at 1, so a gauge from 50 to 99 on the first turn sends nothing; after
    // that the dancer is told only of changes.
    if (mood != lastMood_) {
        dancer_->SetMood(mood);
        lastMood_ = mood;
        ZbEvent("mood " + std::to_string(mood));
    }
    // An empty gauge loses the game at once, but the staff roll has no way to lose and plays on.
    if (mode_ != 0 && score_->GetGauge() == 0) {
        why_ = "gauge";
        return false;
    }
    if (escAllowed_ && input_.get() != nullptr && (input_->GetState(kEscAction) & KEST_INPUT_HELD) != 0) {
        // Giving up takes away the whole gauge, for example 120 less 120, so a story game left by
        // Esc is treated by Finish as failed.
        score_->AddGauge(-score_->GetGauge());
        dancer_->SetMood(0);
        ZbEvent("mood 0");
        why_ = "esc";
        return false;
    }
    return true;
}

void ZbGameRun::Finish() {
    ZbEvent(std::string("end ") + why_ + " gauge " + std::to_string(score_->GetGauge()));
    IKSeMng* se = KestIfSingleton<IKSeMng>::Get(IID_KestSeMngInstance);
    if (skip_.get() != nullptr) skip_->RemoveFromParent();
    dancer_->StopDance();
    // Read once, so picture, story variable and voice agree even if notes are judged during the
    // cross-over below.
    const int32_t gauge = score_->GetGauge();
    if (mode_ == 2) {
        result_ = ZbPicture("pic/parts/game/ret.pgx");
        result_->SelectCell(gauge >= 50 ? 0 : 1);
        if (player_ != nullptr) player_->SetVariable(AVG_MINIGAME_RESULT_VARIABLE, gauge);
        // In the story, 50 is the line between cleared and failed, for voice and picture alike: 49
        // loses, 50 to 199 gets the first winning voice, 200 and up the second.
        const char* voice = gauge >= 200  ? "voice/dravin_win2.wav"
                            : gauge >= 50 ? "voice/dravin_win1.wav"
                                          : "voice/dravin_lose1.wav";
        if (se != nullptr) se->PlayFile(voice, false, nullptr);
        ZbEvent("zb_result " + std::to_string(gauge) + " voice " + voice);
    } else {
        result_ = ZbPicture("pic/parts/freeplay/fp_result.pgx");
        result_->SelectCell(0);
    }
    // Made transparent before it joins the tree, so it cannot flash up at full strength.
    result_->SetAlpha(0);
    Add(result_.get(), 100);
    // The result fades in over the notes, which fade out (and may still be judged meanwhile).
    KestTimeCounter crossOver;
    crossOver.Reset();
    for (;;) {
        const int32_t t = crossOver.GetTime();
        const int32_t a = KestEaseValue<int32_t>(0, 1000, t, 0, 255);
        result_->SetAlpha(static_cast<uint8_t>(a));
        for (auto& note : notes_) note->SetAlpha(static_cast<uint8_t>(255 - a));
        // Tested after the alphas are set, so the last pass still applies its values before the
        // loop ends.
        if (t >= 1000) break;
        KestRunFrame();
    }
    // This only takes the notes out of the tree. The vector keeps its references, because the
    // tallies below still read each note's kind.
    for (auto& note : notes_) note->RemoveFromParent();

    if (mode_ == 2) {
        do {
            KestRunFrame();
        } while (input_.get() == nullptr || !input_->AnyPressed());
    }
    KestFreezeScreen();

    if (mode_ != 2) {
        // Counting waits until the cross-over is done, so notes judged while fading are included.
        // A note never judged counts as poor.
        const ZbTallies tallies = ZbCountTallies(notes_, score_->GetScoreNum()->GetTotal());
        ZbEvent("result best " + std::to_string(tallies.best) + " better " + std::to_string(tallies.better) + " poor " +
                std::to_string(tallies.poor) + " combo " + std::to_string(tallies.maxCombo) + " score " +
                std::to_string(tallies.score));
        ref_ptr<EndingNum> numbers = ZbShowResultNumbers(tallies, input_.get());
        if (mode_ == 1) {
            // The numbers make way for the ranking, which reuses the result picture. In the staff
            // roll they stay attached until the local reference goes at the end of this block.
            numbers->RemoveFromParent();
            ZbShowRanking(song_, tallies.score, result_.get(), input_.get());
        }
        KestFreezeScreen();
    }

    if (music_ != nullptr) music_->Stop(1000);
    // The game's sprites leave while the screen is frozen, so the player sees them go only through
    // the closing fade.
    result_->RemoveFromParent();
    dancer_->RemoveFromParent();
    score_->GetScoreNum()->RemoveFromParent();
    score_->RemoveFromParent();
    for (auto& gate : gates_) gate->RemoveFromParent();
    field_->RemoveFromParent();
    back_->RemoveFromParent();
    // Tested because the ball display was attached only with the stock enabled.
    if (combo_->HasParent()) combo_->RemoveFromParent();
    if (staff_.get() != nullptr) staff_->RemoveFromParent();
    KestFadeAndWait(new SfCrossFade(4), 1000);
    KestFreezeScreen();
}

void AvgRunMinigame(int32_t mode, int32_t song, int32_t background, bool hard, bool option, int32_t /*reserved*/) {
    // A local object, so its destructor clears the tree on each way out, including an exception
    // thrown from a frame.
    ZbGameRun game(mode, song, background, hard, option);
    if (!game.Start()) return;
    while (game.Turn()) KestRunFrame();
    game.Finish();
}
