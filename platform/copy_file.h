// A copy of a file whose holes stay holes: a sparse file (a large file the file system keeps
// mostly unallocated, such as one grown by truncation) is copied in the time and the disk space
// of its data, not of its length. kesttool's previews copy a game folder's saves with it.
//
//   std::string error;
//   if (!kp::CopyHostFileKeepingHoles("/game/save/data001.sav", "/tmp/copy/data001.sav", error)) ...
#pragma once
#include <string>

namespace kp {

// Copies the regular file `from` (links followed) to the new file `to` (which must not exist;
// never written through a link), with the same length, permission bits and access and
// modification times. Only the ranges the file system reports as data are read, and of those,
// blocks of zero bytes are not written either, so the copy allocates no more than the
// original's data. False with `error` (the
// system's cause) otherwise; a partial copy is removed.
bool CopyHostFileKeepingHoles(const std::string& from, const std::string& to, std::string& error);

}  // namespace kp
