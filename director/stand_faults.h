// Why a standing picture a page asks for shows nobody, in the words the script check and the
// page player's log share: the costume or face the _stand table lacks, and the cloth and face a
// character's file cannot compose (with what the file has). The page player names them at the
// row that shows the stand (KestScDirector::CreateStandSprite); the check names them at the
// page rows (KestScDirector::CheckPage) and at the _stand rows (kesttool scenario check), from
// these same functions.
//
//   const std::string fault = KestStxComposeFault(*file, "uniform", 2);
//   if (!fault.empty()) log(KestStandComposeLoss("ソラ", "uniform", 2, 2, fault));
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "director/stx_file.h"

class IKCDBNode;

// Why the file cannot compose the cloth with the face, as KestStxFile::GetData composes them:
// "<file> has no face 2 (it has the cloths "casual", "uniform" and the faces 0, 1)", a cloth the
// face's base lacks, a face without layers, or layers whose pictures or rectangles do not hold.
// Empty when it composes them. `failed`: the caller's composition of them failed already, so the
// layers are not composed again (a picture that does not load would show its box twice).
std::string KestStxComposeFault(KestStxFile& file, const std::string& cloth, int32_t face, bool failed = false);

// The layers that composing the cloth with the face draws, as KestStxFile::GetData looks them
// up: the cloth's layer on the face's base, then the face's layers in order. Empty when the file
// lacks the face, that cloth on its base or the face's layer list.
std::vector<std::string> KestStxComposeLayers(KestStxFile& file, const std::string& cloth, int32_t face);

// The line for a stand whose file cannot compose what a page asks: "<who> in the costume <cloth>
// with face <face>[ (the file's face <fileFace>)]: <fault>: the slot shows nobody".
std::string KestStandComposeLoss(const std::string& who, const std::string& cloth, int32_t face, int32_t fileFace,
                                 const std::string& fault);

// What the _stand table (the tables' "stand/<who>") lacks of a costume and face a page asks for
// (`cloth` after "default" is resolved): "the standing picture table (_stand) has no costume
// <cloth> of <who> (its costumes: ...)" or "... has no face <face> in the costume <cloth> of
// <who> (its faces there: ...)". Empty when the table maps the face. Names written in the
// tables (who, cloths, costumes) are quoted with KestScQuoted, so a blank in one shows.
std::string KestStandTableFault(IKCDBNode* tables, const std::string& who, const std::string& cloth, int32_t face);

// KestStxComposeFault by file name, cloth and face, each file opened once: the script check
// asks it for every stand of every page. A file that does not open gives no fault here (the
// check's existence section names a missing file, the _stand row one that is no standing
// picture), nor does a composition a layer of which has a picture that does not load: the
// _stand row names the member and why, and the load's own box names the failure once, since
// each layer of a file is loaded once here and a layer that failed is not loaded again.
class KestStxComposeVerdicts {
public:
    const std::string& Fault(const std::string& fileName, const std::string& cloth, int32_t face);

private:
    std::map<std::string, ref_ptr<KestStxFile>> files_;  // an empty reference: does not open
    std::map<std::tuple<std::string, std::string, int32_t>, std::string> verdicts_;
    std::map<std::pair<std::string, std::string>, bool> layerLoads_;  // file, layer -> its picture loads
};
