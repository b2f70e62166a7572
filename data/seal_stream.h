// KestSealStream: a memory stream whose contents are stored in sealed form.
//
// Sealed image (little-endian 32-bit fields): tag (three characters and a zero byte, not
// checked on reading), checksum of the contents, a random word (not checked), the plain
// size; then the LZSS compression of the contents with every byte masked. Before the header
// is written its bytes 4..15 are reordered; the reader restores them. A damaged image is
// refused as a whole. The tag, byte order, mask and checksum modulus are settings
// (data/data_keys.h).
//
// A sealed stream can be bound to a file path: it then writes itself back to that file when
// it is destroyed or when another file is opened into it.
#pragma once
#include <cstdint>
#include <string>

#include "data/mem_stream.h"

class KestSealStream : public KestMemStream {
public:
    static constexpr uint32_t kHeaderSize = 16;
    static constexpr uint32_t kInitialSize = 100;

    // An empty stream into which 100 zero bytes are written, position back at 0.
    KestSealStream();
    ~KestSealStream() override;

    // Saves to a bound path first (and unbinds it). Then reads the file (a CP932 name in the
    // game folder). A missing file answers true unless read-only; an existing file binds the
    // path (unless read-only) only when it reads as a sealed image.
    bool Open(const char* path, bool readOnly);
    // Loads a sealed image from the stream's position; false (and 100 zero bytes) when the
    // image is short, does not expand to its size, or fails its checksum. On success the
    // source is left just after the image.
    bool ReadFrom(IKStream* source);
    // Why the last ReadFrom refused the image by the plain size its header declares, before
    // reading its body ("larger than any sealed image (...)", data/size_bound.h): only a size
    // the bytes after the header could expand to (any other is damage); empty when it did not.
    const std::string& ReadRefusal() const { return readRefusal_; }
    // Writes the sealed image of the whole contents; the bytes written, 0 when empty.
    uint32_t WriteTo(IKStream* target);
    // Replaces the file at `path` by the image atomically (kp::ReplaceFileAtomic): a failed
    // write leaves the previous file intact. The bytes written, or 0 on failure.
    uint32_t SaveFile(const char* path);
    // Why the last SaveFile failed: the replace's own cause, or the step before it that failed
    // (nothing to seal, the image could not be made); empty after a success.
    const std::string& SaveFailure() const { return saveFailure_; }

    const std::string& BoundPath() const { return bound_; }
    // The plain size of the image the last successful ReadFrom loaded (the stream itself
    // holds at least 100 bytes); 0 before.
    uint32_t PlainSize() const { return plainSize_; }

    static uint32_t ComputeChecksum(const uint8_t* data, uint32_t n);
    static bool VerifyChecksum(const uint8_t* data, uint32_t n, uint32_t sum);

private:
    // Writes the image; `complete` tells whether every write stored all its bytes.
    uint32_t WriteImage(IKStream* target, bool& complete);

    std::string bound_;
    std::string saveFailure_;
    std::string readRefusal_;
    uint32_t plainSize_ = 0;
};
