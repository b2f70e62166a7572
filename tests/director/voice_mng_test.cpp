// The voice manager on the headless sound device: the list split, the alternative path, the
// volume steps of the player's settings, which file a voice loads, missing voices, and
// starting and stopping.
#include <gtest/gtest.h>

#include "director/sc_voice_mng.h"
#include "platform/text.h"
#include "tests/director/sound_director_fixture.h"

namespace {

using namespace director_test;
using Items = std::vector<std::string>;

TEST(SplitText, ItemsOfAListText) {
    const std::string at = kp::Lit("＠");
    const struct {
        std::string text;
        Items items;
    } cases[] = {
        {"a" + at + "b", {"a", "b"}},
        {"a" + at, {"a"}},  // a separator at the end adds nothing
        {"", {""}},
        {at + "a", {"", "a"}},
        {"\x81\x81\x97\xA4", {"\x81\x81\x97\xA4"}},  // "＝陸": its middle bytes are no separator
        {"x" + at + at + "y", {"x", "", "y"}},
    };
    for (const auto& c : cases) EXPECT_EQ(KestSplitText(c.text.c_str(), at.c_str()), c.items) << c.text;
}

TEST(AltVoicePath, CutThreeCharactersBeforeTheLastMarker) {
    const struct {
        const char* path;
        const char* alt;
    } cases[] = {
        {"voice/a01.wav", "voice/a01b.wav"},
        {"voice/abc", "voib.wav"},          // the "a" of abc is the last of the four
        {"voice/xyz", "voice/xyz"},         // only the "v" of voice: the path itself
        {"voice/", "voice/"},
        {"voice/\x83\x61", "voice/\x83\x61"},                  // a trail byte "a" is no marker
        {"voice/\x88\xA2.wav", "voice/\x88\xA2" "b.wav"},      // a kanji before the extension
    };
    for (const auto& c : cases) EXPECT_EQ(KestAltVoicePath(c.path), c.alt) << c.path;
}

class VoiceTest : public SoundDirectorTest {
protected:
    void SetUp() override {
        SoundDirectorTest::SetUp();
        if (HasFatalFailure()) return;
        voices = std::make_unique<KestScVoiceMng>(player.get());
    }
    void TearDown() override {
        voices.reset();
        SoundDirectorTest::TearDown();
    }
    std::vector<int32_t> Volumes() const {
        std::vector<int32_t> out;
        for (const auto& v : voices->GetVoices()) out.push_back(v->GetVolume());
        return out;
    }
    std::vector<uint32_t> Lengths() const {
        std::vector<uint32_t> out;
        for (const auto& v : voices->GetVoices()) out.push_back(v->GetLength());
        return out;
    }
    std::unique_ptr<KestScVoiceMng> voices;
};

TEST_F(VoiceTest, VolumesFollowTheGeneralAndTheSpeakersSettings) {
    PutWave("voice/a.wav", 100);
    PutWave("voice/b.wav", 100);
    const std::string at = kp::Lit("＠");
    const std::string other = std::string("config/volume/name/") + kp::Lit("その他");
    struct Setting {
        std::string key;
        int32_t value;
    };
    const struct {
        const char* what;
        std::string speakers;
        int32_t volume;
        std::vector<Setting> settings;
        std::vector<int32_t> volumes;
    } cases[] = {
        {"own settings", "X" + at + "Y", 0, {{"config/volume/name/X", -10}, {"config/volume/name/Y", 0}}, {-5000, 0}},
        {"b without speaker", "X", -2000, {{"config/volume/name/X", -10}}, {-6000, -2000}},
        {"general 5 counts as 0", "X" + at + "Y", 0, {{"config/volume/voice", 5}}, {0, 0}},
        {"general -20 counts as -10", "X" + at + "Y", 0, {{"config/volume/voice", -20}}, {-5000, -5000}},
        {"missing speaker: the others' row", "X" + at + "Z", 0, {{other, -4}, {"config/volume/name/X", 0}},
         {0, -800}},
        {"both steps", "X", 0, {{"config/volume/voice", -10}, {"config/volume/name/X", -10}}, {-7500, -5000}},
        {"page volume above 0 held", "", 500, {}, {0, 0}},
        {"page volume below silence held", "", -20000, {}, {-10000, -10000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        player->global = KestCreateCDBNode();
        for (const Setting& s : c.settings) player->global->GetLong(s.key.c_str())->Set(s.value);
        voices->Load(("a.wav" + at + "b.wav").c_str(), c.speakers.c_str(), c.volume);
        EXPECT_EQ(Volumes(), c.volumes);
    }
    // A speaker setting that is a string does not count: the others' row applies.
    player->global = KestCreateCDBNode();
    player->global->GetString("config/volume/name/X")->Set("0");
    player->global->GetLong(other.c_str())->Set(-10);
    voices->Load("a.wav", "X", 0);
    EXPECT_EQ(Volumes(), std::vector<int32_t>{-5000});
}

TEST_F(VoiceTest, NameModTriesTheAlternativeFirst) {
    PutWave("voice/a01.wav", 200);
    PutWave("voice/a01b.wav", 100);
    PutWave("voice/abc", 300);
    PutWave("voib.wav", 400);  // the alternative of abc, found only because it exists here
    const struct {
        int32_t nameMod;
        const char* item;
        uint32_t length;
    } cases[] = {
        {0, "a01.wav", 200}, {1, "a01.wav", 100}, {0, "abc", 300}, {1, "abc", 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " " + std::to_string(c.nameMod));
        player->local->GetLong("namemod/enable")->Set(c.nameMod);
        voices->Load(c.item, "", 0);
        EXPECT_EQ(Lengths(), std::vector<uint32_t>{c.length});
    }
    std::filesystem::remove(dir / "voice/a01b.wav");
    player->local->GetLong("namemod/enable")->Set(1);
    voices->Load("a01.wav", "", 0);
    EXPECT_EQ(Lengths(), std::vector<uint32_t>{200});
}

TEST_F(VoiceTest, MissingVoicesAreSkippedAndLoggedOnce) {
    PutWave("voice/a.wav", 300);
    PutWave("voice/b.wav", 300);
    const std::string at = kp::Lit("＠");
    const std::string list = "a.wav" + at + "gone.wav" + at + "b.wav";
    voices->Load(list.c_str(), "", 0);
    voices->Load(list.c_str(), "", 0);
    EXPECT_EQ(voices->GetVoices().size(), 2u);
    EXPECT_EQ(LogLines(), std::vector<std::string>{"KestScVoiceMng: not found: voice/gone.wav"});
    voices->Load("", "", 0);  // one empty item: "voice/" does not open
    EXPECT_TRUE(voices->GetVoices().empty());
}

// A voice file that is there but does not open is named with its cause, never as "not found".
TEST_F(VoiceTest, AVoiceThatIsThereButDoesNotOpenIsNamedWithItsCause) {
    std::filesystem::create_directories(dir / "voice");
    kest_test::WriteFile(dir / "voice/hollow.wav", "");
    kest_test::WriteFile(dir / "voice/words.wav", "not a wave file");
    const std::string at = kp::Lit("＠");
    const std::string list = "hollow.wav" + at + "words.wav";
    voices->Load(list.c_str(), "", 0);
    voices->Load(list.c_str(), "", 0);
    EXPECT_TRUE(voices->GetVoices().empty());
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"KestScVoiceMng: empty: voice/hollow.wav",
                                                    "KestScVoiceMng: not a sound: voice/words.wav"}));
}

