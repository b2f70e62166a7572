// The game director's scripted scenes on the virtual clock: the two event scenes' boxes and
// long pictures against their timetables, the battle pan, the lullaby scene with its particles
// (generator, lifetimes, path, mask, skip and the missing track), and the screen commands that
// hand the screen over (tutorials, minigame, staff roll).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "core/ease_value.h"
#include "core/frame_wait.h"
#include "game/song_particle.h"
#include "game/stand_in_log.h"
#include "minigame/events.h"
#include "platform/random.h"
#include "platform/timer.h"
#include "scene_fixture.h"
#include "sprite/sprite_bg.h"

using namespace scene_test;

namespace {

int32_t E(int32_t type, int32_t duration, int32_t elapsed, int32_t from, int32_t to) {
    return KestEaseValue<int>(type, duration, elapsed, from, to);
}
float Ef(int32_t type, int32_t duration, int32_t elapsed, float from, float to) {
    return KestEaseValue<float>(type, duration, elapsed, from, to);
}

// What a frame showed of a box: -1 hidden, else its alpha.
int32_t Shown(KestSprite* sprite) { return sprite == nullptr || !sprite->IsVisible() ? -1 : sprite->GetAlpha(); }

// The steps that make the scene's passes read exactly the times (ascending, from 0).
std::deque<int32_t> StepsThrough(const std::vector<int32_t>& times) {
    std::deque<int32_t> steps;
    for (size_t i = 1; i < times.size(); ++i) steps.push_back(times[i] - times[i - 1]);
    return steps;
}

struct BoxSample {
    int32_t t;
    int32_t a, b;
    int32_t lx, ly;
};

// The test side of the program's random generator.
struct Lcg {
    uint32_t state;
    int32_t Next() {
        state = state * 214013u + 2531011u;
        return static_cast<int32_t>((state >> 16) & 32767u);
    }
};

TEST_F(SceneTest, FairyLanceFollowsItsTimetable) {
    const std::vector<int32_t> times{0, 199, 200, 750, 1100, 1500, 2000, 3000, 3750, 4200, 4500, 5250, 5500, 6000};
    struct Case {
        std::string script;  // input, from the scene's start
        int32_t lastPass;    // the time of the last pass that ran a frame
    } cases[] = {
        {"", 6000},
        {"+500 key 13 down\n+40 key 13 up\n+768 key 13 down\n+32 key 13 up\n", 1296},
    };
    for (const Case& c : cases) {
        PassStartGate();
        calls().clear();
        stepApp->steps = c.script.empty() ? StepsThrough(times) : std::deque<int32_t>{};
        const int32_t t0 = Now();
        std::vector<BoxSample> samples;
        stepApp->onFrame = [&](int32_t read) {
            KestSprite* l = AtOrder(100);
            samples.push_back({read - t0, Shown(AtOrder(111)), Shown(AtOrder(110)),
                               l != nullptr ? static_cast<int32_t>(l->GetPosition()[0]) : 0,
                               l != nullptr ? static_cast<int32_t>(l->GetPosition()[1]) : 0});
        };
        if (!c.script.empty()) Script(c.script);
        EXPECT_EQ(Exec("$ef_fairylance"), KEST_SC_SEQ_CONTINUE);
        stepApp->onFrame = nullptr;
        ASSERT_GE(samples.size(), 3u);
        // The loop's frames, then the two frames of the freeze on full white.
        const size_t loop = samples.size() - 2;
        EXPECT_EQ(samples[loop - 1].t, c.lastPass) << c.script;
        for (size_t i = 0; i < loop; ++i) {
            const int32_t t = samples[i].t;
            const int32_t u = t - 3000;
            int32_t a = t < 1500 ? E(1, 1500, t, 255, 0) : -1;
            int32_t b = t < 200 ? 255 : t < 2000 ? E(0, 1800, t - 200, 255, 0) : -1;
            if (t > 4200) b = E(3, 1800, t - 4200, 0, 255);
            if (t > 5000) a = E(3, 500, t - 5500, 0, 255);
            EXPECT_EQ(samples[i].a, a) << "A at " << t;
            EXPECT_EQ(samples[i].b, b) << "B at " << t;
            const float s = Ef(4, 1500, u, 1.0f, 0.5f);
            const int32_t x = E(2, 3500, t, 0, -867) + E(4, 1500, u, 0, 394);
            const int32_t y = E(2, 3500, t, 0, -1850) + E(4, 1500, u, 0, 323);
            EXPECT_EQ(samples[i].lx, static_cast<int32_t>(static_cast<float>(x) * s)) << "L at " << t;
            EXPECT_EQ(samples[i].ly, static_cast<int32_t>(static_cast<float>(y) * s)) << "L at " << t;
        }
        for (size_t i = loop; i < samples.size(); ++i) EXPECT_EQ(samples[i].a, 255);
        EXPECT_EQ(calls(), (std::vector<std::string>{"requests 0", "requests 1"}));
        // Every object of the scene leaves with the next frame.
        stepApp->step = 16;
        KestRunFrame();
        KestRunFrame();
        for (int32_t order : {99, 100, 110, 111}) EXPECT_EQ(AtOrder(order), nullptr) << order;
    }
}

TEST_F(SceneTest, LanceChargeEndsByItsVoiceTime) {
    struct Case {
        std::string voice;
        int32_t n;
        int32_t d;
    } cases[] = {{"", 9000, 0}, {"x.wav", 9000, 2208}, {"x.wav", 0, -6792}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.voice + " " + std::to_string(c.n));
        calls().clear();
        stepApp->step = 20;
        int32_t t0 = -1;
        std::vector<BoxSample> samples;
        std::vector<int32_t> bands;  // G's x plus its band's offset
        stepApp->onFrame = [&](int32_t read) {
            KestSprite* a = AtOrder(111);
            // The main phase starts after the 1600 ms charge (80 frames of 20 ms).
            if (t0 < 0 && stepApp->frames == 81) t0 = read;
            if (t0 < 0) return;
            const int32_t t = read - t0;
            KestSprite* g = AtOrder(100);
            static const int32_t kBands[3] = {1600, 1000, 400};
            bands.push_back(static_cast<int32_t>(g->GetPosition()[0]) + kBands[(t / 33) % 3]);
            samples.push_back({t, Shown(a), Shown(AtOrder(110)), 0, 0});
        };
        stepApp->frames = 0;
        EXPECT_EQ(Exec("$ef_lancecharge", {c.voice, std::to_string(c.n)}), KEST_SC_SEQ_CONTINUE);
        stepApp->onFrame = nullptr;
        ASSERT_GE(samples.size(), 3u);
        const size_t loop = samples.size() - 2;
        const int32_t d = c.d;
        // The last pass that ran a frame is the last at or before d + 7000.
        EXPECT_LE(samples[loop - 1].t, d + 7000);
        EXPECT_GT(samples[loop - 1].t + 20, d + 7000);
        bool aShownLate = false;
        for (size_t i = 0; i < loop; ++i) {
            const int32_t t = samples[i].t;
            int32_t a = t < 1000 ? E(1, 1000, t, 255, 0) : -1;
            int32_t b = t < 200 ? 255 : t < 1500 ? E(0, 1300, t - 200, 255, 0) : -1;
            if (t > d + 5700) b = E(3, 1300, t - (d + 5700), 0, 255);
            if (t > d + 6500) a = E(3, 2500, t - (d + 4500), 0, 255);
            EXPECT_EQ(samples[i].a, a) << "A at " << t;
            EXPECT_EQ(samples[i].b, b) << "B at " << t;
            EXPECT_GE(bands[i], 0);
            EXPECT_LT(bands[i], 400);
            if (t > d + 6500 && !aShownLate) {
                aShownLate = true;
                EXPECT_GE(a, 176);
            }
        }
        EXPECT_EQ(calls(), (std::vector<std::string>{"requests 0", "requests 1"}));
    }
    // A shows at 176 when it first appears one millisecond after d + 6500.
    EXPECT_EQ(E(3, 2500, 2001, 0, 255), 176);
}

