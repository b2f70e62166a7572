// KestFileStream: an IKStream over a buffered file of the C runtime.
// Paths are CP932 names relative to the game folder; they pass through the platform's
// path mapping, which refuses "..", ".", absolute names and drive colons.
// A file opened "wb" is written beside its name and takes the name's place whole at Close
// (kp::AtomicFileWriter): a failed write keeps the old file, a link there is never written
// through.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "core/object.h"
#include "data/stream.h"
#include "platform/types.h"

namespace kp {
class AtomicFileWriter;
}

class KestFileStream : public KestUnknown<IKStream> {
public:
    KestFileStream();

    // IUnknown
    // IKStream
    uint32_t Read(void* dst, uint32_t n) override;
    uint32_t Write(const void* src, uint32_t n) override;
    uint32_t Seek(uint32_t position) override;  // the new position
    uint32_t GetSize() override;
    uint32_t Tell() override;
    ~KestFileStream() override;

    // Closes any open file, then opens `path` with the C runtime mode string ("rb", "wb").
    // True when a file is open afterwards.
    virtual bool Open(const char* path, const char* mode);
    // Closes the file; one opened "wb" is put in place as Commit does.
    virtual void Close();
    virtual bool IsOpen();
    // The path given to the last successful Open; empty when closed.
    virtual const char* GetPath();
    // Flushes the file; without an open file the runtime flushes all of its output files.
    virtual int32_t Flush();

    // Opens a host path as it is, without the game-folder mapping. For the developer
    // tool and tests, which work on files named on their command line.
    bool OpenHostPath(const std::string& hostPath, const char* mode);

    // Closes a file opened "wb" and puts it in place; false when any write, the flush or the
    // rename failed (the old file kept, nothing left beside it) or when nothing was open so.
    bool Commit();
    // Closes a file opened "wb" without putting it in place: the old file stays as it was.
    void Discard();

private:
    // `inGameFolder`: the path is a resource name, so that a new file must stay in the game
    // folder's own folders.
    bool OpenMapped(const std::string& hostPath, const char* path, const char* mode, bool inGameFolder);

    std::string path_;
    std::FILE* file_ = nullptr;
    std::unique_ptr<kp::AtomicFileWriter> writer_;  // the "wb" file's writer; file_ is its stream
};
