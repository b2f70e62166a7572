// Pictures of the command line (see picture_file.h).
#include "tools/kesttool/picture_file.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "data/buffer.h"
#include "data/mem_stream.h"
#include "data/picture_bmp.h"
#include "data/picture_pgx.h"
#include "data/picture_size.h"
#include "platform/picture_codec.h"
#include "render/bg.h"
#include "tools/kesttool/command.h"
#include "tools/kesttool/pixel_args.h"

namespace kesttool {

// Reads the whole file into memory and leaves the rest to DecodePicture, where the path serves
// only to name the file in error messages.
bool LoadPictureFile(const std::string& path, ref_ptr<IKBg>& out, std::string& error) {
    std::vector<uint8_t> bytes;
    if (!ReadFile(path, bytes, kAnyPicture)) {
        error = CannotRead(path);
        return false;
    }
    return DecodePicture(bytes.data(), bytes.size(), path, out, error);
}

// Works in stages: the declared size is checked, the format is picked from the bytes and not from
// the path's extension, the pixels are decoded into a packed array, then copied into a new surface
// with any description attached. out is assigned only at the end, so a failure leaves the caller's
// picture as it was.
bool DecodePicture(const uint8_t* data, size_t size, const std::string& path, ref_ptr<IKBg>& out, std::string& error) {
    // The engine's bound, named before any reader allocates (the BMP and ".pgx" readers would
    // otherwise call such a file unknown).
    int64_t declaredW = 0, declaredH = 0;
    // The stream takes a 32-bit length, so larger input skips this early check and goes straight
    // to the format tests.
    if (size <= 0xFFFFFFFFu) {
        // Only read: the stream's view never writes to the bytes.
        ref_ptr<KestMemStream> head(new KestMemStream(const_cast<uint8_t*>(data), static_cast<uint32_t>(size)));
        // A size that cannot be read is no error here; the format tests below decide what to
        // report.
        if (KestReadPictureSize(head.get(), declaredW, declaredH) &&
            (declaredW > kp::kMaxPictureSide || declaredH > kp::kMaxPictureSide)) {
            error = path + ": " + std::to_string(declaredW) + " x " + std::to_string(declaredH) +
                    " is larger than the " + std::to_string(kp::kMaxPictureSide) + " x " +
                    std::to_string(kp::kMaxPictureSide) + " picture bound";
            return false;
        }
    }
    kp::PictureData picture;
    // Only the PGX branch fills these two; for the other formats infoSize stays 0 and no
    // description is attached.
    const uint8_t* info = nullptr;
    uint32_t infoSize = 0;
    int32_t w = 0, h = 0;
    bool alpha = false;
    bool ok = false;
    std::string cause;  // the decoder's words, where it has some
    if (KestIsPgxSignature(data, size)) {
        // The BMP test is a header parse; w, h and alpha are just its outputs, and the decoded
        // picture carries its own.
        ok = SUCCEEDED(KestDecodePgx(data, size, picture, &info, &infoSize, cause));
    } else if (SUCCEEDED(KestReadBmpHeader(data, size, false, w, h, alpha))) {
        ok = SUCCEEDED(KestDecodeBmp(data, size, picture));
    } else if (kp::IsJpegSignature(data, size)) {
        ok = kp::DecodeJpeg(data, size, picture, &cause);
    } else if (kp::IsPngSignature(data, size)) {
        ok = kp::DecodePng(data, size, picture, &cause);
    } else {
        error = path + " is not a picture of a known format";
        return false;
    }
    // The row copy below relies on this count: a 640 x 480 picture must hold exactly 307200
    // pixels, or memcpy could read past the array.
    if (!ok || picture.pixels.size() != size_t(picture.width) * size_t(picture.height)) {
        error = path + ": the picture is damaged" + (cause.empty() ? "" : ": " + cause);
        return false;
    }
    ref_ptr<IKBg> bg = KestCreateBg();
    if (!bg || FAILED(bg->Create(picture.width, picture.height, picture.alpha, false))) {
        // Within the surface bound, a surface that cannot be made is memory that ran out, not a
        // fault of the file: the command ends as out of memory.
        if (int64_t{picture.width} * picture.height * 4 <= kKestMaxSurfaceBytes) throw std::bad_alloc();
        error = path + ": the picture is too large";
        return false;
    }
    for (int32_t y = 0; y < picture.height; ++y) {
        // The source is packed, so at width 640 row 2 starts at pixel 1280; the destination goes
        // through the row table, which assumes nothing about the surface's row spacing.
        std::memcpy(bg->GetRowTable()[y], picture.pixels.data() + size_t(y) * size_t(picture.width),
                    size_t(picture.width) * 4);
    }
    if (infoSize != 0) {
        ref_ptr<IKBuffer> buffer(new KestBuffer());
        if (FAILED(buffer->Alloc(infoSize))) {
            error = path + ": the description is too large";
            return false;
        }
        std::memcpy(buffer->GetData(), info, infoSize);
        // Success of the call is not enough: GetInfo must also return a description afterwards.
        if (FAILED(bg->SetNamedData("info", buffer.get())) || bg->GetInfo() == nullptr) {
            error = path + ": the description is damaged";
            return false;
        }
    }
    out = bg;
    return true;
}

bool WritePictureFile(IKBg* picture, const std::string& path, std::string& error) {
    kp::PictureData data;
    picture->QuerySize(&data.width, &data.height);
    data.alpha = picture->GetAlphaChannel();
    data.pixels.reserve(size_t(data.width) * size_t(data.height));
    for (int32_t y = 0; y < data.height; ++y) {
        const uint32_t* row = picture->GetRowTable()[y];
        // Without an alpha channel the top byte is cleared, so 0xFF102030 is stored as 0x00102030.
        for (int32_t x = 0; x < data.width; ++x) data.pixels.push_back(data.alpha ? row[x] : (row[x] & 0x00FFFFFFu));
    }
    return WritePng(path, data, error);
}

}  // namespace kesttool