TEST_F(SceneTest, BattlePanSlidesAndSetsTheBackground) {
    IKCDBNode* page = recording->GetPageNode();
    page->GetLong("plane/bg/no")->Set(7);
    // Another direction, or none: nothing but the request switch.
    for (const char* direction : {"lr", "", "RL "}) {
        calls().clear();
        const int32_t frames = stepApp->frames;
        EXPECT_EQ(Exec("$ef_sentou", {direction, "1000"}), KEST_SC_SEQ_CONTINUE);
        EXPECT_EQ(stepApp->frames, frames) << direction;
        EXPECT_EQ(page->GetLong("plane/bg/no")->Get(), 7);
        EXPECT_EQ(calls(), (std::vector<std::string>{"requests 0", "requests 1"})) << direction;
    }
    // No time: no frame of sliding, the background at once; a negative time is logged.
    for (const char* time : {"0", "-5"}) {
        calls().clear();
        const int32_t frames = stepApp->frames;
        EXPECT_EQ(Exec("$ef_sentou", {"RL", time}), KEST_SC_SEQ_CONTINUE);
        EXPECT_EQ(stepApp->frames, frames) << time;
        EXPECT_EQ(page->GetLong("plane/bg/no")->Get(), 5061);
        EXPECT_EQ(calls(), (std::vector<std::string>{"requests 0", "bg 5061 0", "requests 1"})) << time;
    }
    KestSystemLog().Close();
    const std::string log = kest_test::ReadFile(dir / "log_system.txt");
    EXPECT_NE(log.find("battle pan time -5 ms held to 0 ms"), std::string::npos) << log;
    EXPECT_EQ(log.find("time 0 ms held"), std::string::npos) << log;

    // "LR" over 1000 ms: the picture under the stage's root sprite slides from 0 to -400.
    KestRunFrame();
    KestRunFrame();
    calls().clear();
    stepApp->steps = StepsThrough({0, 500, 999});
    const int32_t t0 = Now();
    std::vector<std::pair<int32_t, int32_t>> xs;
    stepApp->onFrame = [&](int32_t read) {
        for (KestJob* job : Children(scenes->GetRootSprite())) {
            auto* pan = dynamic_cast<KestSpriteBg*>(job);
            if (pan != nullptr && job->GetOrder() == 0 && pan->GetSize()[0] == 1200) {
                xs.emplace_back(read - t0, static_cast<int32_t>(pan->GetPosition()[0]));
            }
        }
    };
    EXPECT_EQ(Exec("$ef_sentou", {"LR", "1000"}), KEST_SC_SEQ_CONTINUE);
    stepApp->onFrame = nullptr;
    EXPECT_EQ(xs, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {500, E(4, 1000, 500, 0, -400)}, {999, E(4, 1000, 999, 0, -400)}}));
    EXPECT_EQ(page->GetLong("plane/bg/no")->Get(), 5064);
    EXPECT_EQ(calls(), (std::vector<std::string>{"requests 0", "bg 5064 0", "requests 1"}));
}

