// The director with sound: the director test frame on a temporary game folder, with the real
// sound device on the headless virtual device (its refill timer rides on the test window, so
// frames feed the streams) published as the game's, WAVE files written into the folder, and
// the lines of "log_system.txt".
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "audio/pcm_device_impl.h"
#include "core/interface_mng.h"
#include "core/report.h"
#include "platform/path.h"
#include "platform/sound.h"
#include "support/support.h"
#include "tests/director/director_fixture.h"
#include "tools/common/wave_writer.h"

namespace director_test {

class SoundDirectorTest : public DirectorTest {
public:
    void SetUp() override {
        kp::SetGameDir(dir.str());
        KestSystemLog().Close();  // the next line opens the log in this folder
        DirectorTest::SetUp();
        if (HasFatalFailure()) return;
        kp::ClearSoundFaults();
        device = ref_ptr<KestPcmDevice>(new KestPcmDevice());
        ASSERT_EQ(device->Init(InputFrameTest::window.get()), S_OK);
        KestRegisterInstance(IID_KestPcmDeviceInstance, static_cast<IKPcmDevice*>(device.get()));
    }
    void TearDown() override {
        // The director's voices go before the device, the device before its window.
        if (director.get() != nullptr && director->IsStarted()) director->Stop();
        if (director.get() != nullptr) director->Term();
        director.release();
        if (device.get() != nullptr) device->Term();
        DirectorTest::TearDown();
        device.release();
        kp::SetGameDir("");
    }

    // A 16-bit stereo 44.1 kHz WAVE of ms milliseconds (a ramp, never silent) at name.
    void PutWave(const std::string& name, int32_t ms) {
        const uint32_t frames = static_cast<uint32_t>(ms) * 441 / 10;
        std::vector<int16_t> samples(frames * 2);
        for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(1000 + (i % 400) * 20);
        const kestwave::Bytes file = kestwave::PcmWave16(samples, 2, 44100);
        std::filesystem::create_directories((dir / name).parent_path());
        kest_test::WriteFile(dir / name, std::string(file.begin(), file.end()));
    }

    std::vector<std::string> LogLines() const {
        std::vector<std::string> lines;
        std::istringstream in(kest_test::ReadFile(dir / "log_system.txt"));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    kest_test::TempDir dir;
    ref_ptr<KestPcmDevice> device;
};

}  // namespace director_test
