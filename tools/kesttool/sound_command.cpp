// kesttool sound info <file.wav>             format, sizes, length, decoder output and labels
//     (a cut file: the size its "data" chunk declares too, and a warning line)
// kesttool sound decode <in.wav> <out.wav>   the whole sound once, as 16-bit PCM WAVE
//     (a file shorter than its header says: what is there, with a warning line on standard
//     error; status 1 when nothing is there)
// kesttool sound render <in.wav> <out.wav> <seconds>
//     the file plays as looping music (sound device, stream and music manager) on the
//     headless device for that many virtual seconds, with a headless main window carrying
//     the refill timer; out.wav is what the device played (44100 Hz, 16-bit stereo), from
//     the device's start: silence until the first timer tick, then the piece and its loops.
//     The output goes to its file as it is mixed, so memory stays flat whatever the length.
//
// A sound that gives no sound (a format without samples, such as PCM of 0, 7 or 64 bits a
// sample; data that holds bytes but decodes to nothing, such as random bytes under the Ogg
// Vorbis tag) is refused by all three, before anything is written, with one line:
// "kesttool: <file>: the decoded format has no samples" or "kesttool: <file>: its data (<n>
// bytes) decodes to no sound".
//
// None of them writes a log file: a damaged sound's lines stay out of "log_system.txt" of the
// folder the tool runs from or KEST_GAME_DIR names (the refusal is the command's own error).
#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "audio/music_mng_impl.h"
#include "audio/pcm_decorder.h"
#include "audio/pcm_device_impl.h"
#include "core/report.h"
#include "core/window.h"
#include "platform/echo_text.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/sound.h"
#include "platform/window.h"
#include "data/le_bytes.h"
#include "data/mem_stream.h"
#include "tools/common/message_pump.h"
#include "tools/common/wave_writer.h"
#include "tools/kesttool/command.h"