// --- The lullaby scene ---

class SongSceneTest : public SceneTest {
public:
    void SetUp() override {
        SceneTest::SetUp();
        if (HasFatalFailure()) return;
        // The mask: opaque (alpha 200) over x < 400, clear elsewhere; the particles 20 x 20.
        KestDemoPicture mask(800, 600, 0x00000000);
        mask.Fill(0, 0, 400, 600, 0xC8000000);
        PutPicture("pic/ov/10111_l2.pgx", mask);
        PutPicture("pic/ov/10111_p1.pgx", KestDemoPicture(20, 20, 0xFFFFFFFF));
        PutPicture("pic/ov/10111_p2.pgx", KestDemoPicture(20, 20, 0xFFFFFFFF));
    }

    std::vector<ZSong_Particle*> Particles() {
        std::vector<ZSong_Particle*> out;
        for (KestJob* job : Children(root.get())) {
            if (auto* p = dynamic_cast<ZSong_Particle*>(job)) out.push_back(p);
        }
        return out;
    }
};

TEST_F(SongSceneTest, ParticlesFollowTheGeneratorAndThePath) {
    music->length = 200000;
    music->PlayFile("music/x.wav", false, 0, 0, 0);
    music->position = 1000;
    music->level[0] = 16000;
    music->level[1] = -5;
    music->level[2] = 40000;
    music->level[3] = 0;
    kp::SeedScriptRandom(1234);
    Lcg lcg{1234};
    std::vector<ref_ptr<ZSong_Particle>> made;
    for (int32_t i = 0; i < 8; ++i) {
        made.emplace_back(new ZSong_Particle(1000 * i, 50000));
        const float scale = 0.1f + 0.9f * static_cast<float>(lcg.Next() % 33) / 33.0f;
        const float radius = 0.8f + 0.4f * static_cast<float>(lcg.Next() % 100) / 100.0f;
        const float phase = static_cast<float>(lcg.Next() % 360) * 6.28318f / 360.0f;
        const float spin = 0.5f + 0.2f * static_cast<float>(lcg.Next() % 17) / 17.0f;
        const int32_t measure = lcg.Next() % 4;
        EXPECT_EQ(made[i]->GetScale(), scale);
        EXPECT_EQ(made[i]->GetRadiusFactor(), radius);
        EXPECT_EQ(made[i]->GetPhase(), phase);
        EXPECT_EQ(made[i]->GetSpin(), spin);
        EXPECT_EQ(made[i]->GetLevelMeasure(), measure);
        root->AddChild(made[i].get(), 200);
    }
    stepApp->step = 0;
    KestRunFrame();
    for (ZSong_Particle* p : {made[0].get(), made[3].get(), made[7].get()}) {
        const int32_t a = p->GetAge();
        const int32_t life = 50000;
        const float theta = static_cast<float>(a) / 1000.0f / 3.14159f * 0.5f * p->GetSpin() + p->GetPhase();
        const float r = p->GetRadiusFactor() * static_cast<float>(E(0, life, a, 450, 180));
        const float dx = r * std::sin(theta);
        const float dy = 0.25f * r * std::cos(theta);
        const float x = 0.876215934753418f * dx - 0.4819187521934509f * dy + static_cast<float>(E(0, life, a, 170, 640));
        const float y = 0.876215934753418f * dy + 0.4819187521934509f * dx + static_cast<float>(E(0, life, a, 745, -110));
        EXPECT_EQ(p->GetFront()->GetPosition()[0], x) << a;
        EXPECT_EQ(p->GetFront()->GetPosition()[1], y) << a;
        EXPECT_EQ(p->GetBack()->GetPosition()[0], x) << a;
        // The glow: the second channel of the chosen measure; masked only on the far half
        // inside the screen and the mask's opaque part.
        const int32_t levels[4] = {16001, -4, 40001, 1};
        int32_t glow = E(1, 32768, levels[p->GetLevelMeasure()], 80, 255);
        EXPECT_EQ(p->GetBack()->GetAlpha(), glow);
        if (std::cos(theta) < 0.0f && x >= 0.0f && x < 400.0f && y >= 0.0f && y < 600.0f) glow = (255 - 200) * glow / 255;
        EXPECT_EQ(p->GetFront()->GetAlpha(), glow) << a;
    }
    made.clear();
    KestRunFrame();
    EXPECT_EQ(Particles().size(), 8u) << "the particles keep themselves";
    // Past its lifetime a particle leaves; with the music's position at 0 all of them do.
    ref_ptr<ZSong_Particle> old(new ZSong_Particle(60000, 50000));
    root->AddChild(old.get(), 200);
    old.release();
    KestRunFrame();
    KestRunFrame();
    EXPECT_EQ(Particles().size(), 8u);
    music->Stop(0);
    KestRunFrame();
    KestRunFrame();
    EXPECT_EQ(Particles().size(), 0u);
}

