// AvgDirector::PlaySongScene: the lullaby scene of "$ef_dravin_song" (see avg_director.h). The
// scene is timed by the music's play position: the white lifts, particles are sent up while
// the song plays, and the white comes back over the last three seconds of the song (or over
// two seconds after the player skips). A track that is missing or ends early ends the scene
// as a skip does, so that the scene can never wait for a position the music does not reach.
#include <cstdint>

#include "audio/music_mng.h"
#include "core/ease_value.h"
#include "core/frame_wait.h"
#include "core/guids.h"
#include "core/input.h"
#include "core/root_job.h"
#include "core/singleton.h"
#include "data/cdb.h"
#include "game/avg_director.h"
#include "game/scene_parts.h"
#include "game/song_particle.h"
#include "platform/random.h"
#include "platform/timer.h"
#include "render/sprite_effector.h"
#include "sprite/sprite_bg.h"

namespace {

constexpr int32_t kSongEndMs = 104000;    // the scene's end in the song
constexpr int32_t kSongOutroMs = 101000;  // the white returns from here; no skip after it

int32_t E(int32_t type, int32_t duration, int32_t elapsed, int32_t from, int32_t to) {
    return KestEaseValue<int>(type, duration, elapsed, from, to);
}

void AddParticle(int32_t startMs, int32_t lifetimeMs) {
    KestRootJob* root = KestIfSingleton<KestRootJob>::Get(IID_KestRootJobInstance);
    ref_ptr<ZSong_Particle> particle(new ZSong_Particle(startMs, lifetimeMs));
    if (root != nullptr) root->AddChild(particle.get(), 200);
}

}  // namespace

bool AvgDirector::PlaySongScene() {
    IKScPlayer* player = GetPlayer();
    if (player != nullptr) player->EnableRequests(false);
    ref_ptr<KestSpriteEffector> effector = AvgCreateSceneEffector();
    if (IKCDBNode* global = player != nullptr ? player->GetGlobalNode() : nullptr) global->GetLong("cg/10111")->Set(1);
    IKMusicMng* music = KestIfSingleton<IKMusicMng>::Get(IID_KestMusicMngInstance);
    IKInput* input = KestIfSingleton<IKInput>::Get(IID_KestInputInstance);
    if (music != nullptr) music->PlayFile("music/m90_komoriuta.wav", false, 0, 0, 0);
    const auto position = [music]() { return music != nullptr ? music->GetPosition() : 0; };
    {
        ref_ptr<KestSpriteBg> white = AvgAddPictureSprite("pic/bg/w.pgx", 900);
        if (white) white->SetRedrawKey(1);
        const auto setWhite = [&white](int32_t alpha) {
            if (white) white->SetAlpha(static_cast<uint8_t>(alpha));
        };
        KestTimeCounter counter;
        for (int32_t t = counter.GetTime(); t < 2000; t = counter.GetTime()) {
            setWhite(E(2, 2000, t, 0, 255));
            if (!AvgSceneFrame()) break;
        }
        setWhite(255);
        ref_ptr<KestSpriteBg> base = AvgAddPictureSprite("pic/ov/10111_base.pgx", 100);
        ref_ptr<KestSpriteBg> first = AvgAddPictureSprite("pic/ov/10111_l1.pgx", 300);
        ref_ptr<KestSpriteBg> second = AvgAddPictureSprite("pic/ov/10111_l2.pgx", 160);

        kp::SeedScriptRandom(kp::GetTickCount());
        for (int32_t i = 0; i < 4; ++i) AddParticle(kp::ScriptRandom() % 35000, 50000);

        counter.Reset();
        bool skipped = false;
        int32_t next = 0;
        int32_t p = position();
        while (p < kSongEndMs) {
            const int32_t t = counter.GetTime();
            if (t < 4000) {
                setWhite(E(3, 4000, t, 255, 0));
            } else if (p < kSongOutroMs) {
                setWhite(0);
                if (!skipped && input != nullptr && input->AnyPressed()) {
                    if (music != nullptr) music->Stop(5000);
                    counter.Reset();
                    skipped = true;
                }
            } else {
                setWhite(E(0, 3000, p - kSongOutroMs, 0, 255));
            }
            if (p > next) {
                next = p + 800 + kp::ScriptRandom() % 2000;
                AddParticle(0, 40000 - p * 15000 / kSongEndMs);
            }
            if (skipped) {
                const int32_t since = counter.GetTime();
                setWhite(E(0, 2000, since, 0, 255));
                if (since > 2000) {
                    setWhite(255);
                    break;
                }
            }
            if (!AvgSceneFrame()) break;
            p = position();
            // The music is gone before the scene's end (missing, short or stopped elsewhere):
            // the scene ends as a skip does.
            if (!skipped && (music == nullptr || !music->IsPlaying())) {
                counter.Reset();
                skipped = true;
            }
        }
        KestWaitTime(3000);
        if (music != nullptr) music->Stop(500);
        KestWaitTime(1500);
        counter.Reset();
        for (KestSpriteBg* layer : {base.get(), first.get(), second.get()}) {
            if (layer != nullptr) layer->RemoveFromParent();
        }
        for (int32_t t = counter.GetTime(); t < 1500; t = counter.GetTime()) {
            setWhite(E(0, 1500, t, 255, 0));
            if (!AvgSceneFrame()) break;
        }
        if (player != nullptr) player->EnableRequests(true);
    }
    return true;
}
