// kesttool stx members <file.stx> <folder>: a standing-picture file's folder written back, as
// "stx make" reads it (stx_members.cpp).
#pragma once
#include "tools/kesttool/command.h"

namespace kesttool {

int StxMembers(const Args& a);

}  // namespace kesttool
