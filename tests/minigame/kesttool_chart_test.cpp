// kesttool chart make / info end to end: the notes text to a chart and back through the
// game's record reader.
#include <gtest/gtest.h>

#include <string>

#include "game/game_fixture.h"
#include "minigame/chart_records.h"
#include "support/support.h"
#include "tools/common/chart_writer.h"

namespace {

using kest_test::Kesttool;

TEST(KesttoolChart, MakeThenInfo) {
    kest_test::TempDir dir;
    const std::string p = dir.str();
    // The text covers a comment line, a trailing comment, leading spaces and a blank line, which
    // leave five records. Two keys belong to no lane (9 and -128), and -128 and 2147483647 are the
    // lowest key and the latest time accepted.
    kest_test::WriteFile(dir / "notes.txt",
                         "# lane test\n"
                         "3000 0\n"
                         "  2500 12   # special, earlier than the note before\n"
                         "\n"
                         "4000 9\n"
                         "-5 -128\n"
                         "2147483647 5\n");
    auto made = Kesttool(dir, "chart make " + p + "/notes.txt " + p + "/a.zbs");
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.out, p + "/a.zbs: 5 records, 71 bytes\n");

    auto info = Kesttool(dir, "chart info " + p + "/a.zbs --notes");
    ASSERT_EQ(info.status, 0) << info.err;
    // Records keep the order of the text, so 2500 after 3000 makes the chart unsorted. Key 12 is a
    // special note of lane 2. Skipped records count in "records" but not in the lanes or the time
    // range, which is why the range starts at 2500 and not at -5.
    EXPECT_EQ(info.out,
              "magic ok\n"
              "count 5 records 5\n"
              "notes 2 special 1 skipped 2\n"
              "lanes 1 0 1 0 0 1\n"
              "time 2500..2147483647 ms\n"
              "unsorted yes\n"
              "0 3000 key 0 lane 0 normal\n"
              "1 2500 key 12 lane 2 special\n"
              "2 4000 key 9 lane -1 skipped\n"
              "3 -5 key -128 lane -1 skipped\n"
              "4 2147483647 key 5 lane 5 normal\n");

    // A count beyond the records: the reader stops at the end of the data.
    made = Kesttool(dir, "chart make " + p + "/notes.txt " + p + "/b.zbs --count 9");
    ASSERT_EQ(made.status, 0) << made.err;
    info = Kesttool(dir, "chart info " + p + "/b.zbs");
    // Too few records for the stated count is reported in the output, not treated as a failure.
    EXPECT_EQ(info.status, 0);
    EXPECT_NE(info.out.find("count 9 records 5 truncated\n"), std::string::npos) << info.out;

    // Notes text without a single note still makes a valid chart, with the count 0.
    kest_test::WriteFile(dir / "empty.txt", "# nothing\n");
    ASSERT_EQ(Kesttool(dir, "chart make " + p + "/empty.txt " + p + "/c.zbs").status, 0);
    info = Kesttool(dir, "chart info " + p + "/c.zbs");
    EXPECT_EQ(info.out, "magic ok\ncount 0 records 0\nnotes 0 special 0 skipped 0\nlanes 0 0 0 0 0 0\ntime none\nunsorted no\n");
}

