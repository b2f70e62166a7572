// Archives and the stream manager: a sequential read of a 64 MB member through the real
// cipher module (counting decipher calls), and 10^5 name resolutions in a nested archive
// (counting index loads, i.e. archives opened).
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/factory.h"
#include "core/guids.h"
#include "core/interface_mng.h"
#include "data/archive.h"
#include "data/buffer.h"
#include "data/data_keys.h"
#include "data/file_stream.h"
#include "data/mem_stream.h"
#include "data/secure.h"
#include "data/stream_mng.h"
#include "platform/module.h"
#include "platform/path.h"

namespace {

// The module's own cipher manager is registered under this stand-in identifier; the counting
// proxy below takes the real identifier and forwards to it.
constexpr GUID kRealSecureMng = KestMakeGUID("{0B7E3F4A-2C51-4D88-9A10-6E5F2B7C8D90}");

struct Counters {
    int64_t decodes = 0;
    int64_t headerDecodes = 0;  // one per archive opened (its index loaded)
};
// Shared by every CountingSecure. Each benchmark clears it once its archives are built, so the
// setup's calls stay out of the reported figures.
Counters g_count;

// Forwards to a real cipher and counts calls to Decode only, before forwarding, so a failing
// decode counts too. Whether it deciphers archive headers is settled at creation, because Decode
// no longer sees the key.
class CountingSecure : public KestUnknown<IKSecure> {
public:
    CountingSecure(IKSecure* real, bool header) : real_(real), header_(header) {}
    HRESULT Encode(IKBuffer* in, IKBuffer** out) override { return real_->Encode(in, out); }
    HRESULT Decode(IKBuffer* in, IKBuffer** out) override {
        ++g_count.decodes;
        if (header_) ++g_count.headerDecodes;
        return real_->Decode(in, out);
    }

private:
    ref_ptr<IKSecure> real_;
    bool header_;
};

class CountingSecureMng : public KestUnknown<IKSecureMng> {
public:
    // Needs the module's factory already filed under kRealSecureMng, which Setup does before it
    // registers this class.
    CountingSecureMng() { KestCreateInstance<IKSecureMng>(kRealSecureMng, real_); }
    HRESULT Reserved() override { return S_OK; }
    const uint8_t* CreateKeyBlock() override { return real_->CreateKeyBlock(); }
    HRESULT CreateSecure(const uint8_t* key, IKSecure** out) override {
        IKSecure* raw = nullptr;
        HRESULT hr = real_->CreateSecure(key, &raw);
        if (FAILED(hr)) return hr;
        ref_ptr<IKSecure> real;
        real.attach(raw);
        // The key is the only sign of what a cipher will be used for: 16 bytes equal to the
        // archive header key make each of its decodes count as one index load.
        const bool header = std::memcmp(key, KestGetDataKeys().archiveHeaderKey, 16) == 0;
        auto* s = new CountingSecure(real.get(), header);
        // This reference is the caller's; the real cipher is held by the wrapper's own ref_ptr.
        s->AddRef();
        *out = s;
        return S_OK;
    }

private:
    ref_ptr<IKSecureMng> real_;
};

// Hands the module a manager that files its factory under the stand-in identifier.
class RenamingMng : public KestUnknown<IKInterfaceMng> {
public:
    explicit RenamingMng(IKInterfaceMng* real) : real_(real) {}
    HRESULT RegisterFactory(const GUID& cls, IKFactory* f) override {
        // Only the cipher manager's identifier is exchanged; any other factory the module
        // registers keeps its own.
        return real_->RegisterFactory(cls == CLSID_KestSecureMng ? kRealSecureMng : cls, f);
    }
    HRESULT CreateInstance(const GUID& cls, IUnknown** out) override { return real_->CreateInstance(cls, out); }
    IKFactory* GetFactory(const GUID& cls) override { return real_->GetFactory(cls); }
    HRESULT LoadModule(const char* path) override { return real_->LoadModule(path); }
    HRESULT RegisterInstance(const GUID& id, IUnknown* o) override { return real_->RegisterInstance(id, o); }
    HRESULT QueryInstance(const GUID& id, IUnknown** out) override { return real_->QueryInstance(id, out); }
    void* Alloc(uint32_t size) override { return real_->Alloc(size); }
    void Free(void* block) override { real_->Free(block); }
    IKIfDebug* GetDebug() override { return real_->GetDebug(); }

private:
    // Not counted as a reference, so the real manager has to outlive this object.
    IKInterfaceMng* real_;
};

bool Setup() {
    static KestInterfaceMng mng;
    static RenamingMng* renaming = nullptr;
    // Runs on the first call only, and its result is kept: after a failed load both benchmarks are
    // skipped without another try.
    static bool ready = [] {
        // The build's game folder lies beside bin/.
        kp::SetGameDir(kp::GameDir() + "/../game");
        HMODULE module = kp::LoadModule("module/secure.dll");
        if (module == nullptr) return false;
        using Init = HRESULT (*)(IKInterfaceMng*);
        auto init = reinterpret_cast<Init>(kp::GetModuleSymbol(module, "KestInterfaceInitProc"));
        renaming = new RenamingMng(KestGetInterfaceMng());
        // Never released, so the object stays valid for the rest of the run even if the module
        // keeps the pointer.
        renaming->AddRef();
        if (init == nullptr || FAILED(init(renaming))) return false;
        // Comes after the module's init, which has filed the real manager under the other
        // identifier. From here on, whoever creates a CLSID_KestSecureMng gets the counting one.
        KestRegisterFactory<CountingSecureMng>(CLSID_KestSecureMng);
        return true;
    }();
    return ready;
}

// Builds an archive in memory and returns its bytes, which can be opened as a file or added as a
// member to another archive. EndCreate has to come before the size is taken and the bytes are
// copied.
std::vector<uint8_t> MakeArchive(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& members) {
    ref_ptr<KestArchive2> archive(new KestArchive2());
    ref_ptr<KestMemStream> out(new KestMemStream());
    archive->Create(out.get());
    for (const auto& [name, bytes] : members) {
        archive->AddMemory(name.c_str(), bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    archive->EndCreate();
    std::vector<uint8_t> image(out->GetSize());
    out->Seek(0);
    out->Read(image.data(), static_cast<uint32_t>(image.size()));
    return image;
}

// Reads a 64 MB member from start to end in 64 KB reads.
void BM_SequentialMemberRead(benchmark::State& state) {
    if (!Setup()) {
        state.SkipWithError("module/secure.dll not found beside bin/");
        return;
    }
    constexpr uint32_t kSize = 64u << 20;
    std::vector<uint8_t> member(kSize);
    // The product wraps at 32 bits and its top byte is kept, so neighbouring bytes differ: i = 1
    // gives 0x9E, i = 2 gives 0x3C.
    for (uint32_t i = 0; i < kSize; ++i) member[i] = static_cast<uint8_t>(i * 2654435761u >> 24);
    std::vector<uint8_t> image = MakeArchive({{"movie.bin", std::move(member)}});
    ref_ptr<KestMemStream> in(new KestMemStream(image.data(), static_cast<uint32_t>(image.size())));
    ref_ptr<KestArchive2> archive(new KestArchive2());
    archive->Open(in.get());
    std::vector<uint8_t> buffer(64 << 10);
    // Cleared after Open, so the index load is not part of decodes_per_read.
    g_count = {};
    for (auto _ : state) {
        IKStream* raw = nullptr;
        archive->OpenFile("movie.bin", &raw);
        ref_ptr<IKStream> s;
        s.attach(raw);
        // 64 MB in 64 KB pieces makes 1024 full reads; the next one comes back short and ends the
        // loop. Each iteration opens the member anew and so starts at its beginning.
        while (s->Read(buffer.data(), static_cast<uint32_t>(buffer.size())) == buffer.size()) {
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize);
    state.counters["decodes_per_read"] = static_cast<double>(g_count.decodes) / static_cast<double>(state.iterations());
}

// 10^5 resolutions of names inside a nested archive through the stream manager.
void BM_NestedResolutions(benchmark::State& state) {
    // The library may call this function several times with different iteration counts, so
    // everything below is built and removed again on each call.
    if (!Setup()) {
        state.SkipWithError("module/secure.dll not found beside bin/");
        return;
    }
    std::vector<std::pair<std::string, std::vector<uint8_t>>> inner;
    for (int i = 0; i < 200; ++i) inner.push_back({"bg/bg" + std::to_string(i) + ".pgx", std::vector<uint8_t>(64, 1)});
    const std::vector<uint8_t> outer = MakeArchive({{"sub/inner.arc", MakeArchive(inner)}});
    // A game folder of its own in the temporary folder (the module is loaded already).
    namespace fs = std::filesystem;
    // The process id keeps two runs at the same time out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("kest-bench-archive-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string previous = kp::GameDir();
    kp::SetGameDir(folder.string());
    {
        // The inner block drops this stream before the manager looks for the file.
        ref_ptr<KestFileStream> f(new KestFileStream());
        f->Open("outer.arc", "wb");
        f->Write(outer.data(), static_cast<uint32_t>(outer.size()));
    }
    ref_ptr<KestStreamMng> mng(new KestStreamMng());
    std::vector<std::string> names;
    // The folder is "BG" here but "bg" in the archive, so a name is found only if the lookup
    // ignores case.
    for (int i = 0; i < 200; ++i) names.push_back("outer.arc/sub/inner.arc/BG/bg" + std::to_string(i) + ".pgx");
    g_count = {};
    for (auto _ : state) {
        int32_t found = 0;
        // Goes through the 200 names 500 times per iteration; only names resolved to an archive
        // member are counted.
        for (int i = 0; i < 100000; ++i) found += mng->Exists(names[i % names.size()].c_str()) == KEST_RESOLVE_MEMBER;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 100000);
    // A total for all iterations, not an average. Archives that stay open keep it small; loading
    // both indexes for every name would give 200000 per iteration.
    state.counters["index_loads"] = static_cast<double>(g_count.headerDecodes);
    // The manager goes first, so that it holds no file in the folder when that is deleted. With
    // the error code a failed deletion does not throw, and the previous game folder is still
    // restored.
    mng.release();
    std::error_code ec;
    fs::remove_all(folder, ec);
    kp::SetGameDir(previous);
}

}  // namespace

BENCHMARK(BM_SequentialMemberRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NestedResolutions)->Unit(benchmark::kMillisecond);