namespace {

// Opens the file's bytes in a decoder; the reason on failure.
bool OpenSound(const std::string& path, std::vector<uint8_t>& bytes, ref_ptr<KestPcmDecorder>& decoder,
               ref_ptr<KestMemStream>& stream, std::string& error) {
    if (!kesttool::ReadFile(path, bytes)) {
        error = kesttool::CannotRead(path);
        return false;
    }
    stream = new KestMemStream(bytes.data(), static_cast<uint32_t>(bytes.size()));
    decoder = new KestPcmDecorder();
    if (FAILED(decoder->Open(stream.get()))) {
        error = path + ": " + decoder->LastError();
        return false;
    }
    return true;
}

// Whether the opened decoder gives sound: a format whose samples the output can carry, and a
// first piece of sound from data that holds bytes. The decoder stands after that piece.
bool GivesSound(const std::string& path, KestPcmDecorder* decoder, std::string& error) {
    const kp::WAVEFORMATEX out = *decoder->GetFormat();
    const uint32_t bytesPerSample = out.wBitsPerSample / 8u;
    if (out.nChannels == 0 || bytesPerSample == 0 || bytesPerSample > 4) {
        error = path + ": the decoded format has no samples";
        return false;
    }
    const uint32_t held = decoder->GetWavStream()->GetDataSize();
    if (held == 0) return true;
    std::vector<uint8_t> piece(static_cast<size_t>(bytesPerSample) * out.nChannels * 4096);
    if (decoder->Decode(piece.data(), static_cast<int32_t>(piece.size())) >= static_cast<int32_t>(bytesPerSample)) {
        return true;
    }
    error = path + ": its data (" + std::to_string(held) + " bytes) decodes to no sound";
    return false;
}

// What was cut from the file, for a file shorter than its header says; empty for a whole one.
std::string CutWarning(const KestWavStream* w) {
    if (w->GetDeclaredDataSize() > w->GetDataSize()) {
        return "the file is cut: its \"data\" chunk declares " + std::to_string(w->GetDeclaredDataSize()) +
               " bytes and holds " + std::to_string(w->GetDataSize());
    }
    return w->LastError();
}

int Info(const std::string& path) {
    std::vector<uint8_t> bytes;
    ref_ptr<KestPcmDecorder> decoder;
    ref_ptr<KestMemStream> stream;
    std::string error;
    if (!OpenSound(path, bytes, decoder, stream, error) || !GivesSound(path, decoder.get(), error))
        return kesttool::Fail(error);
    const KestWavStream* w = decoder->GetWavStream();
    const uint8_t* f = w->GetFormatBlock();
    const uint16_t tag = KestGetLe16(f);
    std::printf("tag: 0x%04x\n", tag);
    std::printf("channels: %u\n", KestGetLe16(f + 2));
    std::printf("rate: %u\n", KestGetLe32(f + 4));
    std::printf("bits: %u\n", KestGetLe16(f + 14));
    std::printf("block align: %u\n", KestGetLe16(f + 12));
    std::printf("samples per block: %u\n", tag == 0x11 ? KestGetLe16(f + 18) : 0u);
    if (w->HasFact()) {
        std::printf("fact: %u\n", w->GetFactCount());
    } else {
        std::printf("fact: none\n");
    }
    std::printf("data size: %u\n", w->GetDataSize());
    if (w->GetDeclaredDataSize() != w->GetDataSize()) std::printf("declared data size: %u\n", w->GetDeclaredDataSize());
    std::printf("data offset: %u\n", w->GetDataOffset());
    std::printf("length ms: %u\n", decoder->GetLength());
    const kp::WAVEFORMATEX* out = decoder->GetFormat();
    std::printf("output: %u Hz, %u bits, %u channels\n", out->nSamplesPerSec, out->wBitsPerSample, out->nChannels);
    const std::string cut = CutWarning(w);
    if (!cut.empty()) std::printf("warning: %s\n", cut.c_str());
    for (const auto& [text, position] : w->GetLabels()) std::printf("label: \"%s\" %d\n", kp::EchoText(text).c_str(), position);
    return 0;
}

int Decode(const std::string& in, const std::string& outPath) {
    std::vector<uint8_t> bytes;
    ref_ptr<KestPcmDecorder> decoder;
    ref_ptr<KestMemStream> stream;
    std::string error;
    if (!OpenSound(in, bytes, decoder, stream, error) || !GivesSound(in, decoder.get(), error))
        return kesttool::Fail(error);
    decoder->Seek(0);
    const kp::WAVEFORMATEX out = *decoder->GetFormat();
    const uint32_t bytesPerSample = out.wBitsPerSample / 8u;
    std::vector<int16_t> samples;
    std::vector<uint8_t> chunk(65536 - 65536 % (bytesPerSample * out.nChannels));
    for (;;) {
        const int32_t got = decoder->Decode(chunk.data(), static_cast<int32_t>(chunk.size()));
        if (got <= 0) break;
        for (int32_t i = 0; i + static_cast<int32_t>(bytesPerSample) <= got; i += static_cast<int32_t>(bytesPerSample)) {
            samples.push_back(kp::SampleAs16(chunk.data() + i, bytesPerSample));
        }
        if (got < static_cast<int32_t>(chunk.size())) break;
    }
    const uint64_t frames = samples.size() / out.nChannels;
    // A cut file still gives the sound that is there; with nothing there, there is no output.
    const std::string cut = CutWarning(decoder->GetWavStream());
    if (!cut.empty() && frames == 0) return kesttool::Fail(in + ": " + cut + "; nothing was decoded");
    const kestwave::Bytes file = kestwave::PcmWave16(samples, out.nChannels, out.nSamplesPerSec);
    if (!kesttool::WriteFile(outPath, file.data(), file.size())) return kesttool::Fail(kesttool::CannotWrite(outPath));
    if (!cut.empty()) kesttool::Warn(in + ": " + cut + "; decoded what is there");
    std::printf("frames: %llu\n", static_cast<unsigned long long>(frames));
    std::printf("ms: %llu\n", static_cast<unsigned long long>(out.nSamplesPerSec ? frames * 1000 / out.nSamplesPerSec : 0));
    return 0;
}

int Render(const std::string& in, const std::string& outPath, const std::string& secondsText) {
    int32_t seconds = 0;
    const char* end = secondsText.data() + secondsText.size();
    const auto parsed = std::from_chars(secondsText.data(), end, seconds);
    if (parsed.ec != std::errc() || parsed.ptr != end || seconds < 1 || seconds > 3600) {
        return kesttool::Misuse("seconds must be 1 to 3600: " + secondsText);
    }
    std::vector<uint8_t> bytes;
    {
        // Played as music, a sound that gives none would still write its seconds of silence.
        ref_ptr<KestPcmDecorder> decoder;
        ref_ptr<KestMemStream> stream;
        std::string error;
        if (!OpenSound(in, bytes, decoder, stream, error) || !GivesSound(in, decoder.get(), error))
            return kesttool::Fail(error);
        if (const std::string cut = CutWarning(decoder->GetWavStream()); !cut.empty())
            kesttool::Warn(in + ": " + cut + "; rendered what is there");
    }
    if (!kp::headless::IsActive()) return kesttool::Fail("sound render needs the headless platform");
    ref_ptr<KestMemStream> file(new KestMemStream());
    file->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    file->Seek(0);

    ref_ptr<KestWindow> window(new KestWindow());
    window->CreateEx(0, "kesttool", kp::WS_POPUP, 0, 0, 800, 600, nullptr, nullptr);
    if (window->GetHandle() == nullptr) return kesttool::Fail("cannot create the window");

    // What the device plays goes to the file's temporary as it is mixed, after the header of
    // a 44100 Hz 16-bit stereo WAVE whose sizes are filled in at the end.
    kp::AtomicFileWriter out;
    const kestwave::Bytes header = kestwave::PcmWave16({}, 2, 44100);
    if (!out.OpenHost(outPath) || !out.Write(header.data(), header.size())) {
        return kesttool::Fail(kesttool::CannotWrite(outPath));
    }
    uint64_t samples = 0;
    std::vector<uint8_t> piece;
    auto stopCapture = [] {
        kp::headless::StopSoundCapture();
        kp::headless::SetSoundCaptureSink(nullptr);
    };
    kp::headless::SetSoundCaptureSink([&](const int16_t* mixed, size_t count) {
        piece.resize(count * 2);
        for (size_t i = 0; i < count; ++i) KestPutLe16(&piece[i * 2], static_cast<uint16_t>(mixed[i]));
        out.Write(piece.data(), piece.size());
        samples += count;
    });
    kp::headless::StartSoundCapture();
    ref_ptr<KestPcmDevice> device(new KestPcmDevice());
    if (FAILED(device->Init(window.get())) || !device->HasOutput()) {
        stopCapture();
        return kesttool::Fail("no sound output");
    }
    ref_ptr<KestMusicMng> music(new KestMusicMng());
    music->Init(device.get());
    music->PlayStream(file.get(), true, 0, 0, 0);
    if (music->GetTracks().empty() || music->GetTracks().front().stream.get() == nullptr) {
        stopCapture();
        return kesttool::Fail(in + ": cannot be played");
    }
    kestpump::PumpFor(static_cast<uint32_t>(seconds) * 1000u);
    // Term stops every stream, which mixes the output up to now first.
    music->Term();
    device->Term();
    stopCapture();
    // The header's sizes are known now: 3600 seconds of output stay far below 4 GiB.
    uint8_t sizes[4];
    KestPutLe32(sizes, static_cast<uint32_t>(36 + samples * 2));
    bool written = std::fseek(out.Stream(), 4, SEEK_SET) == 0 && out.Write(sizes, 4);
    KestPutLe32(sizes, static_cast<uint32_t>(samples * 2));
    written = written && std::fseek(out.Stream(), 40, SEEK_SET) == 0 && out.Write(sizes, 4) && kesttool::CommitOutput(out);
    if (!written) return kesttool::Fail(kesttool::CannotWrite(outPath));
    std::printf("frames: %llu\n", static_cast<unsigned long long>(samples / 2));
    return 0;
}

int RunSound(const kesttool::Args& a) {
    // Reading a sound writes nothing but the command's own output.
    KestSystemLog().SetFileOutput(false);
    KestDeviceLog().SetFileOutput(false);
    if (a.size() == 4 && a[0] == "render") return Render(a[1], a[2], a[3]);
    if (a.size() == 2 && a[0] == "info") return Info(a[1]);
    if (a.size() == 3 && a[0] == "decode") return Decode(a[1], a[2]);
    return kesttool::UsageError("sound");
}

}  // namespace

KESTTOOL_COMMAND("sound", "sound info <file.wav> | sound decode <in.wav> <out.wav> | sound render <in.wav> <out.wav> <seconds>",
                 "Shows a WAVE file's format and labels, decodes it to PCM, or plays it as looping music and writes what was played.\n"
                 "info: Shows a WAVE file's format, sizes, length, decoder output and labels.\n"
                 "decode: Decodes a whole WAVE file once to 16-bit PCM.\n"
                 "render: Plays a WAVE file as looping music on the headless device and writes what was played.",
                 "sound info music.wav\n"
                 "sound decode music.wav pcm.wav\n"
                 "sound render music.wav played.wav 30",
                 RunSound);
