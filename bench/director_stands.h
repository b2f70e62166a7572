// Part of bench-director (included by director.cpp): the stage's stands and defocused
// backgrounds, and the standing-picture files of the typical frame. The defocus filter at radius 7 on the half-size background beside the engine's
// box blur of the same reach (15 x 15); the whole defocused background built, and taken from
// the picture cache; ten stand sprites of one generated standing-picture file with the picture
// cache cleared (every layer decoded) or warm; one move step of ten stands under way.
// Standing-picture files need the cipher and loader modules of the build's game folder.
#pragma once
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/class_registry.h"
#include "core/counter.h"
#include "core/guids.h"
#include "core/interface_mng.h"
#include "data/cdb.h"
#include "data/mem_stream.h"
#include "director/bg_filter.h"
#include "director/stand_mng.h"
#include "director/stx_sprite.h"
#include "platform/path.h"
#include "platform/picture_codec.h"
#include "render/bg_mng.h"
#include "render/blend_tables.h"
#include "tools/common/scene_picture.h"
#include "tools/common/stx_writer.h"

namespace {

ref_ptr<IKBg> ScenePicture(int32_t w, int32_t h) {
    ref_ptr<IKBg> picture = KestCreateBgSized(w, h, false, false);
    const std::vector<uint32_t> pixels = kest_tools::MakeScenePicture(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) picture->GetRowTable()[y][x] = pixels[size_t(y) * w + x] | 0xFF000000u;
    return picture;
}

// The modules, a published picture manager and counter, once.
KestBgMng* Services() {
    static ref_ptr<KestBgMng> pictures;
    static ref_ptr<KestCounter> clock;
    if (!pictures) {
        if (KestGetInterfaceMng() == nullptr) KestCreateInterfaceMng();
        KestRegisterEngineClasses();
        KestBuildBlendTables();
        const std::string own = kp::GameDir();
        kp::SetGameDir(own + "/../game");
        KestGetInterfaceMng()->LoadModule("module/secure.dll");
        KestGetInterfaceMng()->LoadModule("module/loader.dll");
        // The standing-picture files are loaded by name (so their pictures are cached) from a
        // folder of their own.
        static const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("kest-bench-stands-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        kp::SetGameDir(folder.string());
        pictures = ref_ptr<KestBgMng>(new KestBgMng());
        KestRegisterInstance(IID_KestBgMngInstance, pictures.get());
        clock = ref_ptr<KestCounter>(new KestCounter());
        KestRegisterInstance(IID_KestCounterInstance, clock.get());
    }
    return pictures.get();
}

std::vector<uint8_t> Png(int32_t w, int32_t h, uint32_t seed) {
    kp::PictureData p;
    p.width = w;
    p.height = h;
    p.alpha = true;
    const std::vector<uint32_t> pixels = kest_tools::MakeScenePicture(w + int32_t(seed), h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) p.pixels.push_back(pixels[size_t(y) * (w + seed) + x]);
    std::vector<uint8_t> out;
    kp::EncodePng(p, out);
    return out;
}

// The picture as a PNG with its alpha channel.
std::vector<uint8_t> PngOf(IKBg* picture) {
    kp::PictureData p;
    picture->QuerySize(&p.width, &p.height);
    p.alpha = true;
    for (int32_t y = 0; y < p.height; ++y) p.pixels.insert(p.pixels.end(), picture->GetRowTable()[y], picture->GetRowTable()[y] + p.width);
    std::vector<uint8_t> out;
    kp::EncodePng(p, out);
    return out;
}

// A standing-picture file: the body (w x h, cloth "casual") and face 0 of three 120 x 60 eye
// layers at (eyeLeft, eyeTop) with the option "eye".
std::vector<uint8_t> MakeStandFile(const std::vector<uint8_t>& bodyPng, int32_t w, int32_t h, int32_t eyeLeft,
                                   int32_t eyeTop) {
    ref_ptr<IKCDBNode> info = KestCreateCDBNode();
    auto rect = [&](const std::string& path, int32_t l, int32_t t, int32_t r, int32_t b) {
        IKCDBDataLongArray* a = info->GetLongArray(path.c_str());
        a->SetAt(l, 0);
        a->SetAt(t, 1);
        a->SetAt(r, 2);
        a->SetAt(b, 3);
    };
    rect("StxInfo/rect", 0, 0, w, h);
    info->GetLong("StxInfo/face/0")->Set(0);
    info->GetStringArray("StxInfo/base/0/cloth/casual")->SetAt("body", 0);
    std::vector<KestStxMember> members = {{"body.png", bodyPng}};
    rect("LayerInfo/body/0/rect", 0, 0, w, h);
    info->GetString("LayerInfo/body/0/filename")->Set("body.png");
    for (int32_t i = 0; i < 3; ++i) {
        const std::string name = "eye" + std::to_string(i);
        info->GetStringArray("StxInfo/base/0/face/0")->SetAt(name.c_str(), i);
        info->GetString(("LayerInfo/" + name + "/0/filename").c_str())->Set((name + ".png").c_str());
        rect("LayerInfo/" + name + "/0/rect", eyeLeft, eyeTop, eyeLeft + 120, eyeTop + 60);
        members.push_back({name + ".png", Png(120, 60, uint32_t(i + 1))});
    }
    info->GetString("LayerInfo/eye0/0/option")->Set("eye");
    std::vector<uint8_t> file;
    std::string error;
    KestWriteStx(info.get(), members, false, file, error);
    return file;
}

// A 400 x 600 stand with its eyes at (140, 100).
const std::vector<uint8_t>& StandFile() {
    static const std::vector<uint8_t> file = MakeStandFile(Png(400, 600, 0), 400, 600, 140, 100);
    return file;
}

// The bytes written as the game file <name> and loaded by that name.
ref_ptr<KestStxFile> OpenStandBytes(const std::vector<uint8_t>& bytes, const char* name) {
    Services();
    std::ofstream(std::filesystem::path(kp::GameDir()) / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    ref_ptr<KestStxFile> file(new KestStxFile());
    file->Load(name);
    return file;
}

ref_ptr<KestStxFile> OpenStand() { return OpenStandBytes(StandFile(), "stand.stx"); }

void BM_Defocus400x300R7(benchmark::State& state) {
    Services();
    ref_ptr<IKBg> half = ScenePicture(400, 300);
    ref_ptr<IKBg> out = KestCreateBg();
    for (auto _ : state) {
        BgFocusOutFilter(half.get(), 7).Apply(out.get());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 400 * 300);
}
BENCHMARK(BM_Defocus400x300R7)->Unit(benchmark::kMillisecond);

void BM_KestBlur15x15_400x300(benchmark::State& state) {
    Services();
    ref_ptr<IKBg> half = ScenePicture(400, 300);
    for (auto _ : state) {
        half->Blur(7, 7, 7, 7, nullptr);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 400 * 300);
}
BENCHMARK(BM_KestBlur15x15_400x300)->Unit(benchmark::kMillisecond);

// As the director does it: the cache first, else built and added.
void DefocusedBg(IKBgMng* pictures, IKBg* picture, ref_ptr<IKBg>& shown) {
    IKBg* cached = nullptr;
    if (SUCCEEDED(pictures->FindCached("boke_bg:1:1", &cached))) {
        shown.attach(cached);
        return;
    }
    shown = KestMakeDefocusedBg(picture);
    pictures->AddToCache("boke_bg:1:1", shown.get(), 5);
}

void BM_DefocusedBg800x600Cold(benchmark::State& state) {
    KestBgMng* pictures = Services();
    ref_ptr<IKBg> picture = ScenePicture(800, 600);
    for (auto _ : state) {
        pictures->ClearCache();
        ref_ptr<IKBg> shown;
        DefocusedBg(pictures, picture.get(), shown);
        benchmark::DoNotOptimize(shown.get());
    }
    pictures->ClearCache();
}
BENCHMARK(BM_DefocusedBg800x600Cold)->Unit(benchmark::kMillisecond);

void BM_DefocusedBg800x600Cached(benchmark::State& state) {
    KestBgMng* pictures = Services();
    ref_ptr<IKBg> picture = ScenePicture(800, 600);
    ref_ptr<IKBg> first;
    DefocusedBg(pictures, picture.get(), first);
    for (auto _ : state) {
        ref_ptr<IKBg> shown;
        DefocusedBg(pictures, picture.get(), shown);
        benchmark::DoNotOptimize(shown.get());
    }
    pictures->ClearCache();
}
BENCHMARK(BM_DefocusedBg800x600Cached)->Unit(benchmark::kMicrosecond);

void StandSprites(benchmark::State& state, bool cold) {
    KestBgMng* pictures = Services();
    ref_ptr<KestStxFile> file = OpenStand();
    KestStxData warm;
    file->GetData("casual", 0, &warm, false);  // the layers in the cache
    for (auto _ : state) {
        if (cold) pictures->ClearCache();
        for (int i = 0; i < 10; ++i) {
            ref_ptr<KestStxSprite> sprite(new KestStxSprite());
            sprite->SetStxFile(file.get());
            sprite->STX_SetStand("casual", 0, 0, 0);
            benchmark::DoNotOptimize(sprite.get());
        }
    }
    state.SetItemsProcessed(state.iterations() * 10);
    pictures->ClearCache();
}
void BM_StandSprites10Cold(benchmark::State& state) { StandSprites(state, true); }
BENCHMARK(BM_StandSprites10Cold)->Unit(benchmark::kMillisecond);
void BM_StandSprites10Warm(benchmark::State& state) { StandSprites(state, false); }
BENCHMARK(BM_StandSprites10Warm)->Unit(benchmark::kMillisecond);

void BM_MoveStep10Stands(benchmark::State& state) {
    Services();
    ref_ptr<KestStandMng> mng(new KestStandMng());
    mng->Reset();
    ref_ptr<IKCDBNode> page = KestCreateCDBNode();
    for (int32_t i = 0; i < 10; ++i) {
        const std::string name = "s" + std::to_string(i);
        IKCDBNode* node = page->CreateNode(("stand/" + std::to_string(i)).c_str());
        node->GetString("name")->Set(name.c_str());
        ref_ptr<KestSprite> sprite(new KestSprite());
        mng->SetStand(sprite.get(), i, 0, node);
        mng->AddMove(name.c_str(), "-500,0|-200,0|0,0|200,0", "700", 1, 1);
    }
    mng->OnFrame();  // the moves start; the clock stands still, so every step is mid-path
    for (auto _ : state) {
        mng->OnFrame();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 10);
    mng->Clear();
}
BENCHMARK(BM_MoveStep10Stands)->Unit(benchmark::kMicrosecond);

}  // namespace
