// The plain-line summary of a chart that `kesttool chart info` prints, kept beside the writer
// so the fuzz target runs exactly what the command prints.
//
//   magic ok
//   count <n> records <r> [truncated]
//   notes <k> special <s> skipped <x>
//   lanes <c0> <c1> <c2> <c3> <c4> <c5>
//   time <first>..<last> ms        (the earliest and latest note; "time none" without notes)
//   unsorted yes|no                (a note earlier than the note before it, in file order)
//   <i> <time> key <k> lane <l> normal|special|skipped    (one per record, with notes)
//
// A bad magic gives the single line "magic bad"; a header cut short "magic ok", "header short".
#pragma once
#include <string>
#include <vector>

#include "minigame/chart_records.h"

std::vector<std::string> KestChartSummary(const KestChartRecords& chart, bool withNotes);
