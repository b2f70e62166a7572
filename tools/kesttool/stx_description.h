// The description of a standing character that "kesttool stx make" packs as a file's "info"
// (director/STX.md): the keys the engine reads of a standing-picture file, each of its type,
// and nothing else, so that every line a writer puts in info.txt shows on the stage or is
// refused by its line. "stx members" checks a file's info the same way before it writes the
// folder back, so that the folder it writes makes the file again.
//
//   std::vector<KestDescFault> faults = kesttool::CheckStxDescription(info, {{"body.png", png}});
//   if (!faults.empty()) error = kesttool::DescriptionFaultText(faults.front(), lines);
#pragma once
#include <string>
#include <vector>

#include "render/bg_description_check.h"
#include "tools/common/stx_writer.h"

class IKCDBNode;
class KestStxFile;

namespace kesttool {

// The faults of a character's description against the folder's files (names in code page 932,
// the archive's case rule applies): a key the engine does not read or of the wrong type, a
// face, cloth or layer that nothing shows, a character with no face or cloth to show, a layer
// naming no file or a file that is no picture or does not decode whole, a rectangle of another
// size than its picture, a face of one layer wholly outside the body it is drawn into, an option
// that does nothing, a face's layers that never show, a file no layer names. A fault's path is
// the value it is about, empty for one that no line stands for (its cause then names what is
// missing). The faults come in tiers, only the first tier that has any: the keys and types of
// values, then what the whole character lacks (a canvas, any face or cloth), then the parts that
// show nothing.
// notes, when given, receives what shows otherwise than a writer may expect, though it shows:
// the layers wholly outside the canvas, in one note at the first (the stand does not clip its
// layers to the canvas, so the game draws them beyond the canvas's edge), with where it is drawn.
std::vector<KestDescFault> CheckStxDescription(IKCDBNode* info, const std::vector<KestStxMember>& files,
                                               std::vector<KestDescFault>* notes = nullptr);

// Why a member's picture does not decode whole with the decoders the engine's loader uses (a
// picture cut short, or damaged behind a good header), the member named; empty when it does.
std::string MemberDecodeFault(const KestStxMember& member);

// A layer of a standing-picture file whose picture (picture 0, the one the engine draws) is a
// member that cannot be read or does not decode whole, and why, in the words "stx info" and the
// script check share (UTF-8, names escaped): "the layer body's picture does not decode whole:
// body.png: the picture is damaged: PNG: IDAT: incorrect data check". Every such layer, by name.
struct StxDamagedLayer {
    std::string layer;  // code page 932, as the file names it
    std::string words;
};
std::vector<StxDamagedLayer> StxDamagedLayers(KestStxFile& file);

}  // namespace kesttool
