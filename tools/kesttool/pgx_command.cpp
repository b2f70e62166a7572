// kesttool pgx make <in.png> <out.pgx> [<description.txt>]   a ".pgx" picture from a PNG
// kesttool pgx info <file>                                  size, flags and description
// kesttool pgx info <file> --description      the description alone, as "pgx make" reads it
// kesttool pgx png <in.pgx> <out.png>                         the pixels back as a PNG
// kesttool pgx zoom <picture> <out.png> <W>x<H>     the frame built by the "%zoom" layer; prints
//     borders L,T,R,B edges stretch|tile centre stretch|tile   (or: no %zoom layer)
// kesttool pgx shrink <picture> <out.png> <W>x<H>   the box-filtered resize
// W and H of zoom and shrink are 1 to 8192 (the engine's picture bound, kp::kMaxPictureSide).
#include <cstdio>
#include <map>
#include <string>

#include "data/cdb.h"
#include "data/mem_stream.h"
#include "data/picture_pgx.h"
#include "platform/picture_codec.h"
#include "platform/text.h"
#include "tools/kesttool/command.h"
#include "tools/kesttool/pixel_args.h"
#include "tools/kesttool/pgx_description.h"
#include "tools/kesttool/picture_file.h"
#include "render/bg.h"
#include "sprite/bg_builders.h"

