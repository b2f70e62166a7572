// The application frame with the real sound device and managers, headless: Init creates,
// initialises and publishes them, and the frame's pump and steps keep effects and music going.
#include <gtest/gtest.h>

#include "audio/music_mng_impl.h"
#include "audio/pcm_device_impl.h"
#include "audio/se_mng_impl.h"
#include "core/factory.h"
#include "core/singleton.h"
#include "platform/timer.h"
#include "tests/audio/wave_fixture.h"
#include "tests/core/app_fixture.h"

namespace {

class AppSoundTest : public app_test::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        overrides.emplace_back(CLSID_KestPcmDevice, ref_ptr<IKFactory>(new KestFactory<KestPcmDevice>()));
        overrides.emplace_back(CLSID_KestMusicMng, ref_ptr<IKFactory>(new KestFactory<KestMusicMng>()));
        overrides.emplace_back(CLSID_KestSeMng, ref_ptr<IKFactory>(new KestFactory<KestSeMng>()));
        std::filesystem::create_directories(dir / "se");
        std::filesystem::create_directories(dir / "bgm");
        const kestwave::Bytes click = kestwave::PcmWave16(audio_test::Ramp(4410, 2), 2, 44100);  // 100 ms
        kest_test::WriteFile(dir / "se/click.wav", std::string(click.begin(), click.end()));
        const kestwave::Bytes piece = kestwave::PcmWave16(kestwave::Sine(44100 * 3, 2, 44100, 441, 8000), 2, 44100);
        kest_test::WriteFile(dir / "bgm/m01.wav", std::string(piece.begin(), piece.end()));
    }
};

TEST_F(AppSoundTest, TheFramePlaysARegisteredEffectAndMusicAcrossFrames) {
    StartApp();
    auto* device = dynamic_cast<KestPcmDevice*>(KestIfSingleton<IKPcmDevice>::Get(IID_KestPcmDeviceInstance));
    IKSeMng* se = KestIfSingleton<IKSeMng>::Get(IID_KestSeMngInstance);
    IKMusicMng* music = KestIfSingleton<IKMusicMng>::Get(IID_KestMusicMngInstance);
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(device->HasOutput());
    ASSERT_NE(dynamic_cast<KestSeMng*>(se), nullptr);
    ASSERT_NE(dynamic_cast<KestMusicMng*>(music), nullptr);

    ASSERT_EQ(se->Register(1, "se/click.wav", 2), S_OK);
    int32_t id = -1;
    ASSERT_EQ(se->Play(1, false, &id), S_OK);
    ASSERT_EQ(id, 0);
    ASSERT_EQ(music->PlayFile("bgm/m01.wav", true, 0, 0, 0), S_OK);
    const uint32_t start = kp::GetTime();
    app->Step();
    EXPECT_TRUE(se->IsPlaying(id));
    // The effect ends after 100 ms and leaves at the frame's Update; the music's stream is
    // refilled by the device's timer, which the frame's pump delivers.
    while (kp::GetTime() - start < 300) app->Step();
    EXPECT_FALSE(se->IsPlaying(id));
    EXPECT_FALSE(se->IsKeyPlaying(1));
    EXPECT_TRUE(music->IsPlaying());
    EXPECT_GE(music->GetPosition(), 200);
}

}  // namespace
