// A file written piece by piece and put in place at once: the streaming form of
// ReplaceHostFileAtomic (platform/files.h) for outputs too long to hold in memory. The pieces
// go to a temporary file beside the target; Commit flushes it to the disk and renames it over
// the target, so the target is either the old file or the whole new one. A link at the
// target's name is replaced, never written through; a writer dropped without Commit, or a
// failed write, leaves the old file and no temporary.
//
//   kp::AtomicHostFileWriter out(path);
//   out.Append(header, 44);
//   while (...) out.Append(piece, n);
//   out.WriteAt(4, &size, 4);  // a header completed at the end
//   if (!out.Commit()) ...     // false when any step failed
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/files.h"

namespace kp {

class AtomicHostFileWriter {
public:
    // Opens the temporary file beside hostPath (folders taken as given, as for
    // ReplaceHostFileAtomic); a failure shows in Failed() and in Commit.
    explicit AtomicHostFileWriter(const std::string& hostPath);
    ~AtomicHostFileWriter();
    AtomicHostFileWriter(const AtomicHostFileWriter&) = delete;
    AtomicHostFileWriter& operator=(const AtomicHostFileWriter&) = delete;

    // Adds bytes at the end; false (and every later call false) once a write failed.
    bool Append(const void* data, size_t size);
    // Overwrites bytes already appended (a header completed last).
    bool WriteAt(uint64_t offset, const void* data, size_t size);
    // Flushes, renames over the target and flushes the folder; the temporary goes on failure.
    bool Commit();
    bool Failed() const { return fd_ < 0; }

private:
    void Abandon();

    int fd_ = -1;
    uint64_t written_ = 0;
    unsigned mode_ = 0644;
    ReplaceFault fault_ = ReplaceFault::None;  // the test hook's step for this replace
    std::string temporary_;
    std::string target_;
    std::string folder_;
};

}  // namespace kp