namespace {

// The default bound is the one for pictures; Make passes another for its description text.
bool ReadAll(const std::string& path, std::vector<uint8_t>& bytes, std::string& error,
             const kesttool::SizeBound& bound = kesttool::kAnyPicture) {
    if (!kesttool::ReadFile(path, bytes, bound)) {
        error = kesttool::CannotRead(path);
        return false;
    }
    return true;
}

// Decodes a ".pgx" file whole; the description image (if any) is copied to info.
bool ReadPgx(const std::string& path, kp::PictureData& picture, std::vector<uint8_t>& info, std::string& error) {
    std::vector<uint8_t> bytes;
    if (!ReadAll(path, bytes, error)) return false;
    // Both start out as "no description": if the decoder leaves them so, the range copied below is
    // empty and info ends up empty, which the callers take as a picture without one.
    const uint8_t* description = nullptr;
    uint32_t size = 0;
    std::string why;
    const HRESULT decoded = KestDecodePgx(bytes.data(), bytes.size(), picture, &description, &size, why);
    // Tested before FAILED, which is true for this code as well; otherwise lack of memory would be
    // reported as an invalid file.
    if (decoded == E_OUTOFMEMORY) {
        error = path + ": the picture's pixels cannot be had";
        return false;
    }
    if (FAILED(decoded)) {
        error = path + " is not a valid .pgx picture: " + why;
        return false;
    }
    // Copied out while the file's bytes are still alive, since they go away when this function
    // returns.
    info.assign(description, description + size);
    return true;
}

// The output is written as the last step, after the PNG, the description and the encoding have all
// succeeded, so an error in any of them leaves an existing output file as it was.
int Make(const kesttool::Args& a) {
    std::string error;
    std::vector<uint8_t> png;
    if (!ReadAll(a[1], png, error)) return kesttool::Fail(error);
    kp::PictureData picture;
    std::string why;
    if (!kp::DecodePng(png.data(), png.size(), picture, &why)) return kesttool::Fail(a[1] + ": " + why);

    std::vector<uint8_t> info;
    // Four words mean that a description file was named; with three, info stays empty and the
    // picture is stored without a description.
    if (a.size() == 4) {
        std::vector<uint8_t> text;
        if (!ReadAll(a[3], text, error, kesttool::kAnyInput)) return kesttool::Fail(error);
        ref_ptr<IKCDBNode> root = KestCreateCDBNode();
        if (!root) return kesttool::Fail("the configuration database is not available");
        // Filled by the parser and handed on to the check, so both must work on the same text.
        std::map<std::string, int> lines;
        const int count = kesttool::ParseDescription(std::string(text.begin(), text.end()), root.get(), error, &lines);
        if (count < 0) return kesttool::Fail(a[3] + ": " + error);
        // The check takes the picture's width and height, so the PNG has to be decoded before this
        // point.
        if (!kesttool::CheckDescription(root.get(), picture.width, picture.height, lines, error)) {
            return kesttool::Fail(a[3] + ": " + error);
        }
        // A description file that parses to zero entries is treated as if none had been named:
        // info stays empty.
        if (count > 0) {
            // Starts as null, so a save that hands back no buffer is caught by the test below,
            // which judges the save by its buffer and not by a returned status.
            IKBuffer* raw = nullptr;
            root->SaveToBuffer(&raw);
            ref_ptr<IKBuffer> image;
            image.attach(raw);
            if (!image.get() || image->GetSize() == 0) return kesttool::Fail("saving the description failed");
            info.assign(image->GetData(), image->GetData() + image->GetSize());
        }
    }
    std::vector<uint8_t> out;
    if (FAILED(KestEncodePgx(picture, info.data(), static_cast<uint32_t>(info.size()), out))) {
        return kesttool::Fail("the picture cannot be stored as .pgx");
    }
    if (!kesttool::WriteFile(a[2], out.data(), out.size())) return kesttool::Fail(kesttool::CannotWrite(a[2]));
    return 0;
}

// The description image loaded into a new tree (none for an empty image).
bool LoadDescription(const std::string& path, std::vector<uint8_t>& info, ref_ptr<IKCDBNode>& root,
                     std::string& error) {
    // The caller's root is replaced by a new tree in any case. An empty image succeeds with that
    // tree left empty.
    root = KestCreateCDBNode();
    if (!root) {
        error = "the configuration database is not available";
        return false;
    }
    if (info.empty()) return true;
    ref_ptr<KestMemStream> in(new KestMemStream(info.data(), static_cast<uint32_t>(info.size())));
    // Load must account for the whole image: if it answers 96 for an image of 100 bytes, the
    // description is refused as damaged, even though part of it was read.
    if (root->Load(in.get()) != info.size()) {
        error = path + ": the description is damaged";
        return false;
    }
    return true;
}

// `--description`: the description alone, as the lines "pgx make" reads (nothing for a picture
// without one), written only when all of it has a form there.
int InfoDescription(const std::string& path) {
    kp::PictureData picture;
    std::vector<uint8_t> info;
    std::string error;
    ref_ptr<IKCDBNode> root;
    // The two steps share one error text, and the second runs only if the first succeeded, so the
    // message belongs to the step that failed.
    if (!ReadPgx(path, picture, info, error) || !LoadDescription(path, info, root, error)) return kesttool::Fail(error);
    std::string text;
    if (!kesttool::WriteDescription(root.get(), text, error)) return kesttool::Fail(path + ": " + error);
    // Written by length and not as a format string, so percent signs in layer names such as %zoom
    // come out unchanged.
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

// Size, alpha and description length are printed before the description is loaded, so for a
// damaged description these three lines still appear ahead of the error.
int Info(const std::string& path) {
    kp::PictureData picture;
    std::vector<uint8_t> info;
    std::string error;
    if (!ReadPgx(path, picture, info, error)) return kesttool::Fail(error);
    std::printf("size: %d x %d\n", picture.width, picture.height);
    std::printf("alpha: %s\n", picture.alpha ? "yes" : "no");
    std::printf("description: %zu bytes\n", info.size());
    if (!info.empty()) {
        ref_ptr<IKCDBNode> root;
        if (!LoadDescription(path, info, root, error)) return kesttool::Fail(error);
        // The dump goes through a memory stream because its text is CP932 and has to be converted
        // before it is printed.
        ref_ptr<KestMemStream> text(new KestMemStream());
        root->Dump(text.get(), 1);
        std::string cp932(text->GetSize(), '\0');
        // Back to the start, so that the read covers the text Dump has just written; the buffer
        // was sized from the stream beforehand.
        text->Seek(0);
        text->Read(cp932.data(), static_cast<uint32_t>(cp932.size()));
        // The conversion may lose characters, so this dump is meant for reading. The form that can
        // be given back to "pgx make" comes from InfoDescription.
        const std::string utf8 = kesttool::EchoLines(kp::SjisToUtf8Lossy(cp932));
        std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    }
    return 0;
}

// The description is decoded along with the pixels but not carried over; to keep it, "pgx info
// --description" has to be run on the same file.
int ToPng(const std::string& in, const std::string& outPath) {
    kp::PictureData picture;
    std::vector<uint8_t> info;
    std::string error;
    if (!ReadPgx(in, picture, info, error)) return kesttool::Fail(error);
    std::vector<uint8_t> png;
    if (!kp::EncodePng(picture, png)) return kesttool::Fail("the PNG cannot be made");
    if (!kesttool::WriteFile(outPath, png.data(), png.size())) return kesttool::Fail(kesttool::CannotWrite(outPath));
    return 0;
}

// zoom and shrink: the picture, the output and the size.
int Build(const kesttool::Args& a) {
    // The picture is loaded before the size is parsed, so when both are wrong the picture's error
    // is the one shown.
    ref_ptr<IKBg> picture;
    std::string error;
    if (!kesttool::LoadPictureFile(a[1], picture, error)) return kesttool::Fail(error);
    int32_t w = 0, h = 0;
    if (!kesttool::ParseSize(a[3], w, h)) return kesttool::Misuse("bad size " + a[3] + " (WxH)");
    ref_ptr<IKBg> out;
    if (a[0] == "zoom") {
        // The layer is looked for and answered first, and the size bounded, before the frame's
        // pixels are allocated.
        KestZoomLayout layout;
        // Failure here means the description is missing or could not be used, and ends the
        // command. A description without a zoom layer is no failure: it is reported below and the
        // frame is still built.
        if (FAILED(KestReadZoomLayout(picture.get(), &layout, &error))) {
            return kesttool::Fail(error.empty() ? a[1] + " has no description" : a[1] + ": " + error);
        }
        if (layout.hasZoomLayer) {
            std::printf("borders %d,%d,%d,%d edges %s centre %s\n", layout.border[0], layout.border[1],
                        layout.border[2], layout.border[3], layout.stretchEdges ? "stretch" : "tile",
                        layout.stretchCentre ? "stretch" : "tile");
        } else {
            std::printf("no %%zoom layer\n");
        }
        // Sends the layout line out before the slower and fallible steps, so it is already printed
        // if the size is refused or the frame cannot be built.
        kesttool::FlushPrinted();
    }
    // Applies to zoom and shrink alike and comes before either allocates its result: with a bound
    // of 8192, 8192x100 passes and 9000x100 is refused, for zoom after its layout line.
    if (!kp::IsPictureSizeAllowed(w, h)) {
        return kesttool::Misuse("the size " + a[3] + " is larger than the picture bound of " +
                              std::to_string(kp::kMaxPictureSide) + "x" + std::to_string(kp::kMaxPictureSide));
    }
    // Both builders answer null on failure, and each gets its own message; a good result goes
    // through the same write below.
    if (a[0] == "zoom") {
        out = KestCreateBgFromParts(picture.get(), nullptr, w, h);
        if (!out) return kesttool::Fail("the frame cannot be built at " + a[3]);
    } else {
        out = KestShrinkBg(picture.get(), SIZE{w, h});
        if (!out) return kesttool::Fail("the picture cannot be resized to " + a[3]);
    }
    if (!kesttool::WritePictureFile(out.get(), a[2], error)) return kesttool::Fail(error);
    return 0;
}

// Each form is matched by word and by exact count, so a missing or extra word falls through to the
// usage error and the functions above can index their words without checking again.
int RunPgx(const kesttool::Args& a) {
    if (a.size() == 4 && (a[0] == "zoom" || a[0] == "shrink")) return Build(a);
    if ((a.size() == 3 || a.size() == 4) && a[0] == "make") return Make(a);
    if (a.size() == 2 && a[0] == "info") return Info(a[1]);
    // The option may stand before or after the file. The first position is tested first, so with
    // the option given twice the second one is taken as the file's name.
    if (a.size() == 3 && a[0] == "info") {
        if (a[1] == "--description") return InfoDescription(a[2]);
        if (a[2] == "--description") return InfoDescription(a[1]);
    }
    if (a.size() == 3 && a[0] == "png") return ToPng(a[1], a[2]);
    return kesttool::UsageError("pgx");
}

}  // namespace

KESTTOOL_COMMAND("pgx",
                 "pgx make <in.png> <out.pgx> [<description.txt>] | pgx info <file> [--description] | pgx png <in.pgx> <out.png> | "
                 "pgx zoom <picture> <out.png> <W>x<H> | pgx shrink <picture> <out.png> <W>x<H>",
                 "Makes \".pgx\" pictures from PNG files, reads them back, and builds their zoom frames and resizes.\n"
                 "make: Makes a \".pgx\" picture from a PNG and an optional description file.\n"
                 "info: Says a picture's size, flags and description.\n"
                 "png: Writes the pixels of a \".pgx\" picture back as a PNG.\n"
                 "zoom: Builds the frame a picture's \"%zoom\" layer makes at the given size.\n"
                 "shrink: Resizes a picture with the box filter.",
                 "pgx make in.png out.pgx description.txt\n"
                 "pgx info out.pgx\n"
                 "pgx png out.pgx back.png\n"
                 "pgx zoom frame.pgx zoom.png 300x200\n"
                 "pgx shrink in.png small.png 80x60",
                 RunPgx);
