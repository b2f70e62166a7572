// An out-folder's "events.txt" of `scenario play` and `minigame play`: one "<ms> <line>" per
// event, in the tools' event grammar. The lines go to a temporary file beside the name while
// the run plays and the file takes the name's place whole when the run ends (the atomic replace
// of kp::AtomicFileWriter): a link at the name is replaced and never written through, and a
// write that fails (a full disk, the file-size limit) keeps the older file.
//
// Lines are in time order. An event whose line is known only when it ends (a command row, a
// choice menu) but that is stamped with its start reserves its place when it starts: the lines
// of what happens while it runs wait behind it and follow it once it is filled in.
//
//   kesttool::EventLog events;
//   if (!events.Open(out + "/events.txt")) ...;   // the error line is already printed
//   events.Add(now, "post Save");
//   const size_t slot = events.Reserve(now);      // ... the row runs, other lines wait ...
//   events.Fill(slot, {"command $name_entry -> 1"});
//   events.Close();                                // false: not written, line printed
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/files.h"

namespace kesttool {

class EventLog {
public:
    // Starts the file; false, with "kesttool: cannot write <path>" on standard error, when it
    // cannot be made.
    bool Open(const std::string& path);
    bool IsOpen() const { return writer_.IsOpen(); }
    void Add(uint32_t ms, const std::string& line);
    // A place for lines stamped ms, before every line added after it; Fill gives its lines
    // (none: the place is dropped). Reservations nest.
    size_t Reserve(uint32_t ms);
    void Fill(size_t slot, const std::vector<std::string>& lines);
    // Puts the file in place (a place never filled is dropped). True when it was written whole
    // or never opened; false, with the same error line, when it was not (the older file kept).
    bool Close();

private:
    struct Held {
        uint32_t ms = 0;
        std::vector<std::string> lines;
        bool filled = false;
    };
    void Write(uint32_t ms, const std::string& line);
    // Writes the held entries from the front while they are filled.
    void Flush();

    kp::AtomicFileWriter writer_;
    std::string path_;
    std::deque<Held> held_;  // from the oldest unfilled place on
    size_t heldBase_ = 0;    // the slot number of held_.front()
};

}  // namespace kesttool
