// kesttool sound info <file.wav>             format, sizes, length, decoder output and labels
//     (a cut file: the size its "data" chunk declares too; a "warning:" line for each thing the
//     game does not play as written)
// kesttool sound decode <in.wav> <out.wav>   the whole sound once, as 16-bit PCM WAVE, with the
//     labels the game reads ("cue " points and their "labl" texts), so it loops where the file
//     does (a file shorter than its header says: what is there, with a warning line on standard
//     error; status 1 when nothing is there)
// kesttool sound render <in.wav> <out.wav> <seconds>
//     the file plays as looping music (sound device, stream and music manager) on the
//     headless device for that many virtual seconds, with a headless main window carrying
//     the refill timer; out.wav is what the device played (44100 Hz, 16-bit stereo), from
//     the device's start: silence until the first timer tick, then the piece and its loops.
//     The output goes to its file as it is mixed, so memory stays flat whatever the length.
//
// A sound the decoder refuses (a format number out of its range, named with its value: "the
// mixer cannot play PCM of 7 bits a sample (a sound has 8, 16, 24 or 32)"), and one that gives
// no sound (random bytes under the Ogg Vorbis tag: "its data (<n> bytes) decodes to no sound"),
// is refused by all three, before anything is written, with one line. So is a sound on which the
// game shows its error box (an IMA ADPCM file without its "fact" count), named in words: `info`
// prints what it read first, and its failure line is the last.
//
// A number that is out of its range but leaves the sound playable (a "fact" count past the data,
// an average byte rate that is not the format's, a cue point past the sound) is named with its
// value in the warning line, and the command goes on.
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

// Whether the opened decoder gives sound: a first piece of sound from data that holds bytes.
// The decoder stands after that piece. (The format of its output is one the mixer plays: the
// decoder refuses any other at Open.)
bool GivesSound(const std::string& path, KestPcmDecorder* decoder, std::string& error) {
    const kp::WAVEFORMATEX out = *decoder->GetFormat();
    const uint32_t held = decoder->GetWavStream()->GetDataSize();
    if (held == 0) return true;
    std::vector<uint8_t> piece(size_t{out.nBlockAlign} * 4096);
    if (decoder->Decode(piece.data(), static_cast<int32_t>(piece.size())) >= static_cast<int32_t>(out.nBlockAlign)) {
        return true;
    }
    error = path + ": its data (" + std::to_string(held) + " bytes) decodes to no sound";
    return false;
}

// The engine's error box for the file, in words, as the failure line of every command: the game
// shows it and plays the sound on, but what it plays is not what the file meant (an IMA ADPCM
// sound without its "fact" count plays to the end of its last block). Empty when none was shown.
std::string BoxFailure(const std::string& path, const KestWavStream* w) {
    if (w->BoxCause().empty()) return {};
    return path + ": " + w->BoxCause() + ": an IMA ADPCM sound's length is its \"fact\" frame count (the game shows its error box and plays all " +
           std::to_string(w->DataFrameCount()) + " frames of its blocks)";
}

// Opens the sound for a command and refuses what the commands cannot carry: a file that does
// not open, one that gives no sound, one on which the engine shows its error box.
bool OpenForCommand(const std::string& path, std::vector<uint8_t>& bytes, ref_ptr<KestPcmDecorder>& decoder,
                    ref_ptr<KestMemStream>& stream, std::string& error) {
    if (!OpenSound(path, bytes, decoder, stream, error) || !GivesSound(path, decoder.get(), error)) return false;
    error = BoxFailure(path, decoder->GetWavStream());
    return error.empty();
}

// What the file holds that the game does not play as written, one clause each: a cut file,
// numbers of the format out of their range, labels dropped. The sound still plays; empty for a
// file without any.
std::vector<std::string> Shortfalls(KestPcmDecorder* decoder) {
    const KestWavStream* w = decoder->GetWavStream();
    std::vector<std::string> notes;
    const bool cut = w->GetDeclaredDataSize() > w->GetDataSize();
    if (cut) {
        notes.push_back("the file is cut: its \"data\" chunk declares " + std::to_string(w->GetDeclaredDataSize()) +
                        " bytes and holds " + std::to_string(w->GetDataSize()));
    } else if (!w->LastError().empty()) {
        notes.push_back(w->LastError());
    }
    const uint8_t* f = w->GetFormatBlock();
    const uint16_t tag = KestGetLe16(f);
    const uint64_t rate = KestGetLe32(f + 4), average = KestGetLe32(f + 8), align = KestGetLe16(f + 12);
    const uint64_t spb = tag == kp::WAVE_FORMAT_IMA_ADPCM ? KestGetLe16(f + 18) : 1;
    const uint64_t frames = w->DataFrameCount();
    if (!cut && tag == kp::WAVE_FORMAT_PCM && w->GetDataSize() % align != 0) {
        notes.push_back("its data of " + std::to_string(w->GetDataSize()) + " bytes ends inside a frame of " +
                        std::to_string(align) + " bytes, which does not play");
    }
    if (!cut && w->HasFact() && tag == kp::WAVE_FORMAT_IMA_ADPCM && w->GetFactCount() > frames) {
        notes.push_back("its \"fact\" count " + std::to_string(w->GetFactCount()) + " is more than the " +
                        std::to_string(frames) + " frames its data holds");
    }
    // The game's length of a sound is its data size over this number, which the format fixes:
    // rate × block align, ÷ samples per block for IMA ADPCM (rounded either way).
    if ((tag == kp::WAVE_FORMAT_PCM || tag == kp::WAVE_FORMAT_IMA_ADPCM) &&
        (average * spb + spb <= rate * align || average * spb >= rate * align + spb)) {
        notes.push_back("its average bytes a second " + std::to_string(average) + " is not " +
                        std::to_string(rate * align / spb) + " (rate × block align" +
                        (spb > 1 ? " ÷ samples per block" : "") + "), and the game's length of it is " +
                        std::to_string(decoder->GetLength()) + " ms");
    }
    if (!w->Dropped().empty()) notes.push_back("labels dropped: " + w->Dropped());
    return notes;
}

