// The scene director's drawing. A typical frame of a page: the stage with an opaque background,
// three standing pictures on their scene layers, the plain text window with a name and three
// lines, all under the scene fader holding a cross fade at level 128, the whole stage redrawn
// by one frame pass; beside it the floor, a memcpy of the bytes that frame must touch (every
// draw's pixels read and written, four bytes each, counted from the layout). Then a scene
// layer with two full-screen pictures in the middle of a cross-fade beside pixman compositing
// the same two pictures through solid masks of the same alphas onto x8r8g8b8; and the
// colour-table filter recolouring a whole 800 x 600 frame; one whole page through the page
// player (background cross fade, voice, music ramp) on the headless virtual clock, and the
// auto-play wait of a page text. The stands and defocused backgrounds: director_stands.h.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/counter.h"
#include "core/guids.h"
#include "core/interface_mng.h"
#include "core/root_job.h"
#include "core/singleton.h"
#include "data/cdb.h"
#include "director/kest_sc_director.h"
#include "director/sc_scene_layer.h"
#include "director/sc_sepia_sprite.h"
#include "platform/headless.h"
#include "platform/present.h"
#include "platform/text.h"
#include "render/bg.h"
#include "render/kest_scene_fader.h"
#include "render/rect_ops.h"
#include "render/sf_cross_fade.h"
#include "scenario/sc_scenario.h"
#include "sprite/sprite_bg.h"
#include "tools/common/bench_engine.h"
#include "tools/common/default_fonts.h"
#include "tools/common/game_setup.h"
#include "tools/common/plain_text_window.h"
#include "tools/common/wave_writer.h"

#include "director_stands.h"  // the stand and defocus benchmarks

#ifdef KEST_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 600;
// The alphas of the outgoing and incoming picture about 40 % into a fade.
constexpr uint8_t kOutgoingAlpha = 160;
constexpr uint8_t kIncomingAlpha = 128;

KestInterfaceMng& Manager() {
    setenv("KEST_PLATFORM", "headless", 0);
    return KestBenchEngine();
}

uint32_t Pixel(int32_t x, int32_t y, uint32_t seed) {
    return 0xFF000000u | uint32_t((x * 5 + seed) & 0xFF) << 16 | uint32_t((y * 9) & 0xFF) << 8 |
           uint32_t((x ^ y ^ seed) & 0xFF);
}

ref_ptr<IKBg> Picture(uint32_t seed) {
    ref_ptr<IKBg> picture = KestCreateBgSized(kWidth, kHeight, false, false);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) picture->GetRowTable()[y][x] = Pixel(x, y, seed);
    return picture;
}

// A cross fade held at level 128 whatever the clock says (the linear fade 126 ms into 255).
class HeldCrossFade : public SfCrossFade {
public:
    HeldCrossFade() : SfCrossFade(0) {}
    HRESULT Step(int32_t, int32_t, IKBg* frame) override { return SfCrossFade::Step(255, 126, frame); }
};

// A standing picture: an opaque body in an ellipse with a soft edge, clear around it.
ref_ptr<IKBg> StandPicture(uint32_t seed) {
    constexpr int32_t w = 360;
    constexpr int32_t h = 560;
    ref_ptr<IKBg> picture = KestCreateBgSized(w, h, true, false);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const float dx = (x - w / 2) / float(w / 2);
            const float dy = (y - h / 2) / float(h / 2);
            const float d = dx * dx + dy * dy;
            const uint32_t a = d >= 1.0f ? 0 : (d <= 0.8f ? 255 : uint32_t((1.0f - d) / 0.2f * 255.0f));
            picture->GetRowTable()[y][x] = a << 24 | (Pixel(x, y, seed) & 0xFFFFFF);
        }
    }
    return picture;
}

// The on-screen area of a sprite of size w x h at (x, y).
int64_t Visible(int32_t x, int32_t y, int32_t w, int32_t h) {
    RECT r{x, y, x + w, y + h};
    const RECT screen{0, 0, kWidth, kHeight};
    if (!KestRectIntersect(r, r, screen)) return 0;
    return int64_t(r.right - r.left) * (r.bottom - r.top);
}

// The stage of a page as the director builds it, under the scene fader mid-transition.
struct TypicalStage {
    ref_ptr<IKCounter> counter;
    ref_ptr<KestRootJob> root;
    ref_ptr<KestSprite> stage;
    ref_ptr<KestScLayer> bgLayer;
    ref_ptr<KestSpriteBg> background;
    ref_ptr<KestScLayer> standLayers[3];
    ref_ptr<KestStxSprite> stands[3];
    ref_ptr<PlainTextWindow> window;
    ref_ptr<KestSpriteEffector> effector;
    ref_ptr<EfSceneFaderPlugin> fader;
    ref_ptr<HeldCrossFade> fade;
    int64_t bytesTouched = 0;
    std::string error;