TEST_F(SongSceneTest, MaskReadsStayInsideTheMaskPicture) {
    // A mask smaller than the screen: a far-half particle beyond it keeps its glow.
    KestDemoPicture small(100, 100, 0xFF000000);
    PutPicture("pic/ov/10111_l2.pgx", small);
    music->length = 200000;
    music->PlayFile("music/x.wav", false, 0, 0, 0);
    music->position = 1000;
    for (uint32_t seed = 1; seed < 60; ++seed) {
        kp::SeedScriptRandom(seed);
        ref_ptr<ZSong_Particle> p(new ZSong_Particle(0, 50000));
        const ZSong_Particle::Place place = p->PlaceAt(0);
        root->AddChild(p.get(), 200);
        stepApp->step = 0;
        KestRunFrame();
        const bool inMask = place.far && place.x >= 0.0f && place.x < 100.0f && place.y >= 0.0f && place.y < 100.0f;
        EXPECT_EQ(p->GetFront()->GetAlpha(), inMask ? 0 : 80) << seed;
        p->RemoveFromParent();
        KestRunFrame();
    }
}

TEST_F(SongSceneTest, SongSceneRunsOnTheMusicAndEndsOnASkip) {
    struct Case {
        const char* name;
        int32_t length;      // of the track; 0: none
        std::string script;  // input, from the scene's start
        int32_t endAt;       // about when the scene's last frame runs
    } cases[] = {
        // To 104000 ms of music, then 3000 + 1500 ms of waits and the 1500 ms fade.
        {"played", 110000, "", 104000 + 6000},
        // Input before the first 4000 ms of the loop, or from 101000 ms of music, is ignored.
        {"input ignored", 110000, "+4000 key 13 down\n+40 key 13 up\n+99460 key 13 down\n+40 key 13 up\n",
         104000 + 6000},
        // A skip: the white rises over 2000 ms, then the same waits and fade.
        {"skipped", 110000, "+10000 key 13 down\n+40 key 13 up\n", 10000 + 8000},
        // No track, or one that ends early, ends as a skip.
        {"no music", 0, "", 2000 + 8000},
        {"short track", 10000, "", 10000 + 8000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PassStartGate();
        for (ZSong_Particle* p : Particles()) p->RemoveFromParent();
        KestRunFrame();
        calls().clear();
        music->calls.clear();
        music->length = c.length;
        music->playing = false;
        music->position = 0;
        recording->GetGlobalNode()->DeleteData("cg/10111");
        stepApp->step = 50;
        const int32_t t0 = Now();
        std::vector<std::pair<int32_t, int32_t>> whites;  // (scene time, alpha)
        std::vector<int32_t> positions;                    // the music position after each frame
        std::set<ZSong_Particle*> seen;
        std::vector<ref_ptr<ZSong_Particle>> held;
        bool seeded = false;
        Lcg lcg{0};
        int32_t checked = 0;
        stepApp->onFrame = [&](int32_t read) {
            KestSprite* white = AtOrder(900);
            whites.emplace_back(read - t0, white != nullptr ? white->GetAlpha() : -1);
            for (ZSong_Particle* p : Particles()) {
                if (!seen.insert(p).second) continue;
                held.emplace_back(p);  // no later particle takes its address
                if (!seeded) {
                    // Seeded with the tick of the pass that made the first four.
                    seeded = true;
                    lcg.state = stepApp->tickBefore;
                }
                const bool initial = checked < 4;
                const int32_t first = lcg.Next();
                if (initial) {
                    EXPECT_EQ(p->GetAge(), first % 35000 + stepApp->step);
                    EXPECT_EQ(p->GetLifetime(), 50000);
                } else {
                    // The interval was drawn first; the lifetime follows the position read.
                    ASSERT_GE(positions.size(), 1u);
                    EXPECT_EQ(p->GetLifetime(), 40000 - positions.back() * 15000 / 104000);
                }
                const int32_t r[5] = {initial ? lcg.Next() : lcg.Next(), lcg.Next(), lcg.Next(), lcg.Next(), lcg.Next()};
                EXPECT_EQ(p->GetScale(), 0.1f + 0.9f * static_cast<float>(r[0] % 33) / 33.0f);
                EXPECT_EQ(p->GetRadiusFactor(), 0.8f + 0.4f * static_cast<float>(r[1] % 100) / 100.0f);
                EXPECT_EQ(p->GetPhase(), static_cast<float>(r[2] % 360) * 6.28318f / 360.0f);
                EXPECT_EQ(p->GetSpin(), 0.5f + 0.2f * static_cast<float>(r[3] % 17) / 17.0f);
                EXPECT_EQ(p->GetLevelMeasure(), r[4] % 4);
                ++checked;
            }
            positions.push_back(music->position);
        };
        if (!c.script.empty()) Script(c.script);
        EXPECT_EQ(Exec("$ef_dravin_song"), KEST_SC_SEQ_CONTINUE);
        stepApp->onFrame = nullptr;
        held.clear();
        EXPECT_EQ(recording->GetGlobalNode()->GetLong("cg/10111")->Get(), 1);
        EXPECT_EQ(calls(), (std::vector<std::string>{"requests 0", "requests 1"}));
        ASSERT_FALSE(music->calls.empty());
        EXPECT_EQ(music->calls[0], "PlayFile music/m90_komoriuta.wav 0 0 0 0");
        EXPECT_NE(std::find(music->calls.begin(), music->calls.end(), "Stop 500"), music->calls.end());
        EXPECT_EQ(std::count(music->calls.begin(), music->calls.end(), "Stop 5000"), std::string(c.name) == "skipped" ? 1 : 0);
        // The rise over 2000 ms from 0; the end fades the held white out over 1500 ms.
        EXPECT_EQ(whites[0].second, 0);
        EXPECT_EQ(whites[20].second, E(2, 2000, 1000, 0, 255));
        EXPECT_NEAR(whites.back().first, c.endAt, 200);
        EXPECT_EQ(whites.back().second, E(0, 1500, 1450, 255, 0));
        EXPECT_GE(checked, c.endAt > 50000 ? 40 : 4);
        // After the music stopped, the particles leave within a few frames, the layers are gone.
        stepApp->step = 16;
        for (int32_t i = 0; i < 3; ++i) KestRunFrame();
        EXPECT_TRUE(Particles().empty());
        for (int32_t order : {100, 150, 160, 300, 900}) EXPECT_EQ(AtOrder(order), nullptr) << order;
    }
}

// --- Screen commands ---

TEST_F(SceneTest, TutorialsShowTheirPagesOneInputEach) {
    KestDemoPicture nomal(9 * 10, 10, 0xFF000000);
    nomal.SetCells(9);
    PutPicture("pic/parts/tutorial/nomal.pgx", nomal);
    KestDemoPicture combo(4 * 10, 10, 0xFF000000);
    combo.SetCells(4);
    PutPicture("pic/parts/tutorial/combo.pgx", combo);
    PutPicture("pic/parts/tutorial/end.pgx", KestDemoPicture(10, 10, 0xFF000000));
    PutPicture("pic/parts/tutorial/non.pgx", KestDemoPicture(10, 10, 0xFF000000));
    struct Case {
        const char* word;
        int32_t pages;
    } cases[] = {{"$tutorial_n", 9}, {"$tutorial_c", 4}, {"$tutorial_end", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        PassStartGate();
        calls().clear();
        // A key every 700 ms, after each page's 500 ms fade.
        std::string script;
        for (int32_t i = 1; i <= c.pages; ++i) script += "+" + std::to_string(i == 1 ? 700 : 660) + " key 13 down\n+40 key 13 up\n";
        Script(script);
        std::vector<int32_t> cells;
        stepApp->onFrame = [&](int32_t) {
            auto* page = dynamic_cast<KestSpriteBg*>(AtOrder(100));
            RECT r{};
            if (page != nullptr && page->GetSourceRect(&r) == S_OK && (cells.empty() || cells.back() != r.left / 10)) {
                cells.push_back(r.left / 10);
            }
        };
        const int32_t start = Now();
        EXPECT_EQ(Exec(c.word), KEST_SC_SEQ_CONTINUE);
        stepApp->onFrame = nullptr;
        std::vector<int32_t> expected;
        for (int32_t i = 0; i < c.pages; ++i) expected.push_back(c.word == std::string("$tutorial_end") ? 0 : i);
        EXPECT_EQ(cells, expected);
        // One input per page: the command ends after the last page's key and the fade out.
        EXPECT_LT(Now() - start, 700 * (c.pages + 1) + 600);
        EXPECT_GE(Now() - start, 700 * c.pages);
        KestRunFrame();
        KestRunFrame();
        EXPECT_EQ(AtOrder(100), nullptr);
        EXPECT_EQ(calls().front(), "requests 0");
        EXPECT_EQ(calls().back(), "requests 1");
    }
}

TEST_F(SceneTest, MinigameAndStaffRollCallTheirScreens) {
    struct Case {
        std::vector<std::string> params;
        int32_t rank;
        const char* call;
    } cases[] = {
        {{"3", "7"}, 1, "start mode 2 song 7 bg 3 hard 1 option 1"},
        {{"3", "7"}, 0, "start mode 2 song 7 bg 3 hard 0 option 1"},
        {{}, 1, "start mode 2 song 0 bg 0 hard 1 option 1"},
    };
    // The game's own first line says how it was called (the fixture has no such song, so it
    // ends at once).
    std::vector<std::string> games;
    ZbSetEventSink([&games](const std::string& line) { games.push_back(line); });
    for (const Case& c : cases) {
        recording->GetGlobalNode()->GetLong("game/rank")->Set(c.rank);
        AvgStandInCalls().clear();
        music->calls.clear();
        std::vector<int32_t> veil;
        stepApp->step = 16;
        const int32_t start = Now();
        int32_t whiteAt = -1;
        stepApp->onFrame = [&](int32_t read) {
            KestSprite* box = AtOrder(3);
            if (box != nullptr && box->GetAlpha() == 255 && whiteAt < 0) whiteAt = read - start;
        };
        games.clear();
        EXPECT_EQ(Exec("$zb_start", c.params), KEST_SC_SEQ_CONTINUE);
        stepApp->onFrame = nullptr;
        ASSERT_FALSE(games.empty());
        EXPECT_EQ(games.front(), c.call);
        EXPECT_EQ(music->calls.front(), "Stop 500");
        EXPECT_GE(whiteAt, 200);
        EXPECT_LT(whiteAt, 200 + 16);
    }
    // The staff roll's game: skipping allowed once the game was finished before.
    for (const auto& [count, option] : std::vector<std::pair<int32_t, std::string>>{{0, "option 0"}, {2, "option 1"}}) {
        recording->GetGlobalNode()->GetLong("exitcount")->Set(count);
        games.clear();
        calls().clear();
        EXPECT_EQ(Exec("$staffroll"), KEST_SC_SEQ_CONTINUE);
        ASSERT_FALSE(games.empty());
        EXPECT_EQ(games.front().rfind("start mode 0 ", 0), 0u) << games.front();
        EXPECT_NE(games.front().find(option), std::string::npos) << games.front();
        EXPECT_EQ(calls().front(), "requests 0");
        EXPECT_EQ(calls().back(), "requests 1");
        // The stage now shows the white overlap, the first stand slot emptied.
        EXPECT_EQ(std::string(recording->GetPageNode()->GetString("plane/overlap/name")->Get()), "bg/w.pgx");
    }
    ZbSetEventSink(nullptr);
}

}  // namespace
