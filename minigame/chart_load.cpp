// AvgReadScoreFile: a chart through the stream manager into its notes.
#include <algorithm>

#include "core/report.h"
#include "data/stream.h"
#include "data/stream_mng.h"
#include "minigame/chart_records.h"
#include "minigame/snow_ball.h"
#include "platform/text.h"

// Turns a chart file into scheduled notes in two stages: the whole file is read into memory and
// parsed into records, then KestMakeChartNotes builds one SnowBall for each record whose key names
// a lane. A file that does not open or has a bad header is reported and gives an empty list. A
// chart cut short is reported too, but keeps the records that are present.
std::vector<ref_ptr<SnowBall>> AvgReadScoreFile(const char* path, ZB_KeyCheck* keys, ZB_Score* score,
                                                ZB_ComboBall* combo) {
    std::vector<ref_ptr<SnowBall>> notes;
    ref_ptr<IKStream> stream = KestOpenStream(path);
    if (stream.get() == nullptr) {
        // The box names no file: the log line does.
        KestReportFileFault(KestFormatMessage("minigame: chart \"%s\" does not open: the song plays without notes", path));
        KestWarning().Print(kp::Lit("楽譜ファイルが開けません。"));
        return notes;
    }
    // Never more than the largest chart the count field can announce.
    constexpr uint32_t kMost = kKestChartHeaderSize + kKestChartRecordSize * 65535;
    std::vector<uint8_t> bytes(std::min(stream->GetSize(), kMost));
    uint32_t have = 0;
    // A read may return less than asked, so the loop runs until the buffer is full or a read gives
    // 0.
    while (have < bytes.size()) {
        const uint32_t n = stream->Read(bytes.data() + have, static_cast<uint32_t>(bytes.size()) - have);
        if (n == 0) break;
        have += n;
    }
    // The unread tail of the buffer is zero and would parse as notes at 0 ms in lane 0, so it is
    // cut off.
    bytes.resize(have);
    const KestChartRecords chart = KestReadChartRecords(bytes.data(), bytes.size());
    // A damaged chart plays its song without notes (or with fewer): the log names the chart.
    if (chart.status != KestChartRecords::kOk) {
        KestReportFileFault(KestFormatMessage(
            "minigame: chart \"%s\" cannot be read (%s): the song plays without notes", path,
            chart.status == KestChartRecords::kBadMagic ? "not a chart: no \"ZBS\" magic" : "header cut short"));
        return notes;
    }
    if (chart.truncated) {
        KestReportFileFault(KestFormatMessage("minigame: chart \"%s\" cut short: %u of its %u records read", path,
                                              static_cast<uint32_t>(chart.records.size()), uint32_t{chart.count}));
    }
    if (chart.skipped) {
        KestSystemLog().Printf("minigame: %s: %u chart records skipped (key outside the lanes)", path, chart.skipped);
    }
    return KestMakeChartNotes(chart, keys, score, combo);
}

std::vector<ref_ptr<SnowBall>> KestMakeChartNotes(const KestChartRecords& chart, ZB_KeyCheck* keys, ZB_Score* score,
                                                  ZB_ComboBall* combo) {
    std::vector<ref_ptr<SnowBall>> notes;
    // The skipped records are still in the list, so the difference is the exact number of notes.
    notes.reserve(chart.records.size() - chart.skipped);
    const ZbNoteParts parts = ZbLoadNoteParts();
    for (const KestChartRecord& r : chart.records) {
        const int lane = KestChartKeyLane(r.key);
        if (lane < 0) continue;
        ref_ptr<SnowBall> note(new SnowBall(parts, lane, keys, score, combo, KestChartKeySpecial(r.key)));
        // The note starts 3000 ms before its gate time: time 5000 gives (2000, 3000). In 64 bits a
        // time near the int32 minimum cannot overflow.
        note->Schedule(static_cast<int64_t>(r.time) - 3000, 3000);
        notes.push_back(note);
    }
    return notes;
}
