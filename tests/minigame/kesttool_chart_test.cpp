// kesttool chart make / info end to end: the notes text to a chart and back through the
// game's record reader.
#include <gtest/gtest.h>

#include <string>

#include "minigame/chart_records.h"
#include "support/support.h"
#include "tools/common/chart_writer.h"

namespace {

using kest_test::Kesttool;

TEST(KesttoolChart, MakeThenInfo) {
    kest_test::TempDir dir;
    const std::string p = dir.str();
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
    EXPECT_EQ(info.status, 0);
    EXPECT_NE(info.out.find("count 9 records 5 truncated\n"), std::string::npos) << info.out;

    kest_test::WriteFile(dir / "empty.txt", "# nothing\n");
    ASSERT_EQ(Kesttool(dir, "chart make " + p + "/empty.txt " + p + "/c.zbs").status, 0);
    info = Kesttool(dir, "chart info " + p + "/c.zbs");
    EXPECT_EQ(info.out, "magic ok\ncount 0 records 0\nnotes 0 special 0 skipped 0\nlanes 0 0 0 0 0 0\ntime none\nunsorted no\n");
}

TEST(KesttoolChart, Failures) {
    kest_test::TempDir dir;
    const std::string p = dir.str();
    std::string bad = std::string(KestWriteChart({{1, 1}}).size(), '\0');
    bad.replace(0, 3, "ZBX");
    kest_test::WriteFile(dir / "bad.zbs", bad);
    auto info = Kesttool(dir, "chart info " + p + "/bad.zbs");
    EXPECT_EQ(info.status, 1);
    EXPECT_EQ(info.out, "magic bad\n");

    const struct {
        const char* text;
        const char* line;
    } lines[] = {
        {"3000 0\n3000 128\n", "line 2"},      {"3000 0\n3000 -129\n", "line 2"},
        {"3000\n", "line 1"},                  {"1 2 3\n", "line 1"},
        {"0 0\n\n# x\n12x 0\n", "line 4"},     {"2147483648 0\n", "line 1"},
    };
    for (const auto& c : lines) {
        kest_test::WriteFile(dir / "n.txt", c.text);
        const auto r = Kesttool(dir, "chart make " + p + "/n.txt " + p + "/x.zbs");
        EXPECT_EQ(r.status, 1) << c.text;
        EXPECT_NE(r.err.find(std::string("n.txt ") + c.line), std::string::npos) << r.err;
    }
    kest_test::WriteFile(dir / "n.txt", "1 1\n");
    for (const std::string& args : {"chart make " + p + "/n.txt " + p + "/x.zbs --count 65536",
                                    "chart make " + p + "/missing.txt " + p + "/x.zbs", "chart info " + p + "/none.zbs",
                                    std::string("chart frob")})
        EXPECT_EQ(Kesttool(dir, args).status, 1) << args;
}

}  // namespace