    TypicalStage() {
        Manager();
        if (!KestPublishDefaultFonts(error)) return;
        // The clock of the layers, the text and the fader: it never moves here.
        if (FAILED(KestCreateInstance<IKCounter>(CLSID_KestCounter, counter)) || counter.get() == nullptr) {
            error = "no counter";
            return;
        }
        KestRegisterInstance(IID_KestCounterInstance, counter.get());
        root.reset(new KestRootJob());
        const int32_t size[2] = {kWidth, kHeight};
        root->Init(size);
        stage.reset(new KestSprite());
        root->AddChild(stage.get(), 0);
        bgLayer.reset(new KestScLayer());
        stage->AddChild(bgLayer.get(), 0);
        background = KestCreateSpriteBg();
        ref_ptr<IKBg> bg = Picture(3);
        background->SetBgCell(bg.get());
        bgLayer->SetSprite(background.get(), 0);
        // Draws: the opaque background is copied (one read, one write per pixel).
        int64_t accesses = Visible(0, 0, kWidth, kHeight) * 2;
        // Three stand sprites of one generated standing-picture file: the body and an eye patch.
        Services();
        static const std::vector<uint8_t> file = MakeStandFile(PngOf(StandPicture(11).get()), 360, 560, 120, 100);
        ref_ptr<KestStxFile> stx = OpenStandBytes(file, "typical.stx");
        const int32_t centres[3] = {-200, 0, 200};
        for (int i = 0; i < 3; ++i) {
            standLayers[i].reset(new KestScLayer());
            stage->AddChild(standLayers[i].get(), 5 + i);
            stands[i].reset(new KestStxSprite());
            stands[i]->SetStxFile(stx.get());
            stands[i]->STX_SetStand("casual", 0, 0, 0);
            if (stands[i]->GetData().faces.size() != 3) {
                error = "the standing-picture file does not compose (modules of build/game missing?)";
                return;
            }
            standLayers[i]->SetSprite(stands[i].get(), 0);
            KestPlaneInfo info;
            info.x = 400 + centres[i] - 180;
            standLayers[i]->SetPlaneInfo(&info);
            // Blended: source and target read, target written; the eye patch likewise.
            accesses += Visible(info.x, 40, 360, 560) * 3 + Visible(info.x + 120, 140, 120, 60) * 3;
        }
        window.reset(new PlainTextWindow());
        stage->AddChild(window.get(), 100);
        window->SetName(kp::Lit("ミオ"), kp::Lit("ミオ"));
        window->SetText(kp::Lit("朝の光が窓から差し込んで、部屋の中をやわらかく照らしていた。\\n"
                                "彼女は小さくあくびをして、まだ眠そうな目をこすりながら起き上がった。\\n"
                                "今日は特別な日になる、そんな予感がしていた。"));
        // The fader's effector freezes the first frame, then holds the fade.
        effector.reset(new KestSpriteEffector());
        fader.reset(new EfSceneFaderPlugin());
        effector->SetPlugin(fader.get());
        root->AddChild(effector.get(), EfSceneFaderPlugin::kEffectorOrder);
        for (int i = 0; i < 3; ++i) root->FramePass();
        window->RequestFinish(0);
        fade.reset(new HeldCrossFade());
        fader->SetFader(fade.get(), 1000000);
        for (int i = 0; i < 6; ++i) root->FramePass();
        if (fade->GetLevel() != 128 || fader->GetPhaseCount() < 3) {
            error = "the fade is not held at level 128 (level " + std::to_string(fade->GetLevel()) + ", phase " +
                    std::to_string(fader->GetPhaseCount()) + ")";
            return;
        }
        // The box is blended onto the target; each glyph is blended from its picture.
        accesses += int64_t(PlainTextWindow::kWidth) * PlainTextWindow::kHeight * 2;
        int32_t lines = 0;
        for (KestTextSprite* text : {window->GetNameSprite(), window->GetTextSprite()}) {
            for (const KestTextCharRecord& c : text->GetChars()) {
                if (c.placed && c.IsBase()) accesses += int64_t(c.right - c.left) * (c.bottom - c.top) * 3;
            }
        }
        lines = int32_t(window->GetTextSprite()->GetLines().size());
        if (lines != 3) error = "the text has " + std::to_string(lines) + " lines, not 3";
        // The fade mixes the kept frame and the new one into the target.
        accesses += int64_t(kWidth) * kHeight * 3;
        bytesTouched = accesses * 4;
    }

    ~TypicalStage() {
        if (root) root->RemoveAllChildren();
    }
};

