// kesttool amap make <grey.png> <out>   : an "AMAP" rule map of the picture's grey values, as
//                                         the director derives it from a rule picture
// kesttool amap png <in> <out.png>      : the values of a rule map as a grey picture that
//                                         "amap make" turns back into the same map (the grey
//                                         rule gives at most 254: a value of 255 comes back
//                                         as 254)
//
// Each prints one line: "<width>x<height>, <packed> bytes packed" / "<width>x<height>".
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/class_registry.h"
#include "core/interface_mng.h"
#include "data/mem_stream.h"
#include "render/alpha_map.h"
#include "render/bg.h"
#include "tools/kesttool/command.h"
#include "tools/kesttool/pixel_args.h"

namespace {

// Converts between PNG pictures and rule map files. MakeMap loads a picture into a background, has
// the map derive its values from it and saves the map through a memory stream to a file. ShowMap
// goes the other way, from the file's bytes through a stream into a map, and writes its values as
// grey pixels. RunAmap picks one by the first argument. Both return at the first failed step with
// a message, and print their line only after the output has been written.
int MakeMap(const std::string& in, const std::string& out) {
    kp::PictureData picture;
    std::string error;
    if (!kesttool::ReadPng(in, picture, error)) return kesttool::Fail(error);
    ref_ptr<IKBg> bg(new KestBg);
    if (FAILED(bg->Create(picture.width, picture.height, picture.alpha, false)))
        return kesttool::Fail("the picture is too large");
    // Copies all pixels in one run, which relies on the background's rows lying one after another
    // without gaps, as the picture's do. Create must come first, since it sets up the pixels
    // written to here.
    std::copy(picture.pixels.begin(), picture.pixels.end(), bg->GetBits());
    ref_ptr<IKAlphaMap> map(new KestAlphaMap);
    if (FAILED(map->CreateFromPicture(bg.get()))) {
        return kesttool::Fail(in + " is " + std::to_string(picture.width) + " x " + std::to_string(picture.height) +
                              " and a map's sides are 1 to " + std::to_string(kKestAlphaMapMaxSide));
    }
    ref_ptr<IKStream> stream(new KestMemStream);
    if (FAILED(map->Save(stream.get()))) return kesttool::Fail("the map cannot be written");
    std::vector<uint8_t> bytes(stream->GetSize());
    // Saving wrote through this same stream, so it goes back to the start before the whole content
    // is read into the buffer sized above.
    stream->Seek(0);
    stream->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
    if (!kesttool::WriteFile(out, bytes.data(), bytes.size())) return kesttool::Fail(kesttool::CannotWrite(out));
    // The file's fixed header is taken off, so the figure covers the packed values alone: a file
    // of the header plus 500 bytes prints 500.
    std::printf("%dx%d, %u bytes packed\n", map->GetSize()->cx, map->GetSize()->cy,
                static_cast<unsigned>(bytes.size() - kKestAlphaMapHeaderSize));
    return 0;
}

int ShowMap(const std::string& in, const std::string& out) {
    std::vector<uint8_t> bytes;
    if (!kesttool::ReadFile(in, bytes)) return kesttool::Fail(kesttool::CannotRead(in));
    // The stream takes a 32-bit size. Without this check the cast below would cut a larger file's
    // length and the map would be read from only part of it.
    if (bytes.size() > 0xFFFFFFFFu) return kesttool::Fail(in + " is too large");
    ref_ptr<IKStream> stream(new KestMemStream(bytes.data(), static_cast<uint32_t>(bytes.size())));
    ref_ptr<KestAlphaMap> map(new KestAlphaMap);
    if (FAILED(map->Load(stream.get()))) return kesttool::Fail(in + " is not an AMAP rule map: " + map->Refusal());
    const SIZE size = *map->GetSize();
    kp::PictureData picture;
    picture.width = size.cx;
    picture.height = size.cy;
    picture.pixels.resize(size_t(size.cx) * size_t(size.cy));
    // Map rows are GetPitch() apart while picture rows are exactly the width apart, so the two
    // offsets are worked out separately. Multiplying by 0x010101 repeats the grey level in the
    // three colour bytes: 0x80 becomes 0x808080.
    for (int32_t y = 0; y < size.cy; ++y)
        for (int32_t x = 0; x < size.cx; ++x)
            picture.pixels[size_t(y) * size.cx + x] =
                KestAlphaMapGreyLevel(map->GetBits()[int64_t(y) * map->GetPitch() + x]) * 0x010101u;
    std::string error;
    if (!kesttool::WritePng(out, picture, error)) return kesttool::Fail(error);
    std::printf("%dx%d\n", size.cx, size.cy);
    return 0;
}

// Expects the action and two paths, without the command's own name: "amap make rule.png rule.amap"
// arrives as three arguments. A wrong count or an unknown action ends in the usage error, before
// any file is touched.
int RunAmap(const kesttool::Args& a) {
    if (a.size() != 3) return kesttool::UsageError("amap");
    if (a[0] == "make") return MakeMap(a[1], a[2]);
    if (a[0] == "png") return ShowMap(a[1], a[2]);
    return kesttool::UsageError("amap");
}

}  // namespace

// Ties the name "amap" to RunAmap, along with the usage, help and example texts. The name matches
// the one RunAmap passes to UsageError, so change them together.
KESTTOOL_COMMAND("amap", "amap make <grey.png> <out> | amap png <in> <out.png>",
                 "Makes an \"AMAP\" rule map from a grey picture, or shows one as a grey picture.\n"
                 "make: Makes an \"AMAP\" rule map from a grey picture, as the director derives one from a rule picture.\n"
                 "png: Shows the values of an \"AMAP\" rule map as a grey picture that \"amap make\" turns back into "
                 "the same map; a value of 255 comes back as 254, the most the grey rule gives.",
                 "amap make rule.png rule.amap\n"
                 "amap png rule.amap rule.png",
                 RunAmap);
