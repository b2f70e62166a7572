// Pictures of the command line: a picture file read the way the loader module reads it
// (".pgx" with its description as the named data "info", ".bmp", ".jpg", ".png"; the format
// is told by the file's first bytes, in the module's order), and a surface written as a PNG.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/object.h"
#include "data/picture_size.h"
#include "tools/kesttool/command.h"

class IKBg;

namespace kesttool {

// The bound of a picture file read whole: the loader module's.
inline constexpr SizeBound kAnyPicture{kKestMaxPictureFile, kKestPictureBoundName};

// The picture as a new surface; false with a one-line reason.
bool LoadPictureFile(const std::string& path, ref_ptr<IKBg>& out, std::string& error);
// A picture's bytes decoded whole as LoadPictureFile decodes a file (`path` names them in the
// reason): what the loader module would refuse, a picture cut short or whose data is damaged
// behind a good header included, is refused with the decoder's cause where it gives one.
bool DecodePicture(const uint8_t* data, size_t size, const std::string& path, ref_ptr<IKBg>& out, std::string& error);
// The surface as a PNG (with its alpha channel when the surface has one); false with a reason.
bool WritePictureFile(IKBg* picture, const std::string& path, std::string& error);

}  // namespace kesttool
