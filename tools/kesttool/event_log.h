// An out-folder's "events.txt" of `scenario play` and `minigame play`: one "<ms> <line>" per
// event, in the tools' event grammar. The lines go to a temporary file beside the name while
// the run plays and the file takes the name's place whole when the run ends (the atomic replace
// of kp::AtomicFileWriter): a link at the name is replaced and never written through, and a
// write that fails (a full disk, the file-size limit) keeps the older file.
//
//   kesttool::EventLog events;
//   if (!events.Open(out + "/events.txt")) ...;   // the error line is already printed
//   events.Add(now, "post Save");
//   events.Close();                                // false: not written, line printed
#pragma once
#include <cstdint>
#include <string>

#include "platform/files.h"

namespace kesttool {

class EventLog {
public:
    // Starts the file; false, with "kesttool: cannot write <path>" on standard error, when it
    // cannot be made.
    bool Open(const std::string& path);
    bool IsOpen() const { return writer_.IsOpen(); }
    void Add(uint32_t ms, const std::string& line);
    // Puts the file in place. True when it was written whole or never opened; false, with the
    // same error line, when it was not (the older file kept).
    bool Close();

private:
    kp::AtomicFileWriter writer_;
    std::string path_;
};

}  // namespace kesttool
