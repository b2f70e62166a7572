// The text window's demo pictures (see demo_textwin.h).
#include "tools/common/demo_textwin.h"

#include <optional>
#include <utility>

#include "core/interface_mng.h"
#include "tools/common/demo_marks.h"
#include "tools/common/demo_picture.h"

namespace {

// Right and bottom are exclusive, so the plain difference is the size in pixels.
int32_t Width(const KestDemoRect& r) { return r.right - r.left; }
int32_t Height(const KestDemoRect& r) { return r.bottom - r.top; }

}  // namespace

bool KestDemoMakeTextWindowPictures(std::vector<KestDemoFile>& out, std::string& error) {
    std::optional<KestInterfaceMng> local;
    if (KestGetInterfaceMng() == nullptr) local.emplace();
    std::vector<std::pair<std::string, KestDemoPicture>> pictures;

    // Layout only: never shown.
    KestDemoPicture frame(800, 600, 0x00000000);
    // The areas come from the same constants that size the window and name plate below, so layout
    // and pictures stay in step.
    for (const auto& [name, r] : {std::pair{"%name", kDemoNameRect}, std::pair{"%namewin_pos", kDemoNameWinPos},
                                  std::pair{"%text", kDemoTextRect}, std::pair{"%textwin_pos", kDemoTextWinPos}}) {
        frame.Add({name, 0, r.left, r.top, r.right, r.bottom});
    }
    pictures.emplace_back("parts/frame/textframe.pgx", frame);

    // The two cells stand side by side, each as large as the window's area, hence the doubled
    // width; the name plate below is built the same way.
    KestDemoPicture window(2 * Width(kDemoTextWinPos), Height(kDemoTextWinPos), 0xFFC0C8D0);
    window.Cells(2, {kDemoTextWinColours[0], kDemoTextWinColours[1]});
    pictures.emplace_back("parts/frame/textwin.pgx", window);

    KestDemoPicture plate(2 * Width(kDemoNameWinPos), Height(kDemoNameWinPos), 0xFFD0D8E0);
    plate.Cells(2, {kDemoNameWinColours[0], kDemoNameWinColours[1]});
    pictures.emplace_back("parts/frame/namewin.pgx", plate);

    // Three square cells in a row, one for each cursor colour.
    KestDemoPicture cursor(3 * kDemoWaitCursorSize, kDemoWaitCursorSize, 0x00000000);
    cursor.Cells(3, {kDemoWaitCursorColours[0], kDemoWaitCursorColours[1], kDemoWaitCursorColours[2]});
    pictures.emplace_back("parts/frame/waitcur.pgx", cursor);

    // Glyph pictures: the marks they stand for, inside a one-pixel clear border.
    for (const KestDemoGlyphPicture& g : kDemoGlyphPictures) {
        // The name is used twice: as the file's name and to choose which mark is drawn.
        pictures.emplace_back(std::string("parts/gaiji/") + g.name, KestDemoMarkPicture(g.name, g.size));
    }

    // Nothing reaches `out` before this call, which encodes the whole list.
    return KestDemoEncodePictures(pictures, out, error);
}
