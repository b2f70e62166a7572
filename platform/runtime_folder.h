// The user's private runtime folder, shared inside the platform layer by the single-instance
// lock files and the developer channel.
#pragma once
#include <string>

namespace kp::detail {

// True when `dir` is a real folder (no link) owned by this user; with requireMode700 also
// nobody else may enter it (no group or other bits).
bool PrivateFolder(const std::string& dir, bool requireMode700);

// The user's runtime folder: XDG_RUNTIME_DIR when it is an absolute path to a folder of this
// user, else "/tmp/kest-<uid>", made with mode 0700 when missing and used only when it is a
// real folder of this user with mode 0700. False when neither can be had.
bool RuntimeFolder(std::string& out);

}  // namespace kp::detail