TEST(KesttoolChart, FlightOnTheDemoLayout) {
    kest_test::TempDir dir;
    // The flight paths come from the game folder's layout, so the command needs the folder as well
    // as the chart.
    game_test::MakeGameFolder(dir);
    const std::string p = dir.str();
    // Lane 0 at 3000 ms, a special note in lane 3 at 3500, lane 5 at 4000 and a skipped key.
    kest_test::WriteFile(dir / "notes.txt", "3000 0\n3500 13\n4000 7\n4000 5\n");
    ASSERT_EQ(Kesttool(dir, "chart make " + p + "/notes.txt " + p + "/f.zbs").status, 0);
    const auto run = Kesttool(dir, "chart flight " + p + "/game " + p + "/f.zbs 0,1500,3000,3301,4000,5000",
                              "KEST_PLATFORM=headless");
    ASSERT_EQ(run.status, 0) << run.err;
    // Each note falls 0.14 pixels per ms and reaches y 480 at its time: note 0 at 1500 is 1500 ms
    // early, 480 - 210 = 270, and at 3301 it is 301 ms late, 480 + 42 = 522. State 2 begins once a
    // note is more than 300 ms late. Note 2 is still fading in at 1500, 500 ms after setting off.
    // Time 0 gives no lines, and the record with key 7 gets no number, so the fourth record is
    // note 2.
    EXPECT_EQ(run.out,
              "1500 note 0 lane 0 state 1 x 235 y 270 alpha 255\n"
              "1500 note 1 lane 3 state 1 x 404 y 200 alpha 255\n"
              "1500 note 2 lane 5 state 1 x 440 y 130 alpha 127\n"
              "3000 note 0 lane 0 state 1 x 70 y 480 alpha 255\n"  // on its gate at its time
              "3000 note 1 lane 3 state 1 x 410 y 410 alpha 255\n"
              "3000 note 2 lane 5 state 1 x 560 y 340 alpha 255\n"
              "3301 note 0 lane 0 state 2 x 36 y 522 alpha 255\n"  // missed, flying on
              "3301 note 1 lane 3 state 1 x 411 y 452 alpha 255\n"
              "3301 note 2 lane 5 state 1 x 584 y 382 alpha 255\n"
              "4000 note 1 lane 3 state 2 x 414 y 550 alpha 255\n"
              "4000 note 2 lane 5 state 1 x 640 y 480 alpha 255\n"
              "5000 note 2 lane 5 state 2 x 720 y 620 alpha 255\n");
    EXPECT_EQ(Kesttool(dir, "chart flight " + p + "/game " + p + "/f.zbs 1,x").status, 2);  // a usage mistake
    // The arguments are well formed here, but the notes text is not a chart, so the answer is 1
    // and not 2.
    EXPECT_EQ(Kesttool(dir, "chart flight " + p + "/game " + p + "/notes.txt 1").status, 1);
}

TEST(KesttoolChart, Failures) {
    kest_test::TempDir dir;
    const std::string p = dir.str();
    // As long as a real chart of one record and with the fourth byte zero, so the third letter is
    // the one fault in its opening bytes.
    std::string bad = std::string(KestWriteChart({{1, 1}}).size(), '\0');
    bad.replace(0, 3, "ZBX");
    kest_test::WriteFile(dir / "bad.zbs", bad);
    auto info = Kesttool(dir, "chart info " + p + "/bad.zbs");
    EXPECT_EQ(info.status, 1);
    // The opening bytes are checked before anything is printed, so a refused file leaves the
    // standard output empty.
    EXPECT_EQ(info.out, "");
    EXPECT_EQ(info.err, "kesttool: " + p + "/bad.zbs is not a chart (it does not begin with \"ZBS\" and a zero byte)\n");

    // A bad line is named with the field and the value that are out of their range.
    const std::string times = " is outside -2147483648 to 2147483647";
    const struct {
        const char* text;
        std::string error;
    } lines[] = {
        {"3000 0\n3000 128\n", "line 2: the key 128 is outside -128 to 127"},
        {"3000 0\n3000 -129\n", "line 2: the key -129 is outside -128 to 127"},
        {"3000\n", "line 1: expected \"<time ms> <key>\""},
        {"1 2 3\n", "line 1: expected \"<time ms> <key>\""},
        {"0 0\n\n# x\n12x 0\n", "line 4: the time 12x is not a whole number"},
        {"0 k\n", "line 1: the key k is not a whole number"},
        {"2147483648 0\n", "line 1: the time 2147483648" + times},
        {"-2147483649 0\n", "line 1: the time -2147483649" + times},
        {"99999999999999999999 0\n", "line 1: the time 99999999999999999999" + times},
    };
    for (const auto& c : lines) {
        kest_test::WriteFile(dir / "n.txt", c.text);
        const auto r = Kesttool(dir, "chart make " + p + "/n.txt " + p + "/x.zbs");
        EXPECT_EQ(r.status, 1) << c.text;
        EXPECT_EQ(r.err, "kesttool: " + p + "/n.txt " + c.error + "\n");
    }
    // The notes are valid again, so the first refusal below comes from the count alone: 65536 is
    // one more than 16 bits hold.
    kest_test::WriteFile(dir / "n.txt", "1 1\n");
    // Usage mistakes answer 2, files that cannot be read 1.
    const std::pair<std::string, int> refusals[] = {{"chart make " + p + "/n.txt " + p + "/x.zbs --count 65536", 2},
                                                    {"chart make " + p + "/missing.txt " + p + "/x.zbs", 1},
                                                    {"chart info " + p + "/none.zbs", 1},
                                                    {"chart frob", 2}};
    for (const auto& [args, status] : refusals) EXPECT_EQ(Kesttool(dir, args).status, status) << args;
}

}  // namespace
