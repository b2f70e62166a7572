// Sounds the managers cannot open are named in "log_system.txt" with their file and cause, once
// per file however often they are played: missing, empty, not a sound, or a WAVE file the
// decoder cannot decode. "not found" is said only of a file that is not there.
#include <gtest/gtest.h>

#include <sstream>

#include "audio/music_mng_impl.h"
#include "audio/se_mng_impl.h"
#include "core/report.h"
#include "tests/audio/manager_fixture.h"

namespace {

class SoundFaultTest : public audio_test::ManagerTest {
protected:
    void SetUp() override {
        ManagerTest::SetUp();
        se = ref_ptr<KestSeMng>(new KestSeMng());
        se->Init(device.get());
        music = ref_ptr<KestMusicMng>(new KestMusicMng());
        music->Init(device.get());
    }
    void TearDown() override {
        se.release();
        music.release();
        ManagerTest::TearDown();
    }
    std::vector<std::string> LogLines() {
        KestSystemLog().Close();
        std::vector<std::string> lines;
        std::istringstream in(kest_test::ReadFile(dir / "log_system.txt"));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    ref_ptr<KestSeMng> se;
    ref_ptr<KestMusicMng> music;
};

// A PCM WAVE whose format tag is another.
kestwave::Bytes WithFormatTag(uint16_t tag) {
    kestwave::Bytes file = audio_test::ShortSound();
    file[20] = static_cast<uint8_t>(tag & 0xFF);
    file[21] = static_cast<uint8_t>(tag >> 8);
    return file;
}

TEST_F(SoundFaultTest, EverySoundThatDoesNotOpenIsNamedOnceWithItsCause) {
    const kestwave::Bytes good = audio_test::ShortSound();
    struct Case {
        const char* name;  // under se/ and music/, each file its own name for the run
        bool present;
        kestwave::Bytes bytes;
        std::string cause;  // "<cause>: <file><reason>", the file standing for %s
    };
    const std::string riff("RIFF\x04\0\0\0WAVE", 12);
    const Case cases[] = {
        {"fault_gone.wav", false, {}, "not found: %s"},
        {"fault_empty.wav", true, {}, "empty: %s"},
        {"fault_text.wav", true, kestwave::Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '\n'},
         "not a sound: %s"},
        {"fault_head.wav", true, kestwave::Bytes(riff.begin(), riff.end()), "cannot decode: %s (no \"fmt \" chunk)"},
        {"fault_cut.wav", true, kestwave::Bytes(good.begin(), good.begin() + 30), "cannot decode: %s ("},
        {"fault_codec.wav", true, WithFormatTag(0x0055), "cannot decode: %s (no codec converts format tag 85)"},
    };
    const auto line = [](const char* who, const std::string& cause, const std::string& file) {
        const size_t at = cause.find("%s");
        return std::string(who) + ": " + cause.substr(0, at) + file + cause.substr(at + 2);
    };
    for (const Case& c : cases) {
        const std::string seFile = std::string("se/") + c.name, musicFile = std::string("music/") + c.name;
        if (c.present) {
            Put(seFile, c.bytes);
            Put(musicFile, c.bytes);
        }
        se->Register(7, seFile.c_str(), 2);
        EXPECT_EQ(se->Play(7, false, nullptr), S_OK) << c.name;  // a silent voice
        for (int play = 0; play < 3; ++play) {
            EXPECT_TRUE(FAILED(se->PlayFile(seFile.c_str(), false, nullptr))) << c.name;
            EXPECT_TRUE(FAILED(music->PlayFile(musicFile.c_str(), true, 0, 0, 0))) << c.name;
            se->Update();
            music->Update();
        }
        std::vector<std::string> named;
        for (const std::string& logged : LogLines()) {
            if (logged.find(c.name) != std::string::npos && logged.rfind("Kest", 0) == 0 &&
                logged.find("Mng: ") != std::string::npos) {
                named.push_back(logged);
            }
        }
        ASSERT_EQ(named.size(), 2u) << c.name;
        const std::string seLine = line("KestSeMng", c.cause, seFile);
        const std::string musicLine = line("KestMusicMng", c.cause, musicFile);
        EXPECT_EQ(named[0].substr(0, seLine.size()), seLine);
        EXPECT_EQ(named[1].substr(0, musicLine.size()), musicLine);
    }
    // A sound that opens says nothing.
    Put("se/fault_fine.wav", good);
    EXPECT_EQ(se->PlayFile("se/fault_fine.wav", false, nullptr), S_OK);
    for (const std::string& logged : LogLines()) EXPECT_EQ(logged.find("fault_fine"), std::string::npos) << logged;
}

// A music file opens as a stream without decoding anything: one whose data decodes to nothing
// or that was cut short is named once when it first plays, with the cause; a whole one says
// nothing.
TEST_F(SoundFaultTest, MusicThatPlaysNothingOrAPartIsNamedOnce) {
    const kestwave::Bytes good = audio_test::ShortSound();
    kestwave::Bytes noFrames(good.begin(), good.begin() + 44);  // the header of a PCM WAVE
    noFrames[40] = noFrames[41] = noFrames[42] = noFrames[43] = 0;  // a data chunk of 0 bytes
    noFrames[4] = 36;
    noFrames[5] = noFrames[6] = noFrames[7] = 0;
    const uint32_t declared = good[40] | good[41] << 8 | good[42] << 16 | static_cast<uint32_t>(good[43]) << 24;
    const struct {
        const char* name;
        kestwave::Bytes bytes;
        std::string line;  // "" for none
    } cases[] = {
        {"silent_none.wav", noFrames, "KestMusicMng: no sound: music/silent_none.wav (its data decodes to nothing)"},
        {"silent_cut.wav", kestwave::Bytes(good.begin(), good.begin() + 100),
         "KestMusicMng: cut short: music/silent_cut.wav (its data chunk holds 56 of the " + std::to_string(declared) +
             " bytes it declares; the part that is there plays)"},
        {"silent_fine.wav", good, ""},
    };
    for (const auto& c : cases) {
        const std::string file = std::string("music/") + c.name;
        Put(file, c.bytes);
        for (int play = 0; play < 3; ++play) {
            music->PlayFile(file.c_str(), false, 0, 0, 0);
            music->Update();
        }
        std::vector<std::string> named;
        for (const std::string& logged : LogLines())
            if (logged.find(c.name) != std::string::npos) named.push_back(logged);
        EXPECT_EQ(named, c.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.line}) << c.name;
    }
}

}  // namespace
