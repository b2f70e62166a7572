// Audio decoding and mixing: a minute of IMA ADPCM and of Ogg Vorbis through the PCM decoder,
// the same Vorbis data straight through libvorbisfile (what the codec wrapper costs), the
// same IMA data through libsndfile when it is there, and one second of 16 voices mixed.
// On the headless device and virtual clock: one second of refill ticks with music, voices and
// looping effects playing, and the registration of 20 effects of 4 voices each.
#include <benchmark/benchmark.h>
#include <vorbis/vorbisfile.h>

#include <cstring>
#include <memory>
#include <vector>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "audio/music_mng_impl.h"
#include "audio/pcm_decorder.h"
#include "audio/pcm_device_impl.h"
#include "audio/se_mng_impl.h"
#include "core/interface_mng.h"
#include "core/window.h"
#include "data/mem_stream.h"
#include "platform/path.h"
#include "platform/window.h"
#include "platform/sound_mixer.h"
#include "tools/common/message_pump.h"
#include "tools/common/wave_writer.h"

#ifdef KEST_HAVE_SNDFILE
#include <sndfile.h>
#endif

namespace {

// Times decoding, mixing and playback upkeep on synthetic sound. Minute() builds one signal, and
// ImaMinute() and OggMinute() encode it; all three cache their result and are called before the
// timed loops, so the decoders face the same sound and encoding is not measured. The engine's
// decoder runs through DecodeAll(), while the libraries read the same bytes through a MemFile
// cursor that starts afresh in each iteration. The mixer benchmark needs no device. The last two
// benchmarks keep a HeadlessSound for their whole run, and what plays on its device has to be
// finished before its destructor runs.
constexpr uint32_t kRate = 44100;
// 2,646,000 frames, which as 16-bit stereo make the 10,584,000 bytes that the engine decoder
// benchmarks insist on.
constexpr uint32_t kFrames = kRate * 60;

const std::vector<int16_t>& Minute() {
    static const std::vector<int16_t> s = [] {
        std::vector<int16_t> a = kestwave::Sine(kFrames, 2, kRate, 440.0, 8000.0);
        const std::vector<int16_t> b = kestwave::Sine(kFrames, 2, kRate, 1234.5, 5000.0);
        // The sum is formed as int and cast back. Peaks of 8000 and 5000 add up to 13000 at most,
        // so the cast loses nothing; larger amplitudes must still sum below 32768.
        for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<int16_t>(a[i] + b[i]);
        return a;
    }();
    return s;
}

const kestwave::Bytes& ImaMinute() {
    // The block size 2041 goes to both the format chunk and the encoder and must stay the same in
    // both, because a reader splits the data into blocks by what the format chunk says.
    static const kestwave::Bytes file = kestwave::Writer()
                                            .Add("fmt ", kestwave::FmtIma(2, kRate, 2041))
                                            .Add("fact", kestwave::Fact(kFrames))
                                            .Add("data", kestwave::ImaEncode(Minute(), 2, 2041))
                                            .Build();
    return file;
}

const kestwave::Bytes& OggMinute() {
    static const kestwave::Bytes ogg = kestwave::VorbisEncode(Minute(), 2, kRate, 0.4f);
    return ogg;
}

// Decodes the whole file through the engine's decoder; the bytes produced.
int64_t DecodeAll(kestwave::Bytes& file) {
    ref_ptr<KestMemStream> stream(new KestMemStream(file.data(), static_cast<uint32_t>(file.size())));
    ref_ptr<KestPcmDecorder> d(new KestPcmDecorder());
    // A file that does not open gives 0, which the callers' length check then reports.
    if (FAILED(d->Open(stream.get()))) return 0;
    std::vector<uint8_t> buf(65536);
    int64_t total = 0;
    for (;;) {
        const int32_t got = d->Decode(buf.data(), 65536);
        total += got;
        // A short read marks the end. The minute takes 161 full reads and a last one of 32,704
        // bytes; a length that divided evenly would need one more call returning 0.
        if (got < 65536) return total;
    }
}

void BM_DecodeImaAdpcm60s(benchmark::State& state) {
    // DecodeAll() takes a non-const reference, so the cached constant file is copied, outside the
    // timed loop.
    kestwave::Bytes file = ImaMinute();
    int64_t bytes = 0;
    for (auto _ : state) benchmark::DoNotOptimize(bytes = DecodeAll(file));
    if (bytes != int64_t{kFrames} * 4) state.SkipWithError("wrong length");
    // Throughput counts the PCM bytes produced, not the compressed bytes read, so different codecs
    // can be compared.
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_DecodeImaAdpcm60s)->Unit(benchmark::kMillisecond);

void BM_DecodeVorbis60s(benchmark::State& state) {
    kestwave::Bytes file = kestwave::VorbisWave(OggMinute(), 2, kRate, kFrames);
    int64_t bytes = 0;
    for (auto _ : state) benchmark::DoNotOptimize(bytes = DecodeAll(file));
    if (bytes != int64_t{kFrames} * 4) state.SkipWithError("wrong length");
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_DecodeVorbis60s)->Unit(benchmark::kMillisecond);

// Borrowed bytes with a read position. MemRead() and SfSeek() both keep `at` within `size`, and
// the subtraction in MemRead() relies on it.
struct MemFile {
    const uint8_t* data;
    size_t size, at;
};
// Follows fread: it copies what is left and returns the number of whole items. With 10 bytes left,
// a request for 3 items of 4 copies 10 bytes and returns 2. An item size of 0 returns 0 instead of
// dividing by it.
size_t MemRead(void* dst, size_t size, size_t count, void* f) {
    auto* m = static_cast<MemFile*>(f);
    const size_t n = std::min(size * count, m->size - m->at);
    std::memcpy(dst, m->data + m->at, n);
    m->at += n;
    return size ? n / size : 0;
}

void BM_VorbisfileDirect60s(benchmark::State& state) {
    const kestwave::Bytes& ogg = OggMinute();
    int64_t bytes = 0;
    std::vector<char> buf(65536);
    for (auto _ : state) {
        MemFile m{ogg.data(), ogg.size(), 0};
        OggVorbis_File vf;
        // Without a seek callback libvorbisfile reads the data as a one-way stream, and without a
        // close callback ov_clear() leaves the MemFile alone.
        ov_callbacks cb{&MemRead, nullptr, nullptr, nullptr};
        if (ov_open_callbacks(&m, &vf, nullptr, 0, cb) != 0) {
            state.SkipWithError("not Vorbis");
            break;
        }
        bytes = 0;
        int link = 0;
        // ov_read() may return much less than the buffer holds, so unlike in DecodeAll() a short
        // read is not the end; only a result of zero or below stops the loop. The arguments ask
        // for little-endian signed 16-bit samples.
        for (long got; (got = ov_read(&vf, buf.data(), 65536, 0, 2, 1, &link)) > 0;) bytes += got;
        ov_clear(&vf);
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_VorbisfileDirect60s)->Unit(benchmark::kMillisecond);

#ifdef KEST_HAVE_SNDFILE
sf_count_t SfLength(void* f) { return static_cast<sf_count_t>(static_cast<MemFile*>(f)->size); }
// The target is clamped to the file: with a size of 100, seeking 20 past the end lands on 100, and
// seeking back 30 from position 10 lands on 0.
sf_count_t SfSeek(sf_count_t offset, int whence, void* f) {
    auto* m = static_cast<MemFile*>(f);
    const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? sf_count_t(m->at) : sf_count_t(m->size);
    m->at = static_cast<size_t>(std::clamp<sf_count_t>(base + offset, 0, sf_count_t(m->size)));
    return sf_count_t(m->at);
}
// An item size of 1 makes the result of MemRead() a byte count, which is what libsndfile expects.
sf_count_t SfRead(void* dst, sf_count_t n, void* f) { return sf_count_t(MemRead(dst, 1, size_t(n), f)); }
sf_count_t SfTell(void* f) { return sf_count_t(static_cast<MemFile*>(f)->at); }

void BM_LibsndfileImaAdpcm60s(benchmark::State& state) {
    const kestwave::Bytes& file = ImaMinute();
    SF_VIRTUAL_IO io{&SfLength, &SfSeek, &SfRead, nullptr, &SfTell};
    std::vector<short> buf(32768);
    int64_t bytes = 0;
    for (auto _ : state) {
        MemFile m{file.data(), file.size(), 0};
        // libsndfile wants the format field to be zero when a file is opened for reading.
        SF_INFO info{};
        SNDFILE* sf = sf_open_virtual(&io, SFM_READ, &info, &m);
        if (!sf) {
            state.SkipWithError("libsndfile refused the file");
            break;
        }
        bytes = 0;
        // The count is of samples over both channels, not of frames, hence two bytes for each.
        for (sf_count_t got; (got = sf_read_short(sf, buf.data(), sf_count_t(buf.size()))) > 0;) bytes += got * 2;
        sf_close(sf);
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_LibsndfileImaAdpcm60s)->Unit(benchmark::kMillisecond);
#endif

void BM_Mix16Voices1s(benchmark::State& state) {
    // Sixteen one-second voices of every width and rate the engine meets, all looping.
    kp::detail::SoundMixer mixer;
    std::vector<std::unique_ptr<kp::detail::SoundVoice>> voices;
    const uint32_t rates[] = {44100, 22050, 48000, 11025};
    for (uint32_t i = 0; i < 16; ++i) {
        auto v = std::make_unique<kp::detail::SoundVoice>();
        // Voice 3, for example, is 8-bit stereo at 11025 Hz, with a blockAlign of 2 and 22,050
        // bytes. The 8-bit voices all have odd numbers, so they are all stereo.
        v->channels = 1 + i % 2;
        v->bytesPerSample = i % 4 == 3 ? 1 : 2;
        v->blockAlign = v->channels * v->bytesPerSample;
        v->frequency = rates[i % 4];
        v->frames = v->frequency;
        v->bytes.assign(size_t{v->frames} * v->blockAlign, static_cast<uint8_t>(i * 13));
        v->playing = v->looping = true;
        kp::detail::SoundSideGains(-static_cast<int32_t>(i) * 100, static_cast<int32_t>(i) * 300 - 2000, v->gainLeft,
                                   v->gainRight);
        // The mixer gets a bare pointer while `voices` owns the object. `voices` is declared after
        // the mixer and so destroyed before it, which is why the voices are removed by hand after
        // the loop.
        mixer.Add(v.get());
        voices.push_back(std::move(v));
    }
    std::vector<int16_t> out(2 * 1024);
    for (auto _ : state) {
        // 43 chunks of 1024 frames and a last one of 68 make exactly 44,100; `out` has room for
        // 1024 stereo frames.
        for (uint32_t done = 0; done < kRate; done += 1024) mixer.Mix(out.data(), std::min(1024u, kRate - done));
        benchmark::DoNotOptimize(out.data());
    }
    for (auto& v : voices) mixer.Remove(v.get());
    state.SetItemsProcessed(state.iterations() * kRate * 16);
}
BENCHMARK(BM_Mix16Voices1s)->Unit(benchmark::kMillisecond);

// The sound device on the headless backend with a main window carrying its refill timer.
struct HeadlessSound {
    HeadlessSound() {
        // The final 0 lets a KEST_PLATFORM already set in the environment win.
        setenv("KEST_PLATFORM", "headless", 0);
        KestCreateInterfaceMng();
        window = ref_ptr<KestWindow>(new KestWindow());
        window->CreateEx(0, "bench", kp::WS_POPUP, 0, 0, 800, 600, nullptr, nullptr);
        device = ref_ptr<KestPcmDevice>(new KestPcmDevice());
        device->Init(window.get());
    }
    // Undoes the constructor in reverse order. The members are released by hand because their own
    // destructors run only after this body, when the interface manager would already be gone.
    ~HeadlessSound() {
        device->Term();
        device.release();
        window.release();
        KestReleaseInterfaceMng();
    }
    // ms of the virtual clock with the message loop running (the timer fires inside).
    static void PumpFor(uint32_t ms) { kestpump::PumpFor(ms); }
    ref_ptr<KestWindow> window;
    ref_ptr<KestPcmDevice> device;
};

ref_ptr<IKStream> MemoryFile(const kestwave::Bytes& bytes) {
    ref_ptr<KestMemStream> s(new KestMemStream());
    s->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    // Writing leaves the position at the end, so it is moved back for the reader.
    s->Seek(0);
    return s;
}

void BM_StreamRefillSecond(benchmark::State& state) {
    // One music piece (IMA ADPCM), two voices and four looping effects (16-bit PCM), all
    // streamed; each iteration is one virtual second: 20 timer ticks of fades and refills,
    // and the mixing that the buffer calls bring up to date.
    HeadlessSound sound;
    ref_ptr<KestMusicMng> music(new KestMusicMng());
    music->Init(sound.device.get());
    ref_ptr<IKStream> piece = MemoryFile(ImaMinute());
    music->PlayStream(piece.get(), true, 1000, 0, 0);
    const kestwave::Bytes pcm = kestwave::PcmWave16(kestwave::Sine(kRate * 5, 2, kRate, 660.0, 6000.0), 2, kRate);
    std::vector<ref_ptr<IKPcmStream>> streams;
    for (int i = 0; i < 6; ++i) {
        IKPcmStream* raw = nullptr;
        sound.device->CreatePcmStream(&raw);
        ref_ptr<IKPcmStream> s;
        // Takes over the reference that CreatePcmStream() handed out.
        s.attach(raw);
        // Each stream gets a memory file of its own, since a shared one would have a single read
        // position for all six.
        s->Load(MemoryFile(pcm).get(), nullptr);
        s->SetVolume(-300 * i);
        s->Play(true);
        streams.push_back(s);
    }
    HeadlessSound::PumpFor(60);  // every stream started
    for (auto _ : state) HeadlessSound::PumpFor(1000);
    state.SetItemsProcessed(state.iterations() * 20);
    // The streams and the music end here, before the destructor of `sound` terminates the device
    // they play on.
    streams.clear();
    music->Term();
}
BENCHMARK(BM_StreamRefillSecond)->Unit(benchmark::kMillisecond);

void BM_RegisterEffects20x4(benchmark::State& state) {
    // Twenty half-second effects, each decoded once and copied for three more voices.
    HeadlessSound sound;
    // The process id keeps runs at the same time out of each other's files.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("kest-bench-se-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "se");
    const kestwave::Bytes pcm = kestwave::PcmWave16(kestwave::Sine(kRate / 2, 2, kRate, 880.0, 6000.0), 2, kRate);
    for (int i = 0; i < 20; ++i) {
        // The temporary ofstream closes at the end of the statement, so each file is complete
        // before Register() is called.
        std::ofstream(dir / "se" / ("e" + std::to_string(i) + ".wav"), std::ios::binary)
            .write(reinterpret_cast<const char*>(pcm.data()), static_cast<std::streamsize>(pcm.size()));
    }
    kp::SetGameDir(dir.string());
    ref_ptr<KestSeMng> se(new KestSeMng());
    se->Init(sound.device.get());
    for (auto _ : state) {
        // The same 20 numbers are used in each iteration, so from the second one on they have been
        // registered before.
        for (int i = 0; i < 20; ++i) se->Register(i, ("se/e" + std::to_string(i) + ".wav").c_str(), 4);
    }
    state.SetItemsProcessed(state.iterations() * 80);
    se->Term();
    se.release();
    kp::SetGameDir("");
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_RegisterEffects20x4)->Unit(benchmark::kMillisecond);

}  // namespace