std::string Joined(const std::vector<std::string>& notes) {
    std::string out;
    for (const std::string& note : notes) out += (out.empty() ? "" : "; ") + note;
    return out;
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
    for (const std::string& note : Shortfalls(decoder.get())) std::printf("warning: %s\n", kp::EchoText(note).c_str());
    for (const auto& [text, position] : w->GetLabels()) std::printf("label: \"%s\" %d\n", kp::EchoText(text).c_str(), position);
    // What the game shows a box for is the command's failure, after all it could show.
    if (const std::string box = BoxFailure(path, w); !box.empty()) return kesttool::Fail(box);
    return 0;
}

int Decode(const std::string& in, const std::string& outPath) {
    std::vector<uint8_t> bytes;
    ref_ptr<KestPcmDecorder> decoder;
    ref_ptr<KestMemStream> stream;
    std::string error;
    if (!OpenForCommand(in, bytes, decoder, stream, error)) return kesttool::Fail(error);
    decoder->Seek(0);
    const kp::WAVEFORMATEX out = *decoder->GetFormat();
    const uint32_t bytesPerSample = out.wBitsPerSample / 8u;
    std::vector<int16_t> samples;
    std::vector<uint8_t> chunk(65536 - 65536 % out.nBlockAlign);
    for (;;) {
        const int32_t got = decoder->Decode(chunk.data(), static_cast<int32_t>(chunk.size()));
        if (got <= 0) break;
        for (int32_t i = 0; i + static_cast<int32_t>(bytesPerSample) <= got; i += static_cast<int32_t>(bytesPerSample)) {
            samples.push_back(kp::SampleAs16(chunk.data() + i, bytesPerSample));
        }
        if (got < static_cast<int32_t>(chunk.size())) break;
    }
    // A frame the data ends inside does not play.
    const uint64_t frames = samples.size() / out.nChannels;
    samples.resize(frames * out.nChannels);
    const KestWavStream* w = decoder->GetWavStream();
    std::vector<std::string> notes = Shortfalls(decoder.get());
    // A cut file still gives the sound that is there; with nothing there, there is no output.
    if (w->GetDeclaredDataSize() > w->GetDataSize() && frames == 0)
        return kesttool::Fail(in + ": " + notes.front() + "; nothing was decoded");
    // The labels go with the sound, so that it loops where the file's does.
    const std::vector<std::pair<std::string, uint32_t>> labels(w->GetLabels().begin(), w->GetLabels().end());
    kestwave::Bytes file = kestwave::PcmWave16(samples, out.nChannels, out.nSamplesPerSec, labels);
    // A label the output cannot keep (a "loop" label past the frames a compressed stream gave)
    // is named: the reader of the output says which.
    ref_ptr<KestWavStream> written(new KestWavStream());
    ref_ptr<KestMemStream> writtenBytes(new KestMemStream(file.data(), static_cast<uint32_t>(file.size())));
    written->Open(writtenBytes.get());
    if (!written->Dropped().empty()) notes.push_back("labels the output cannot keep: " + written->Dropped());
    if (!kesttool::WriteFile(outPath, file.data(), file.size())) return kesttool::Fail(kesttool::CannotWrite(outPath));
    if (!notes.empty()) kesttool::Warn(in + ": " + Joined(notes) + "; decoded what the game plays");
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
        if (!OpenForCommand(in, bytes, decoder, stream, error)) return kesttool::Fail(error);
        if (const std::vector<std::string> notes = Shortfalls(decoder.get()); !notes.empty())
            kesttool::Warn(in + ": " + Joined(notes) + "; rendered what the game plays");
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
                 "decode: Decodes a whole WAVE file once to 16-bit PCM, keeping its labels.\n"
                 "render: Plays a WAVE file as looping music on the headless device and writes what was played.",
                 "sound info music.wav\n"
                 "sound decode music.wav pcm.wav\n"
                 "sound render music.wav played.wav 30",
                 RunSound);