TEST_F(VoiceTest, PlaysUntilItsEndAndStopsAtOnce) {
    PutWave("voice/a.wav", 300);
    PutWave("voice/b.wav", 500);
    const std::string list = "a.wav" + std::string(kp::Lit("＠")) + "b.wav";
    voices->Load(list.c_str(), "", 0);
    EXPECT_FALSE(voices->IsPlaying());
    voices->Play();
    EXPECT_TRUE(voices->IsPlaying());
    int32_t ms = 0;
    while (voices->IsPlaying() && ms < 3000) {
        Frame(16);
        ms += 16;
    }
    // The longer voice decides; a stream ends a refill tick or two after its data.
    EXPECT_GE(ms, 500);
    EXPECT_LT(ms, 800);

    voices->Load(list.c_str(), "", 0);
    voices->Play();
    Frame(16);
    voices->Stop(300);
    EXPECT_FALSE(voices->IsPlaying());  // the list is empty while the voices fade out
    EXPECT_TRUE(voices->GetVoices().empty());
}

TEST_F(VoiceTest, WithoutASoundDeviceNothingLoadsOrPlays) {
    KestRegisterInstance(IID_KestPcmDeviceInstance, nullptr);
    PutWave("voice/a.wav", 300);
    // A fresh interface manager would be needed to forget a device already looked up; this
    // test's first look-up comes after the withdrawal.
    voices->Load("a.wav", "", 0);
    voices->Play();
    EXPECT_FALSE(voices->IsPlaying());
}

}  // namespace
