// The chart record reader on charts made by the chart writer, and the writer's own layout.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "minigame/chart_records.h"
#include "tools/common/chart_writer.h"

namespace {

// Builds charts with KestWriteChart and checks them from both sides: the bytes the writer lays
// down, then what KestReadChartRecords and the key helpers make of them. Rec holds a record as
// plain numbers, and Records turns a list of them into the writer's type, so the same table serves
// as input and as expected result. The reader is tried on whole, cut and mislabelled charts, then
// on keys inside and outside the lanes.
struct Rec {
    int32_t time;
    int key;
};

std::vector<KestChartRecord> Records(const std::vector<Rec>& in) {
    std::vector<KestChartRecord> out;
    // The cast keeps only eight bits, so keys in these tables must lie within -128 to 127 to
    // compare equal after reading.
    for (const Rec& r : in) out.push_back({r.time, static_cast<int8_t>(r.key)});
    return out;
}

TEST(ChartWriter, LayoutAndZeroedFields) {
    // The second argument replaces the count in the header but not the records written: 7 is
    // stored although two follow.
    const std::vector<uint8_t> zbs = KestWriteChart(Records({{3000, 2}, {-1, -128}}), 7);
    ASSERT_EQ(zbs.size(), 41u + 12u);
    // The length is given because a plain string literal would end at the NUL, which is the fourth
    // byte of the magic.
    EXPECT_EQ(std::string(zbs.begin(), zbs.begin() + 4), std::string("ZBS\0", 4));
    for (size_t i = 4; i < 36; ++i) EXPECT_EQ(zbs[i], 0) << i;
    EXPECT_EQ(zbs[36], 7);
    EXPECT_EQ(zbs[37], 0);
    for (size_t i = 38; i < 41; ++i) EXPECT_EQ(zbs[i], 0) << i;
    // A record is a little-endian time, the key and a zero byte: 3000 is 0x0BB8, stored as B8 0B
    // 00 00, and -128 is stored as 0x80.
    const std::vector<uint8_t> first = {0xB8, 0x0B, 0, 0, 2, 0}, second = {0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0};
    EXPECT_EQ(std::vector<uint8_t>(zbs.begin() + 41, zbs.begin() + 47), first);
    EXPECT_EQ(std::vector<uint8_t>(zbs.begin() + 47, zbs.end()), second);
}

TEST(ChartRecords, ReadsWhatIsPresent) {
    const std::vector<Rec> three = {{100, 0}, {200, 1}, {300, 2}};
    std::vector<uint8_t> cut = KestWriteChart(Records(three));
    cut.pop_back();  // the last record without its sixth byte still counts
    std::vector<uint8_t> noKey = KestWriteChart(Records(three));
    noKey.resize(noKey.size() - 2);  // the last record without its key does not
    std::vector<uint8_t> wrongMagic = KestWriteChart(Records(three));
    // Spoils the NUL and leaves the letters ZBS, so the reader has to compare all four bytes.
    wrongMagic[3] = 'X';
    std::vector<uint8_t> shortHeader = KestWriteChart({});
    // A chart without records is just the 41-byte header, so this leaves 40.
    shortHeader.pop_back();
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        KestChartRecords::Status status;
        // The count as the header states it, which may exceed the records found; it stays 0 when
        // the header is refused.
        int count;
        size_t records;
        // True when the data ends before the stated count is reached, as with 65535 stated and 3
        // present. Records beyond the count are ignored and do not set it.
        bool truncated;
    } cases[] = {
        {"count 0", KestWriteChart({}), KestChartRecords::kOk, 0, 0, false},
        {"count 0 with records", KestWriteChart(Records(three), 0), KestChartRecords::kOk, 0, 0, false},
        {"all three", KestWriteChart(Records(three)), KestChartRecords::kOk, 3, 3, false},
        {"count below the records", KestWriteChart(Records(three), 2), KestChartRecords::kOk, 2, 2, false},
        {"count beyond the records", KestWriteChart(Records(three), 65535), KestChartRecords::kOk, 65535, 3, true},
        {"no sixth byte", cut, KestChartRecords::kOk, 3, 3, false},
        {"no key byte", noKey, KestChartRecords::kOk, 3, 2, true},
        {"wrong magic", wrongMagic, KestChartRecords::kBadMagic, 0, 0, false},
        {"three bytes", {'Z', 'B', 'S'}, KestChartRecords::kBadMagic, 0, 0, false},
        {"empty", {}, KestChartRecords::kBadMagic, 0, 0, false},
        {"header of 40 bytes", shortHeader, KestChartRecords::kShortHeader, 0, 0, false},
    };
    for (const Case& c : cases) {
        // For the empty case data() may be null, so the size alone has to decide.
        const KestChartRecords r = KestReadChartRecords(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(r.count, c.count) << c.name;
        EXPECT_EQ(r.records.size(), c.records) << c.name;
        EXPECT_EQ(r.truncated, c.truncated) << c.name;
        for (size_t i = 0; i < r.records.size(); ++i) EXPECT_EQ(r.records[i].time, three[i].time) << c.name;
    }
}

TEST(ChartRecords, KeysTimesAndOrder) {
    const std::vector<Rec> in = {{5000, 0},        {4000, 5},  {INT32_MAX, 10}, {INT32_MIN, 15}, {1, 6},
                                 {2, 9},           {3, 16},    {4, -1},         {5, -128},       {6, 127},
                                 {3000, 12}};
    const std::vector<uint8_t> zbs = KestWriteChart(Records(in));
    const KestChartRecords r = KestReadChartRecords(zbs.data(), zbs.size());
    // Skipped records stay in the list, so all eleven are expected here; the assertion also guards
    // the indexing below.
    ASSERT_EQ(r.records.size(), in.size());
    // The six are 6, 9, 16, -1, -128 and 127: the gap between the two lane ranges, and the values
    // outside them.
    EXPECT_EQ(r.skipped, 6u);
    struct Want {
        // -1 stands for a key without a lane.
        int lane;
        bool special;
    } want[] = {{0, false}, {5, false}, {0, true}, {5, true}, {-1, false}, {-1, false},
                {-1, true}, {-1, false}, {-1, false}, {-1, false}, {2, true}};
    for (size_t i = 0; i < in.size(); ++i) {
        EXPECT_EQ(r.records[i].time, in[i].time) << i;  // file order, unsorted times kept
        EXPECT_EQ(r.records[i].key, in[i].key) << i;
        EXPECT_EQ(KestChartKeyLane(r.records[i].key), want[i].lane) << i;
        // Whether a key is special is compared only where it has a lane, so the flag in the -1
        // rows has no effect.
        if (want[i].lane >= 0) {
            EXPECT_EQ(KestChartKeySpecial(r.records[i].key), want[i].special) << i;
        }
    }
}

}  // namespace
