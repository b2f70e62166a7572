// PNG files through libpng's simplified interface: the frame capture and the tests' reader.
// Both work on host paths; a capture is written through the atomic replace.
#include <png.h>
#include <cstring>
#include <vector>
#include "platform/files.h"
#include "platform/present.h"

namespace kp {

bool WritePng(const std::string& hostPath, const uint32_t* pixels, int32_t width, int32_t height) {
    if (!pixels || width <= 0 || height <= 0 || width > 16384 || height > 16384) return false;
    // 0x??RRGGBB words become R, G, B bytes; the top byte is dropped.
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    for (size_t i = 0, n = static_cast<size_t>(width) * static_cast<size_t>(height); i < n; ++i) {
        rgb[i * 3 + 0] = static_cast<uint8_t>(pixels[i] >> 16);
        rgb[i * 3 + 1] = static_cast<uint8_t>(pixels[i] >> 8);
        rgb[i * 3 + 2] = static_cast<uint8_t>(pixels[i]);
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    // Encoded in memory and handed whole to the atomic replace: the file at the name is never
    // opened for writing, so a link there is replaced and a failed write keeps the old file.
    png_alloc_size_t size = 0;
    std::vector<uint8_t> png;
    bool ok = png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr) != 0;
    if (ok) {
        png.resize(size);
        ok = png_image_write_to_memory(&image, png.data(), &size, 0, rgb.data(), 0, nullptr) != 0;
    }
    png_image_free(&image);
    return ok && ReplaceHostFileAtomic(hostPath, png.data(), size);
}

bool ReadPng(const std::string& hostPath, std::vector<uint32_t>& pixels, int32_t& width, int32_t& height) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, hostPath.c_str())) return false;
    if (image.width == 0 || image.height == 0 || image.width > 16384 || image.height > 16384) {
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    const size_t n = static_cast<size_t>(image.width) * image.height;
    pixels.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = &rgba[i * 4];
        pixels[i] = (uint32_t{p[3]} << 24) | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
    }
    width = static_cast<int32_t>(image.width);
    height = static_cast<int32_t>(image.height);
    return true;
}

}  // namespace kp
