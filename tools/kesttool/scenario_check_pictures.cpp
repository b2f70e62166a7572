// The check's findings about the pictures the game reads by their layers (see
// scenario_check_pictures.h). The game logs the same lines: what the screens read comes from the
// game's one list (game/layer_needs.h), the faults of a whole description from the picture
// manager's check.
#include "tools/kesttool/scenario_check_pictures.h"

#include "core/face_marks.h"
#include "data/stream_mng.h"
#include "render/bg.h"
#include "render/bg_description_check.h"
#include "render/bg_mng.h"
#include "game/layer_needs.h"
#include "screens/avg_title.h"

namespace kesttool {

std::vector<std::string> PictureFindings(std::vector<std::string> findings) {
    std::vector<std::string> names = AvgLayeredPictures();
    names.emplace_back(AVG_TITLE_LOGO_PICTURE);
    for (const std::string& file : names) {
        const char* name = file.c_str();
        // A picture that is not there is left to the game's own report; asking for it would add
        // a box to the check's output.
        if (KestOpenStream(name).get() == nullptr) continue;
        ref_ptr<IKBg> picture = KestLoadBg(name, 5);
        if (!picture) continue;
        int32_t width = 0;
        int32_t height = 0;
        picture->QuerySize(&width, &height);
        for (const KestDescFault& fault : KestCheckDescription(picture->GetInfo(), width, height)) {
            findings.push_back(KestTextForPerson(std::string("picture \"") + name + "\": description " + fault.path +
                                                 " " + fault.cause));
        }
    }
    for (const std::string& gap : AvgDescriptionGaps()) findings.push_back(KestTextForPerson(gap));
    return findings;
}

}  // namespace kesttool