void BM_TypicalFrame800x600(benchmark::State& state) {
    TypicalStage scene;
    if (!scene.error.empty()) {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    for (auto _ : state) {
        scene.background->Invalidate();
        scene.root->FramePass();
        benchmark::ClobberMemory();
    }
    state.counters["bytes"] = double(scene.bytesTouched);
    state.SetBytesProcessed(state.iterations() * scene.bytesTouched);
}
BENCHMARK(BM_TypicalFrame800x600)->Unit(benchmark::kMillisecond);

void BM_FrameFloorMemcpy(benchmark::State& state) {
    int64_t bytes = 0;
    {
        TypicalStage scene;
        if (!scene.error.empty()) {
            state.SkipWithError(scene.error.c_str());
            return;
        }
        bytes = scene.bytesTouched;
    }
    std::vector<uint8_t> from(size_t(bytes), 0x5A);
    std::vector<uint8_t> to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.counters["bytes"] = double(bytes);
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_FrameFloorMemcpy)->Unit(benchmark::kMillisecond);

void BM_LayerCrossFade800x600(benchmark::State& state) {
    Manager();
    ref_ptr<KestRootJob> root(new KestRootJob());
    const int32_t size[2] = {kWidth, kHeight};
    root->Init(size);
    ref_ptr<KestScLayer> layer(new KestScLayer());
    root->AddChild(layer.get(), 0);
    ref_ptr<IKBg> pictures[2] = {Picture(0), Picture(77)};
    ref_ptr<KestSpriteBg> outgoing = KestCreateSpriteBg();
    ref_ptr<KestSpriteBg> incoming = KestCreateSpriteBg();
    outgoing->SetBgCell(pictures[0].get());
    incoming->SetBgCell(pictures[1].get());
    // The layer's two children as a fade leaves them between two steps (no clock runs here).
    layer->SetSprite(outgoing.get(), 0);
    layer->AddChild(incoming.get(), 0);
    outgoing->SetAlpha(kOutgoingAlpha);
    incoming->SetAlpha(kIncomingAlpha);
    root->FramePass();
    root->FramePass();
    for (auto _ : state) {
        outgoing->Invalidate();
        incoming->Invalidate();
        root->FramePass();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
    root->RemoveAllChildren();
}
BENCHMARK(BM_LayerCrossFade800x600)->Unit(benchmark::kMillisecond);

#ifdef KEST_HAVE_PIXMAN
void BM_PixmanTwoPictureFade800x600(benchmark::State& state) {
    std::vector<uint32_t> a(size_t(kWidth) * kHeight);
    std::vector<uint32_t> b(a.size());
    std::vector<uint32_t> dst(a.size(), 0xFF000000u);
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            a[size_t(y) * kWidth + size_t(x)] = Pixel(x, y, 0);
            b[size_t(y) * kWidth + size_t(x)] = Pixel(x, y, 77);
        }
    }
    pixman_image_t* sa = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, a.data(), kWidth * 4);
    pixman_image_t* sb = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, b.data(), kWidth * 4);
    pixman_image_t* d = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, dst.data(), kWidth * 4);
    const pixman_color_t ma{0, 0, 0, uint16_t(kOutgoingAlpha * 257)};
    const pixman_color_t mb{0, 0, 0, uint16_t(kIncomingAlpha * 257)};
    pixman_image_t* maskA = pixman_image_create_solid_fill(&ma);
    pixman_image_t* maskB = pixman_image_create_solid_fill(&mb);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, sa, maskA, d, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        pixman_image_composite32(PIXMAN_OP_OVER, sb, maskB, d, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
    for (pixman_image_t* image : {sa, sb, d, maskA, maskB}) pixman_image_unref(image);
}
BENCHMARK(BM_PixmanTwoPictureFade800x600)->Unit(benchmark::kMillisecond);
#endif

void BM_SepiaRecolour800x600(benchmark::State& state) {
    Manager();
    ref_ptr<IKBg> frame = Picture(5);
    ref_ptr<KestScSepiaSprite> sepia(new KestScSepiaSprite(nullptr));
    sepia->SetSize(kWidth, kHeight);
    sepia->UpdateWorldState(nullptr, nullptr);
    const RECT all{0, 0, kWidth, kHeight};
    for (auto _ : state) {
        sepia->Draw(frame.get(), sepia->GetWorldState(), &all);
        benchmark::DoNotOptimize(frame->GetBits());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_SepiaRecolour800x600)->Unit(benchmark::kMillisecond);

}  // namespace

// ---- pages ----

