// Moving files to the user's trash (the freedesktop.org layout: files/ and info/*.trashinfo),
// the stand-in for deleting with undo.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kp {

// Moves one file (a CP932 name inside the game folder) to the trash. False, with the file
// left where it was, when it is missing or cannot be moved.
bool MoveToTrash(std::string_view cp932Path);
// Moves each file of the list; returns how many were moved. Silent: failures stay in place.
int32_t MoveFilesToTrash(const std::vector<std::string>& cp932Paths);
// The same on a host path (tools, tests).
bool MoveHostFileToTrash(const std::string& hostPath);

}  // namespace kp
