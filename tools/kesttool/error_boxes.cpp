// The error boxes a headless run showed (see error_boxes.h).
#include "tools/kesttool/error_boxes.h"

#include <string>

#include "core/report.h"
#include "platform/headless.h"
#include "tools/kesttool/command.h"

namespace kesttool {

size_t ErrorBoxCount() {
    const std::string& caption = KestWarning().GetCaption();
    size_t count = 0;
    for (const kp::headless::MessageBoxRecord& box : kp::headless::MessageBoxes()) count += box.caption == caption ? 1 : 0;
    return count;
}

int StatusAfterErrorBoxes(int status, size_t before) {
    const size_t shown = ErrorBoxCount() - before;
    if (shown == 0) return status;
    return Fail("the run showed " + std::to_string(shown) + (shown == 1 ? " error box" : " error boxes"));
}

}  // namespace kesttool
