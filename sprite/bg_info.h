// Picture descriptions: the keys a loaded picture carries in its named data "info" and the
// readers of them.
//
//   "PgxInfo/num", "PgxInfo/width", "PgxInfo/height"   Longs: a strip of num equal cells from
//                                                      the left edge, cell n at {w*n, 0, w*(n+1), h}
//   "LayerInfo/<name>/<n>/rect"                        LongArray {left, top, right, bottom}
//   "LayerInfo/<name>/<n>/option"                      String
//
// Descriptions come from picture files, so every value is checked against the picture before
// it is used: a cell strip needs cells of at least 1 x 1 that fit the picture's height and is
// cut to the cells that fit its width; a layer rectangle must lie inside the picture. A bad
// description yields the empty rectangle {0, 0, 0, 0} (nothing is drawn) and a fault text for
// the log. Reading never changes the description: cached pictures are shared.
#pragma once
#include <cstdint>
#include <string>

#include "core/object.h"
#include "platform/types.h"

class IKBg;
class IKCDBNode;

// The Long at path, 0 when missing or of another type.
int32_t KestDescLong(IKCDBNode* node, const char* path);
// The String at path, null when missing or of another type.
const char* KestDescString(IKCDBNode* node, const char* path);
// The LongArray of exactly four elements at path; false (out untouched) otherwise.
bool KestDescRect(IKCDBNode* node, const char* path, RECT* out);

// How a cell lookup went.
enum class KestCellResult {
    kWhole,    // not divided into cells (num < 1, or num 1 when asked so): the whole picture
    kCell,     // the cell asked for
    kClamped,  // the index was out of range: the nearest cell
    kBad,      // the cells do not fit the picture: {0, 0, 0, 0}
};
// The rectangle of cell n of node (the description of a picture of picture's size). With
// wholeForOne, a strip of one cell counts as undivided (the picture sprite's reading).
// fault receives a one-line description for kClamped and kBad.
KestCellResult KestDescCellRect(IKCDBNode* node, const RECT& picture, int32_t n, bool wholeForOne, RECT* out,
                                std::string* fault);

// Rectangle n of the named layer. S_OK with it; E_FAIL with {0, 0, 0, 0} when the node, the
// entry or its four-element "rect" is missing (fault stays empty) or when the rectangle does
// not lie inside the picture (fault describes it).
HRESULT KestDescLayerRect(IKCDBNode* node, const RECT& picture, const char* name, int32_t n, RECT* out,
                          std::string* fault);

// Reads one picture's description. Holds the description node (none when the picture has
// none) and a copy of the picture's rectangle, not the picture. Faults of the description
// are logged to "log_system.txt", once per reader.
class KestBgInfo {
public:
    explicit KestBgInfo(IKBg* picture);
    virtual ~KestBgInfo();

    // 1 without a description or when "PgxInfo/num" is below 1; else the number of cells that
    // fit the picture (0 for a bad strip).
    int32_t GetCellCount();
    // The whole picture without a description or when num is below 1; else cell
    // min(n, count - 1) (and not below 0), {0, 0, 0, 0} for a bad strip. Returns 0.
    HRESULT GetCellRect(int32_t n, RECT* out);
    // The number of entries 0, 1, 2, ... of the layer present without a gap.
    int32_t GetLayerCount(const char* name);
    // Rectangle n of the layer; E_FAIL with {0, 0, 0, 0} as KestDescLayerRect.
    HRESULT GetLayerRect(const char* name, int32_t n, RECT* out);
    // The option text of entry n; null when the entry is missing, "" when it has no option.
    const char* GetLayerOption(const char* name, int32_t n);

private:
    void Log(const std::string& fault);

    ref_ptr<IKCDBNode> node_;
    RECT rect_{0, 0, 0, 0};
    bool logged_ = false;
};

// GetLayerRect straight from a picture's description.
HRESULT KestGetBgLayerRect(IKBg* picture, const char* name, int32_t n, RECT* out);