namespace {

// The auto-play wait of a 400-character page text: kana, kanji, full-width and ASCII.
void BM_CalcAutoWait400(benchmark::State& state) {
    std::string text;
    const char* pieces[] = {"\x82\xA0", "\x88\xA2", "\x97\xA4", "\x82\x50", "a", "\x81\x42", "\x82\xF1", "."};
    for (int i = 0; text.size() < 1000 && i < 400; ++i) text += pieces[i % 8];
    Manager();
    ref_ptr<IKCounter> counter(new KestCounter());  // the director's page counter reads it
    KestIfSingleton<IKCounter>::Set(IID_KestCounterInstance, counter.get());
    {
        ref_ptr<KestScDirector> director(new KestScDirector());
        for (auto _ : state) benchmark::DoNotOptimize(director->CalcAutoWait(text.c_str()));
    }
    KestIfSingleton<IKCounter>::Set(IID_KestCounterInstance, nullptr);
    state.SetItemsProcessed(state.iterations() * 400);
}
BENCHMARK(BM_CalcAutoWait400);

// A player that hands out hand-made page nodes (no script): each page changes the background
// and the music's volume and names a voice.
class BenchPlayer : public KestScenario {
public:
    BenchPlayer() : table_(KestCreateCDBNode()), global_(KestCreateCDBNode()), settings_(KestCreateCDBNode()) {
        table_->GetString("bg/1/filename")->Set("bg/bg1.png");
        table_->GetString("bg/2/filename")->Set("bg/bg2.png");
        table_->GetString("music/1/filename")->Set("bgm.wav");
        table_->GetLong("music/1/loop")->Set(1);
        global_->GetString("config/screen/screen_effect")->Set("high");
        for (int i = 0; i < 2; ++i) {
            pages_[i] = KestCreateCDBNode();
            pages_[i]->GetLong("plane/bg/no")->Set(i + 1);
            pages_[i]->GetLong("music/no")->Set(1);
            pages_[i]->GetLong("music/volume")->Set(i == 0 ? 0 : -1000);
            pages_[i]->GetLong("page_setting/music_fade/volchange_time")->Set(500);
            pages_[i]->GetString("text/voice")->Set("v.wav");
        }
    }
    IKCDBNode* GetSettingsNode() override { return settings_.get(); }
    IKCDBNode* GetTableNode() override { return table_.get(); }
    IKCDBNode* GetGlobalNode() override { return global_.get(); }
    IKCDBNode* GetPageNode() override { return pages_[current_].get(); }
    IKCDBNode* GetPrevPageNode() override { return pages_[1 - current_].get(); }
    int32_t GetSkipMode() override { return 0; }
    void Next() { current_ = 1 - current_; }

private:
    ref_ptr<IKCDBNode> table_, global_, settings_, pages_[2];
    int current_ = 0;
};

void PutFile(const std::filesystem::path& path, const kestwave::Bytes& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

kestwave::Bytes Wave(int32_t ms) {
    std::vector<int16_t> samples(static_cast<size_t>(ms) * 441 / 10 * 2);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>((i % 200) * 100 - 10000);
    return kestwave::PcmWave16(samples, 2, 44100);
}

// One whole page through PlayPage on the headless virtual clock: the background changes with
// its cross fade (600 ms), a voice starts, the music ramps to the page's volume. Time per page.
// The game folder is a temporary one with the build's modules and its own pictures and sounds.
void BM_PagePlay(benchmark::State& state) {
    setenv("KEST_PLATFORM", "headless", 1);
    namespace fs = std::filesystem;
    const fs::path build = fs::read_symlink("/proc/self/exe").parent_path().parent_path();
    const fs::path folder = fs::temp_directory_path() / ("kest-bench-page-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "pic/bg");
    fs::copy(build / "game/module", folder / "module", fs::copy_options::recursive);
    PutFile(folder / "voice/v.wav", Wave(200));
    PutFile(folder / "music/bgm.wav", Wave(2000));
    for (uint32_t seed : {1u, 2u}) {
        std::vector<uint32_t> pixels(size_t(kWidth) * kHeight);
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x) pixels[size_t(y) * kWidth + x] = Pixel(x, y, seed);
        kp::WritePng((folder / ("pic/bg/bg" + std::to_string(seed) + ".png")).string(), pixels.data(), kWidth, kHeight);
    }
    {
        KestGameSetup game(folder.string());
        std::string error;
        if (!game.StartEngine(error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        ref_ptr<BenchPlayer> player(new BenchPlayer());
        ref_ptr<KestScDirector> director(new KestScDirector());
        director->Init(player.get());
        director->Start();
        for (auto _ : state) {
            player->Next();
            benchmark::DoNotOptimize(director->PlayPage());
        }
        director->Stop();
        director->Term();
    }
    std::filesystem::remove_all(folder);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PagePlay)->Unit(benchmark::kMillisecond);


}  // namespace
