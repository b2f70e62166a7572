// The error boxes a headless run showed, for the runs of `kesttool scenario trace` and
// `scenario play` (plain and --game): a script error lets the run go on as the game's does, so
// the boxes it showed are counted and make the run's status.
//
//   const size_t before = kesttool::ErrorBoxCount();
//   ... the run ...
//   return kesttool::StatusAfterErrorBoxes(status, before);
#pragma once
#include <cstddef>

namespace kesttool {

// The message boxes captioned as the engine's error box (KestWarning's caption: script errors
// and other faults the run goes on after) shown so far in this process.
size_t ErrorBoxCount();
// A run's status after it: when error boxes were shown since `before` (an ErrorBoxCount),
// the last line "kesttool: the run showed <n> error box(es)" and 1; else the status as given.
int StatusAfterErrorBoxes(int status, size_t before);

}  // namespace kesttool
