// Save files: SaveToStream of a save point with 300 local variables and a backlog of 10 pages
// (body image, LZSS, the four ciphers, written into memory), and ReadSaveBody of that save
// (header check, cipher, expansion, image). The cipher module of the build's game folder is
// used when it loads, else a pass-through cipher (the counter "real_cipher" says which).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "core/class_registry.h"
#include "core/guids.h"
#include "core/interface_mng.h"
#include "data/mem_stream.h"
#include "platform/path.h"
#include "platform/text.h"
#include "scenario/sc_scenario.h"
#include "tools/common/pass_cipher.h"

namespace {

// Times writing a save into memory and reading its body back, from a scenario player that is
// filled the same way each time. The constructor registers the classes, settles on a cipher,
// initialises the player, then adds variables and backlog pages; UpdateSavePoint comes last so
// that it sees them all. Each benchmark constructs its own Player ahead of the timed loop and
// reports realCipher, since timings taken with different ciphers do not compare.
struct Player {
    Player() {
        KestRegisterEngineClasses();
        namespace fs = std::filesystem;
        // The error_code overloads report file system errors without throwing, so a folder that
        // cannot be resolved just leaves realCipher false.
        std::error_code ec;
        const fs::path game = fs::weakly_canonical(fs::path(kp::GameDir()) / ".." / "game", ec);
        if (!ec && fs::is_regular_file(game / "module" / "secure.dll", ec)) {
            kp::SetGameDir(game.string());
            realCipher = KestGetInterfaceMng()->LoadModule("module/secure.dll") >= 0;
        }
        // Covers both a missing module file and one that failed to load.
        if (!realCipher) KestRegisterPassCipher();
        KestRegisterScenarioFactory();
        ref_ptr<IKScPlayer> made;
        KestCreateInstance(CLSID_KestScenario, made);
        // The cast is valid only because this class id creates a KestScenario.
        player.reset(static_cast<KestScenario*>(made.get()));
        settings = KestCreateCDBNode();
        settings->GetString("app/name")->Set("bench");
        player->Initialize(settings.get(), false);
        for (int i = 0; i < 300; ++i) player->DefineVariable(("f_" + std::to_string(i)).c_str(), true, i, true);
        for (int i = 0; i < 10; ++i) {
            ref_ptr<IKCDBNode> page = KestCreateCDBNode();
            page->GetString("text/name")->Set(kp::Lit("表示"));
            page->GetString("text/text")->Set((std::string(kp::Lit("今日はいい天気ですね、と彼女は言った。")) + std::to_string(i)).c_str());
            page->GetLong("plane/bg/no")->Set(i);
            page->GetLong("exec_ptr/lineno")->Set(i);
            player->AddHistoryPage(page.get(), true);
        }
        player->UpdateSavePoint();
    }
    // Members are destroyed in reverse order, which would drop settings ahead of the player;
    // releasing it here lets go of the player while settings and mng still exist.
    ~Player() { player.release(); }

    KestInterfaceMng mng;
    bool realCipher = false;
    ref_ptr<KestScenario> player;
    ref_ptr<IKCDBNode> settings;
};

void BM_SaveToStream(benchmark::State& state) {
    Player p;
    uint32_t bytes = 0;
    for (auto _ : state) {
        // A new stream each time, so the growth of its memory is part of the measured cost.
        ref_ptr<KestMemStream> out(new KestMemStream());
        if (FAILED(p.player->SaveToStream(out.get(), "history"))) state.SkipWithError("SaveToStream failed");
        bytes = out->GetSize();
    }
    state.counters["save_bytes"] = bytes;
    state.counters["real_cipher"] = p.realCipher;
}

void BM_ReadSaveBody(benchmark::State& state) {
    Player p;
    ref_ptr<KestMemStream> save(new KestMemStream());
    p.player->SaveToStream(save.get(), "history");
    uint8_t header[KEST_SC_SAVE_HEADER_SIZE];
    for (auto _ : state) {
        // Writing the save and each read move the stream position, so every iteration has to
        // rewind first.
        save->Seek(0);
        IKCDBNode* body = nullptr;
        if (FAILED(p.player->ReadSaveBody(save.get(), header, &body))) state.SkipWithError("ReadSaveBody failed");
        // Releasing the returned tree inside the loop keeps the trees from piling up, and its cost
        // is timed too.
        if (body != nullptr) body->Release();
    }
    state.counters["save_bytes"] = save->GetSize();
    state.counters["real_cipher"] = p.realCipher;
}

}  // namespace

BENCHMARK(BM_SaveToStream);
BENCHMARK(BM_ReadSaveBody);
