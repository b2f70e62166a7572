// Standing-picture files: one archive per character holding its picture layers (bodies in
// each cloth, faces) and a member "info", a configuration image that says how they fit:
//   StxInfo/rect                         the canvas (left, top, right, bottom)
//   StxInfo/face/<f>                     the base number b of face f
//   StxInfo/base/<b>/cloth/<cloth>       element 0: the layer showing base b in that cloth
//   StxInfo/base/<b>/face/<f>            the face layers of face f (several: eye states)
//   LayerInfo/<layer>/0 filename, rect   the member holding the layer's picture, its place
//   LayerInfo/<layer>/0 option           "eye" on a face's first layer animates the eyes
//   LayerInfo/%%set/0 rect               an optional canvas override (the name is literal)
// The file is outside input: rectangles are checked before a picture is made or drawn.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/object.h"
#include "platform/types.h"
#include "data/archive.h"
#include "data/cdb.h"
#include "render/bg.h"


// The pictures' bound: no side of a canvas or layer rectangle may exceed it.
constexpr int32_t kKestStxMaxSide = 16384;
// The pixels all face patches of one composition may hold together (256 MiB of pictures).
constexpr int64_t kKestStxPatchPixels = int64_t(64) << 20;

struct KestStxLayer {
    ref_ptr<IKBg> picture;
    RECT rect{0, 0, 0, 0};
};

struct KestStxData {
    RECT canvas{0, 0, 0, 0};
    RECT baseRect{0, 0, 0, 0};
    ref_ptr<IKBg> base;
    std::vector<KestStxLayer> faces;
    std::string option;  // of the first face layer
};

class KestStxFile : public KestUnknown<IUnknown> {
public:
    KestStxFile();
    ~KestStxFile() override;

    // Keeps the name and opens the stream of that name; E_FAIL without one, else Open.
    HRESULT Load(const char* name);
    // Reads the archive and its "info". E_FAIL (with the warning "stxファイルが異常です")
    // without a node "StxInfo"; E_FAIL with a log line for a bad canvas. The file keeps
    // nothing of a failed open.
    HRESULT Open(IKStream* stream);
    // The String "option" of the layer's first picture; empty when missing.
    std::string GetLayerOption(const char* layer);
    // Picture n of the layer and its rectangle. A file opened by name caches its pictures
    // under "[<file name>:<layer>]" (tag 5); one opened from a stream loads them uncached. 0
    // with nothing written when the layer has no such node; E_FAIL when its member cannot be
    // read.
    HRESULT LoadBg(const char* layer, int32_t n, IKBg** picture, RECT* rect);
    // Composes a cloth and face: the base and its face layers (one layer, or flatten: drawn
    // onto a copy of the base; several: each made a patch of the whole stand under its
    // rectangle). 0, or E_FAIL with *out untouched.
    HRESULT GetData(const char* cloth, int32_t face, KestStxData* out, bool flatten);

    // The bytes of the member `name`, opened as LoadBg opens a layer's "filename" (for a check
    // that decodes the file's pictures without showing them). E_FAIL when the file has no such
    // member or it cannot be read whole.
    HRESULT ReadMember(const char* name, std::vector<uint8_t>& bytes);

    IKCDBNode* GetInfo() { return info_.get(); }
    const RECT& GetCanvas() const { return canvas_; }
    const std::string& GetFileName() const { return name_; }

    // Whether a rectangle from the file is usable: right not below left, bottom not below
    // top, no side above kKestStxMaxSide.
    static bool IsRectValid(const RECT& rect);

private:
    ref_ptr<IKArchive> archive_;
    ref_ptr<IKCDBNode> info_;
    RECT canvas_{0, 0, 0, 0};
    std::string name_;
};

// The enlarged variant of a file name: "l_" put before its base name (after the last "/" or
// "\" outside double-byte characters).
std::string KestStxZoomedName(const std::string& name);
