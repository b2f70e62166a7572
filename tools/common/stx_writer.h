// Writer of standing-picture files for tests, kesttool and the demo data: the member files
// and the "info" tree packed as an engine archive (version 2.1, through the cipher module and
// the header key of the current settings, as "kesttool archive pack" writes archives).
//
//   std::string error;
//   std::vector<uint8_t> stx;
//   KestWriteStx(info.get(), {{"body.png", png}}, false, stx, error);
//
// The checks (skipped with skipChecks, to make damaged fixtures): "StxInfo/rect" is a long
// array of four; every layer that a cloth or face array names has its "LayerInfo/<layer>/0"
// node; every "filename" of a layer names a member.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class IKCDBData;
class IKCDBNode;

struct KestStxMember {
    std::string name;  // CP932
    std::vector<uint8_t> bytes;
};

struct KestStxCounts {
    int32_t members = 0;  // "info" included
    int32_t layers = 0;   // children of "LayerInfo"
    int32_t faces = 0;    // values of "StxInfo/face"
};


// The reason the info is refused, or empty.
std::string KestCheckStxInfo(IKCDBNode* info, const std::vector<KestStxMember>& members);
KestStxCounts KestCountStx(IKCDBNode* info, const std::vector<KestStxMember>& members);
// False with a reason when a check fails or the archive cannot be written (no cipher module).
bool KestWriteStx(IKCDBNode* info, const std::vector<KestStxMember>& members, bool skipChecks,
                  std::vector<uint8_t>& out, std::string& error);
