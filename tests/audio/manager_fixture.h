// The music and sound-effect managers under test: the sound device fixture plus a game
// folder holding the sound files that the managers open by name.
#pragma once
#include <string>

#include "platform/path.h"
#include "support/support.h"
#include "tests/audio/sound_fixture.h"

namespace audio_test {

class ManagerTest : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        kp::SetGameDir(dir.str());
        Init();
    }
    void TearDown() override {
        SoundTest::TearDown();
        kp::SetGameDir("");
    }
    void Put(const std::string& name, const kestwave::Bytes& file) {
        std::filesystem::create_directories((dir / name).parent_path());
        kest_test::WriteFile(dir / name, std::string(file.begin(), file.end()));
    }
    kest_test::TempDir dir;
};

}  // namespace audio_test
