// Picture codecs through libpng and libjpeg. Both libraries report errors by calling a handler
// that must not return; ours long-jump back to the decoding function. Everything that the
// decoding changes lives in a state record outside the function that calls setjmp, so nothing
// of value sits in a local variable when the jump arrives.
#include "platform/picture_codec.h"

#include <png.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/bitmap.h"

namespace kp {

namespace {

// Callers may pass a null error, the decoders' default, when only the success flag matters to
// them.
void SetError(std::string* error, const char* text) {
    if (error) *error = text;
}

// ---------------------------------------------------------------------------------------------
// PNG

// Deflate expands at most about 1032 to 1; a file whose rows could not come from its own size
// is refused before its pixels are allocated.
constexpr uint64_t kPngMaxExpansion = 1100;

// One record serves as both the read source and the error target of a decode. It lives in
// DecodePng's frame, below the jump target, so rows is still destroyed normally after a long jump.
// data is borrowed from the caller and pos stays at or below size.
struct PngState {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
    char message[160] = {};
    png_structp png = nullptr;
    png_infop info = nullptr;
    PictureData* out = nullptr;
    std::vector<png_bytep> rows;
};

void PngRead(png_structp png, png_bytep dst, png_size_t n) {
    auto* st = static_cast<PngState*>(png_get_io_ptr(png));
    // Comparing with the bytes left, instead of adding n to pos, cannot overflow, and pos <= size
    // keeps the subtraction from wrapping. With size 100 and pos 90, a request for 12 fails
    // because 12 > 10. png_error does not return, so the copy runs only when all n bytes exist.
    if (n > st->size - st->pos) png_error(png, "the file ends too early");
    std::memcpy(dst, st->data + st->pos, n);
    st->pos += n;
}

// Copies the text into st before jumping, since DecodePng reads it after the libpng structures are
// destroyed. Longer messages are cut to fit the buffer. The jump lands at the setjmp in
// RunPngDecode, which then returns false.
void PngError(png_structp png, png_const_charp message) {
    auto* st = static_cast<PngState*>(png_get_error_ptr(png));
    std::snprintf(st->message, sizeof st->message, "PNG: %s", message ? message : "error");
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

// Runs the decoder on st; false after a library error (st->message says why).
bool RunPngDecode(PngState* st) {
    // setjmp gives 0 on the direct call and 1 when PngError jumps back. It has to come before the
    // libpng calls below, because each of them may report an error.
    if (setjmp(png_jmpbuf(st->png))) return false;
    png_structp png = st->png;
    png_infop info = st->info;
    png_set_read_fn(png, st, PngRead);
    // The size is checked below against the bound, right after the header and before anything
    // is allocated for the rows, so that the refusal can name it (libpng's own limit would not).
    png_set_chunk_malloc_max(png, 8u << 20);
    // Reads up to the first pixel data chunk, so the palette and tRNS chunks are already known
    // when the conversions are chosen below.
    png_read_info(png, info);

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int depth = png_get_bit_depth(png, info);
    const int type = png_get_color_type(png, info);
    if (!IsPictureSizeAllowed(width, height)) {
        std::snprintf(st->message, sizeof st->message, "PNG: %u x %u is larger than the %d x %d picture bound",
                      unsigned(width), unsigned(height), kMaxPictureSide, kMaxPictureSide);
        return false;
    }
    // The extra 1 is the filter byte in front of each row; the row size is still the file's own
    // format, as no conversion is set yet. An 800 x 600 file of 8-bit RGB needs 2401 * 600 =
    // 1440600 bytes. With the 65536 allowance, a file of 1251 bytes passes this test and one of
    // 1250 does not.
    const uint64_t rawBytes = (uint64_t{png_get_rowbytes(png, info)} + 1) * height;
    if (rawBytes > uint64_t{st->size} * kPngMaxExpansion + 65536) png_error(png, "the pixel data is missing");

    const bool trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    const bool alpha = (type & PNG_COLOR_MASK_ALPHA) != 0 || trns;
    // These conversions bring each colour type to four bytes a pixel: blue, green, red, alpha. A
    // palette file with tRNS becomes RGB, then gains alpha; a 16-bit grey file is scaled to 8
    // bits, spread to three channels and given a filler. The tests use the type and depth stored
    // in the file, not the converted ones.
    if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (trns) png_set_tRNS_to_alpha(png);
    if (depth == 16) png_set_scale_16(png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    png_set_bgr(png);
    // The filler of 0 gives pictures without alpha the zero top byte that PictureData promises.
    if (!alpha) png_set_filler(png, 0, PNG_FILLER_AFTER);
    // Has to be requested before png_read_update_info settles the row layout. The returned pass
    // count is not needed, because png_read_image runs the passes itself.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // The row pointers below are spaced width words apart, so a longer row would run into its
    // neighbour or past the end of the buffer.
    if (png_get_rowbytes(png, info) != size_t{width} * 4) png_error(png, "unexpected row layout");

    PictureData& out = *st->out;
    out.width = static_cast<int32_t>(width);
    out.height = static_cast<int32_t>(height);
    out.alpha = alpha;
    // Allocated in full before the row pointers are taken: they point into this vector, so it must
    // not be resized until reading ends.
    out.pixels.assign(size_t{width} * height, 0);
    st->rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) {
        st->rows[y] = reinterpret_cast<png_bytep>(out.pixels.data() + size_t{y} * width);
    }
    png_read_image(png, st->rows.data());
    // Reads the remaining chunks up to the end marker, so a file cut off after its pixel data is
    // refused too.
    png_read_end(png, nullptr);
    return true;
}

// The rows hold blue, green, red, alpha bytes; make them words on any host.
void BytesToWords(std::vector<uint32_t>& pixels) {
    for (uint32_t& p : pixels) {
        // All four bytes are read before p is overwritten. Bytes 30 20 10 FF (hex) become
        // 0xFF102030; on a little-endian host the value does not change.
        const auto* b = reinterpret_cast<const uint8_t*>(&p);
        p = uint32_t{b[0]} | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
    }
}

// ---------------------------------------------------------------------------------------------
// JPEG

struct JpegError {
    // Must stay the first member: the library knows only this part, and JpegErrorExit casts its
    // address back to the whole JpegError.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX + 8];
};

// Shared by decoding and encoding, since both states point cinfo.err at their own JpegError. The
// message is formatted before the jump, while cinfo still describes the error.
void JpegErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    char text[JMSG_LENGTH_MAX] = {};
    (*cinfo->err->format_message)(cinfo, text);
    std::snprintf(err->message, sizeof err->message, "JPEG: %s", text);
    std::longjmp(err->jump, 1);
}

// Keeps the library's text off stderr. Warnings are still counted in num_warnings, which
// RunJpegDecode tests.
void JpegOutputMessage(j_common_ptr) {}

// cinfo.err points at err inside the same record, so the record must stay where it is while the
// library uses it. row lives here so that a long jump does not skip its destructor.
struct JpegState {
    jpeg_decompress_struct cinfo;
    JpegError err;
    PictureData* out = nullptr;
    std::vector<uint8_t> row;
};

bool RunJpegDecode(JpegState* st, const uint8_t* data, size_t size) {
    if (setjmp(st->err.jump)) return false;
    jpeg_decompress_struct& cinfo = st->cinfo;
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    if (!IsPictureSizeAllowed(cinfo.image_width, cinfo.image_height)) {
        std::snprintf(st->err.message, sizeof st->err.message, "JPEG: %u x %u is larger than the %d x %d picture bound",
                      unsigned(cinfo.image_width), unsigned(cinfo.image_height), kMaxPictureSide, kMaxPictureSide);
        return false;
    }
    // Grey files keep one component and others must have exactly three, so four-component files
    // such as CMYK stop here.
    const bool grey = cinfo.jpeg_color_space == JCS_GRAYSCALE;
    if (!grey && cinfo.num_components != 3) {
        std::snprintf(st->err.message, sizeof st->err.message, "JPEG: unsupported colour space");
        return false;
    }
    // Must be set after the header, which fills in a default, and before jpeg_start_decompress,
    // which fixes the output layout from it.
    cinfo.out_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    // The library's own working memory (whole-picture buffers of progressive files) is capped;
    // beyond the cap it fails instead of allocating.
    cinfo.mem->max_memory_to_use = static_cast<long>(kMaxSectionBytes);
    jpeg_start_decompress(&cinfo);
    const uint32_t width = cinfo.output_width;
    const uint32_t height = cinfo.output_height;
    const uint32_t comps = static_cast<uint32_t>(cinfo.output_components);
    PictureData& out = *st->out;
    out.width = static_cast<int32_t>(width);
    out.height = static_cast<int32_t>(height);
    out.alpha = false;
    out.pixels.clear();
    st->row.resize(size_t{width} * comps);
    while (cinfo.output_scanline < height) {
        // Taken before the read, because jpeg_read_scanlines advances output_scanline.
        const uint32_t y = cinfo.output_scanline;
        JSAMPROW row = st->row.data();
        if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) break;
        // The pixels grow with the rows actually decoded: a file that runs out of data stops
        // here instead of filling a picture of the size its header claims.
        if (cinfo.err->num_warnings != 0) break;
        // Growing may move the pixels, so dst is computed again after each resize.
        out.pixels.resize(size_t{y + 1} * width);
        uint32_t* dst = out.pixels.data() + size_t{y} * width;
        const uint8_t* src = st->row.data();
        for (uint32_t x = 0; x < width; ++x, src += comps) {
            // Bytes 10 20 30 (hex) give 0x00102030; a single grey byte 80 is repeated to give
            // 0x00808080.
            const uint32_t r = src[0];
            const uint32_t g = comps == 3 ? src[1] : r;
            const uint32_t b = comps == 3 ? src[2] : r;
            dst[x] = (r << 16) | (g << 8) | b;
        }
    }
    // Finishing before all rows are read would itself be an error. It may also read on to the end
    // marker and add warnings, which is why the count is tested again below.
    if (cinfo.err->num_warnings == 0 && cinfo.output_scanline == height) jpeg_finish_decompress(&cinfo);
    // A file cut short or with damaged entropy data decodes with warnings (the library fills
    // in grey): such a file is refused.
    if (cinfo.err->num_warnings != 0 || out.pixels.size() != size_t{width} * height) {
        std::snprintf(st->err.message, sizeof st->err.message, "JPEG: the data is damaged or cut short");
        return false;
    }
    return true;
}

// buffer starts null, so jpeg_mem_dest allocates the output itself. Destroying the compressor does
// not release that memory; EncodeJpeg frees it.
struct JpegWriteState {
    jpeg_compress_struct cinfo;
    JpegError err;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    std::vector<uint8_t> row;
};

bool RunJpegEncode(JpegWriteState* st, const PictureData& picture, int32_t quality) {
    if (setjmp(st->err.jump)) return false;
    jpeg_compress_struct& cinfo = st->cinfo;
    jpeg_mem_dest(&cinfo, &st->buffer, &st->size);
    cinfo.image_width = static_cast<JDIMENSION>(picture.width);
    cinfo.image_height = static_cast<JDIMENSION>(picture.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first. They also choose a quality, so
    // the caller's quality has to follow.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    const size_t width = static_cast<size_t>(picture.width);
    st->row.resize(width * 3);
    while (cinfo.next_scanline < cinfo.image_height) {
        const uint32_t* src = picture.pixels.data() + size_t{cinfo.next_scanline} * width;
        for (size_t x = 0; x < width; ++x) {
            // The casts keep the low 8 bits: 0xFF102030 is stored as 10, 20, 30 (hex) and the
            // alpha byte drops out.
            st->row[x * 3 + 0] = static_cast<uint8_t>(src[x] >> 16);
            st->row[x * 3 + 1] = static_cast<uint8_t>(src[x] >> 8);
            st->row[x * 3 + 2] = static_cast<uint8_t>(src[x]);
        }
        JSAMPROW row = st->row.data();
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    return true;
}

// The side check runs first, so a negative size is not cast to size_t. The exact pixel count
// matters because the encoders index by width and height without further checks.
bool IsPictureValid(const PictureData& picture) {
    return IsPictureSizeAllowed(picture.width, picture.height) &&
           picture.pixels.size() == size_t(picture.width) * size_t(picture.height);
}

}  // namespace

// The 64-bit parameters take both signed sizes and unsigned header values unchanged: a declared
// width of 3000000000 stays positive and is refused instead of turning negative.
bool IsPictureSizeAllowed(int64_t width, int64_t height) {
    return width >= 1 && height >= 1 && width <= kMaxPictureSide && height <= kMaxPictureSide;
}

bool IsPngSignature(const uint8_t* data, size_t size) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    return data != nullptr && size >= 8 && std::memcmp(data, kSignature, 8) == 0;
}

bool IsJpegSignature(const uint8_t* data, size_t size) {
    return data != nullptr && size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

// Checks the signature, runs the decoder on a local state, then turns the bytes into words. A
// missing signature or failed setup leaves out as it was; a failed decode resets it to an empty
// picture, so no half-read rows remain.
bool DecodePng(const uint8_t* data, size_t size, PictureData& out, std::string* error) {
    if (!IsPngSignature(data, size)) {
        SetError(error, "PNG: no PNG signature");
        return false;
    }
    PngState st;
    st.data = data;
    st.size = size;
    st.out = &out;
    st.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &st, PngError, PngWarning);
    if (st.png) st.info = png_create_info_struct(st.png);
    if (!st.png || !st.info) {
        png_destroy_read_struct(st.png ? &st.png : nullptr, nullptr, nullptr);
        SetError(error, "PNG: out of memory");
        return false;
    }
    const bool ok = RunPngDecode(&st);
    png_destroy_read_struct(&st.png, &st.info, nullptr);
    if (!ok) {
        out = PictureData();
        SetError(error, st.message[0] ? st.message : "PNG: error");
        return false;
    }
    BytesToWords(out.pixels);
    return true;
}

// Follows the same course as DecodePng, but needs no word conversion since RunJpegDecode builds
// words directly. After a failed decode out is empty, even if some rows had been read.
bool DecodeJpeg(const uint8_t* data, size_t size, PictureData& out, std::string* error) {
    if (!IsJpegSignature(data, size)) {
        SetError(error, "JPEG: no JPEG signature");
        return false;
    }
    auto st = std::make_unique<JpegState>();
    st->out = &out;
    // jpeg_std_error fills the whole handler table, so our two handlers are installed after it.
    // The table must be in place before jpeg_create_decompress, which can already report errors.
    st->cinfo.err = jpeg_std_error(&st->err.pub);
    st->err.pub.error_exit = JpegErrorExit;
    st->err.pub.output_message = JpegOutputMessage;
    jpeg_create_decompress(&st->cinfo);
    const bool ok = RunJpegDecode(st.get(), data, size);
    jpeg_destroy_decompress(&st->cinfo);
    if (!ok) {
        out = PictureData();
        SetError(error, st->err.message[0] ? st->err.message : "JPEG: error");
        return false;
    }
    return true;
}

bool EncodePng(const PictureData& picture, std::vector<uint8_t>& out) {
    if (!IsPictureValid(picture)) return false;
    const size_t n = picture.pixels.size();
    const size_t channels = picture.alpha ? 4 : 3;
    std::vector<uint8_t> bytes(n * channels);
    for (size_t i = 0; i < n; ++i) {
        const uint32_t p = picture.pixels[i];
        uint8_t* d = &bytes[i * channels];
        d[0] = static_cast<uint8_t>(p >> 16);
        d[1] = static_cast<uint8_t>(p >> 8);
        d[2] = static_cast<uint8_t>(p);
        if (picture.alpha) d[3] = static_cast<uint8_t>(p >> 24);
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = picture.alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // With a null buffer this call only works out the encoded size; the second call writes. A row
    // stride of 0 means tightly packed rows.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, bytes.data(), 0, nullptr) || size == 0) {
        png_image_free(&image);
        return false;
    }
    out.resize(size);
    const int ok = png_image_write_to_memory(&image, out.data(), &size, 0, bytes.data(), 0, nullptr);
    png_image_free(&image);
    if (!ok) return false;
    // The second call sets size to the bytes actually written, so out is trimmed to that.
    out.resize(size);
    return true;
}

// Returns false for an invalid picture or a quality outside 1..100. The result is copied into out
// only after a successful encode, so a failure leaves out's old contents.
bool EncodeJpeg(const PictureData& picture, int32_t quality, std::vector<uint8_t>& out) {
    if (!IsPictureValid(picture) || quality < 1 || quality > 100) return false;
    auto st = std::make_unique<JpegWriteState>();
    st->cinfo.err = jpeg_std_error(&st->err.pub);
    st->err.pub.error_exit = JpegErrorExit;
    st->err.pub.output_message = JpegOutputMessage;
    jpeg_create_compress(&st->cinfo);
    const bool ok = RunJpegEncode(st.get(), picture, quality);
    jpeg_destroy_compress(&st->cinfo);
    if (ok && st->buffer) out.assign(st->buffer, st->buffer + st->size);
    // Runs after success and failure alike; free accepts null when nothing was allocated.
    std::free(st->buffer);
    return ok && !out.empty();
}

}  // namespace kp
