// The chart summary lines (see chart_summary.h).
#include "tools/common/chart_summary.h"

#include <algorithm>
#include <array>

// Turns a parsed chart into report lines, stopping after the magic or header line when its status
// says the header was bad or short. One pass over the records gathers the lane counts, time range
// and order flag, using just the records whose key names a lane. The optional listing is a second
// pass that keeps the other records too, so its indexes are positions in chart.records.
std::vector<std::string> KestChartSummary(const KestChartRecords& chart, bool withNotes) {
    std::vector<std::string> lines;
    if (chart.status == KestChartRecords::kBadMagic) return {"magic bad"};
    lines.push_back("magic ok");
    if (chart.status == KestChartRecords::kShortHeader) {
        lines.push_back("header short");
        return lines;
    }
    lines.push_back("count " + std::to_string(chart.count) + " records " + std::to_string(chart.records.size()) +
                    (chart.truncated ? " truncated" : ""));
    size_t notes = 0, special = 0;
    std::array<size_t, kKestChartLanes> lanes{};
    // The zeros in first, last and previous mean nothing until `any` is set: times are signed, so
    // 0 or a negative value can be a real note.
    bool any = false, unsorted = false;
    int32_t first = 0, last = 0, previous = 0;
    for (const KestChartRecord& r : chart.records) {
        const int lane = KestChartKeyLane(r.key);
        // This must come before the count below, as a negative lane would index outside the array.
        if (lane < 0) continue;
        ++lanes[lane];
        ++(KestChartKeySpecial(r.key) ? special : notes);
        // Compares with the note just before, not the latest so far: 100, 300, 200, 250 sets the
        // flag at 200. Equal times do not set it.
        if (any && r.time < previous) unsorted = true;
        first = any ? std::min(first, r.time) : r.time;
        last = any ? std::max(last, r.time) : r.time;
        previous = r.time;
        any = true;
    }
    lines.push_back("notes " + std::to_string(notes) + " special " + std::to_string(special) + " skipped " +
                    std::to_string(chart.skipped));
    std::string laneLine = "lanes";
    for (size_t c : lanes) laneLine += " " + std::to_string(c);
    lines.push_back(laneLine);
    lines.push_back(any ? "time " + std::to_string(first) + ".." + std::to_string(last) + " ms" : "time none");
    lines.push_back(std::string("unsorted ") + (unsorted ? "yes" : "no"));
    if (withNotes) {
        for (size_t i = 0; i < chart.records.size(); ++i) {
            const KestChartRecord& r = chart.records[i];
            const int lane = KestChartKeyLane(r.key);
            lines.push_back(std::to_string(i) + " " + std::to_string(r.time) + " key " + std::to_string(r.key) +
                            " lane " + std::to_string(lane) + " " +
                            (lane < 0 ? "skipped" : KestChartKeySpecial(r.key) ? "special" : "normal"));
        }
    }
    return lines;
}
