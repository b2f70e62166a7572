// The size check of every reader with a bound on the files it takes (saves, pictures, the
// developer tool's whole-file reader, tables): the size is looked at before a byte of the file
// is read, so that a file of gigabytes (a sparse one costs nothing to make) is refused at once,
// not after it was read into memory. One check, one refusal's words, whatever reads.
//
//   if (const std::string why = KestStreamSizeRefusal(stream, KEST_SAVE_MAX_FILE, "any save"); !why.empty()) ...
#pragma once
#include <cstdint>
#include <string>

class IKStream;

// The bound of a reader that takes a whole file and has none of its own: far above any file of
// a game, and a bound on what a file named by mistake can make a program allocate.
constexpr uint64_t kKestMaxWholeFile = uint64_t{1} << 30;

// Empty when `size` bytes fit `bound`; else "larger than <what> (<size> bytes; the bound is
// <bound> MiB)". `what` names what the bound is for ("any save").
std::string KestSizeRefusal(uint64_t size, uint64_t bound, const char* what);

// The same for the bytes from the stream's position to its end, found by the stream's size
// alone (nothing is read; the position stays). A file stream past 4 GiB answers the largest
// size, which every bound refuses; it is said as "4 GiB or more".
std::string KestStreamSizeRefusal(IKStream* stream, uint64_t bound, const char* what);
