// AvgReadScoreFile: the chart opened through the stream manager, its notes made in record
// order, skipped keys logged, and the failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/report.h"
#include "minigame_fixture.h"
#include "platform/path.h"
#include "support/support.h"
#include "tools/common/chart_writer.h"

namespace {

// Loads small charts through AvgReadScoreFile and checks the notes that come back, the system log
// and the message box. The fixture points the game folder at a temporary directory, Write puts
// chart bytes into its score folder, and Read loads them by the path relative to the game folder.
// The log is one shared object, so the tests close it around any removal or exact comparison of
// log_system.txt.
class ChartLoadTest : public minigame_test::MinigameTest {
protected:
    void SetUp() override {
        kp::SetGameDir(dir.str());
        // A log still open from earlier would go on writing to its old file and not to the one
        // under dir.
        KestSystemLog().Close();
        MinigameTest::SetUp();
        std::filesystem::create_directories(dir / "score");
    }
    void TearDown() override {
        MinigameTest::TearDown();
        // Closed while dir still exists, since the member directory is removed only after
        // TearDown.
        KestSystemLog().Close();
        kp::SetGameDir("");
    }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        kest_test::WriteFile(dir / "score" / name, std::string(bytes.begin(), bytes.end()));
    }
    std::vector<ref_ptr<SnowBall>> Read(const std::string& name) {
        return AvgReadScoreFile(("score/" + name).c_str(), keys.get(), score.get(), combo.get());
    }
    kest_test::TempDir dir;
};

TEST_F(ChartLoadTest, NotesInRecordOrder) {
    // Keys 0 to 5 are lanes and 10 to 15 the same lanes as special notes, so 12 gives lane 2 and
    // 15 gives lane 5. Keys 6 and -128 name no lane, which leaves four notes from six records. The
    // times are unsorted and reach both int32_t limits, so sorting by time would change the lane
    // order below.
    Write("a.zbs", KestWriteChart({{5000, 3}, {4000, 12}, {1, 6}, {2, -128}, {INT32_MAX, 15}, {INT32_MIN, 0}}));
    const auto notes = Read("a.zbs");
    ASSERT_EQ(notes.size(), 4u);
    const int lanes[] = {3, 2, 5, 0};
    for (size_t i = 0; i < notes.size(); ++i) {
        EXPECT_EQ(notes[i]->GetLane(), lanes[i]) << i;
        EXPECT_EQ(notes[i]->GetState(), SnowBall::kFlying) << i;
    }
    EXPECT_NE(kest_test::ReadFile(dir / "log_system.txt").find("2 chart records skipped"), std::string::npos);
}

TEST_F(ChartLoadTest, NoNotes) {
    std::vector<uint8_t> wrongMagic = KestWriteChart({{1, 1}});
    wrongMagic[0] = 'X';
    std::vector<uint8_t> shortHeader = KestWriteChart({});
    // One byte less than the 41-byte header, with the magic intact, so only the length can be the
    // reason for the failure.
    shortHeader.resize(40);
    Write("empty.zbs", KestWriteChart({}));
    Write("magic.zbs", wrongMagic);
    Write("short.zbs", shortHeader);
    // No box, but a damaged chart is named in the log (an empty one is no fault).
    const struct {
        const char* name;
        // The complete log text expected, not a part of it; "" means that nothing was logged.
        const char* logged;
    } cases[] = {
        {"empty.zbs", ""},
        {"magic.zbs", "minigame: chart \"score/magic.zbs\" cannot be read (not a chart: no \"ZBS\" magic): the song "
                      "plays without notes\n"},
        {"short.zbs", "minigame: chart \"score/short.zbs\" cannot be read (header cut short): the song plays without "
                      "notes\n"},
    };
    for (const auto& c : cases) {
        KestSystemLog().Close();
        // Each case starts without a log file, so a line from the case before cannot satisfy or
        // spoil the exact comparison.
        std::filesystem::remove(dir / "log_system.txt");
        testing::internal::CaptureStderr();
        EXPECT_TRUE(Read(c.name).empty()) << c.name;
        EXPECT_EQ(testing::internal::GetCapturedStderr().find("messagebox"), std::string::npos) << c.name;
        KestSystemLog().Close();
        const bool logged = std::filesystem::exists(dir / "log_system.txt");
        // A file that was not created counts as empty text, which is what empty.zbs expects.
        EXPECT_EQ(logged ? kest_test::ReadFile(dir / "log_system.txt") : std::string(), c.logged) << c.name;
    }
    // A chart that does not open: the box names no file, the log line does.
    KestSystemLog().Close();
    std::filesystem::remove(dir / "log_system.txt");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(Read("missing.zbs").empty());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("楽譜ファイルが開けません。"), std::string::npos);
    KestSystemLog().Close();
    // Beside its box (which is in the log too), one line.
    EXPECT_EQ(kest_test::ReadLogWithoutBoxes(dir / "log_system.txt"),
              "minigame: chart \"score/missing.zbs\" does not open: the song plays without notes\n");
}

}  // namespace
