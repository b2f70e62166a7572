// The end of a program whose memory ran out where no handler could take it (an allocation in a
// destructor, in a micro-thread's body or deep in the engine): a terminate handler that, for an
// allocation failure, calls the program's own end (the game's fatal box, the tool's line and
// status) where the exception was thrown, before anything is unwound; any other end goes on to
// the handler installed before, then abort.
//
//   KestEndOnOutOfMemory([] { std::fputs("kesttool: out of memory\n", stderr); std::_Exit(1); });
#pragma once

// `end` must not return.
void KestEndOnOutOfMemory(void (*end)());

// An allocation failure the engine took and went on from (a picture whose pixels cannot be
// had, shown as its box): noted, so that a tool's end can name memory rather than the box.
void KestNoteOutOfMemory();
// Whether one was noted in this process.
bool KestRanOutOfMemory();
