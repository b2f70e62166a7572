#include "data/file_stream.h"

#include <cstdint>

#include "platform/files.h"
#include "platform/path.h"

KestFileStream::KestFileStream() = default;

KestFileStream::~KestFileStream() { Close(); }

bool KestFileStream::Open(const char* path, const char* mode) {
    Close();
    if (path == nullptr || path[0] == '\0' || mode == nullptr) return false;
    std::string host;
    if (!kp::MapPath(path, host)) return false;
    return OpenMapped(host, path, mode, true);
}

bool KestFileStream::OpenHostPath(const std::string& hostPath, const char* mode) {
    Close();
    if (hostPath.empty() || mode == nullptr) return false;
    return OpenMapped(hostPath, hostPath.c_str(), mode, false);
}

bool KestFileStream::OpenMapped(const std::string& hostPath, const char* path, const char* mode, bool inGameFolder) {
    // Reading takes regular files only: a pipe in place of a save would block the program.
    const bool readOnly = mode[0] == 'r' && std::string_view(mode).find('+') == std::string_view::npos;
    // A new file is written whole beside its name, never through a link, nor into a folder a
    // link leads out of the game folder.
    const bool create = std::string_view(mode) == "wb";
    if (readOnly) {
        file_ = kp::OpenRegularFile(hostPath);
    } else if (create) {
        auto writer = std::make_unique<kp::AtomicFileWriter>();
        if (inGameFolder ? !writer->Open(path) : !writer->OpenHost(hostPath)) return false;
        file_ = writer->Stream();
        writer_ = std::move(writer);
    } else {
        file_ = std::fopen(hostPath.c_str(), mode);
    }
    if (file_ == nullptr) return false;
    path_ = path;
    return true;
}

void KestFileStream::Close() {
    if (writer_ != nullptr) {
        Commit();
    } else if (file_ != nullptr) {
        std::fclose(file_);
    }
    file_ = nullptr;
    path_.clear();
}

bool KestFileStream::Commit() {
    if (writer_ == nullptr) return false;
    const bool placed = writer_->Commit();
    writer_.reset();
    file_ = nullptr;
    path_.clear();
    return placed;
}

void KestFileStream::Discard() {
    if (writer_ == nullptr) return;
    writer_->Discard();
    writer_.reset();
    file_ = nullptr;
    path_.clear();
}

bool KestFileStream::IsOpen() { return file_ != nullptr; }

const char* KestFileStream::GetPath() { return path_.c_str(); }

int32_t KestFileStream::Flush() { return std::fflush(file_); }

uint32_t KestFileStream::Read(void* dst, uint32_t n) {
    if (file_ == nullptr || n == 0) return 0;
    return static_cast<uint32_t>(std::fread(dst, 1, n, file_));
}

uint32_t KestFileStream::Write(const void* src, uint32_t n) {
    if (file_ == nullptr || n == 0) return 0;
    // A new file's bytes go through its writer, which names the cause of a write that fails.
    if (writer_ != nullptr) return writer_->Write(src, n) ? n : 0;
    return static_cast<uint32_t>(std::fwrite(src, 1, n, file_));
}

uint32_t KestFileStream::Seek(uint32_t position) {
    if (file_ == nullptr) return 0;
    // Positions are unsigned 32-bit: a file offset up to 4 GiB - 1 is reachable.
    std::fseek(file_, static_cast<std::int64_t>(position), SEEK_SET);
    return Tell();
}

uint32_t KestFileStream::Tell() {
    if (file_ == nullptr) return 0;
    auto at = std::ftell(file_);
    return at < 0 ? 0u : static_cast<uint32_t>(at);
}

uint32_t KestFileStream::GetSize() {
    if (file_ == nullptr) return 0;
    auto at = std::ftell(file_);
    std::fseek(file_, 0, SEEK_END);
    auto end = std::ftell(file_);
    std::fseek(file_, at < 0 ? 0 : at, SEEK_SET);
    // A file past 4 GiB answers the largest size, which every reader's bound refuses: cut to 32
    // bits, a file of 4 GiB and 100 bytes would read as a whole file of 100 bytes.
    if (end < 0) return 0u;
    return static_cast<uint64_t>(end) > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(end);
}
