// Dirty-rectangle sets: which parts of a picture changed since the set was last cleared.
//
// KestMultiRects keeps the set on a fixed grid of cells laid over an area (a picture rectangle
// {0, 0, width, height}). Each cell holds at most one rectangle, the bounding box of everything
// added inside it. Reading the set turns the cells into a list of rectangles, row by row,
// joining runs of horizontally adjacent cell rectangles that share their top and bottom. A
// whole-area flag short-cuts everything when the entire area is dirty.
#pragma once
#include <cstdint>
#include <vector>

#include "core/object.h"
#include "sprite/sprite_base.h"
#include "platform/types.h"

class IKMultiRects : public IUnknown {
public:
    // Empties the set.
    virtual void Clear() = 0;
    // Null, or a rectangle that clips to exactly the area, marks the whole area dirty;
    // otherwise the rectangle, clipped to the area, is merged into the cells it touches.
    virtual void AddRect(const RECT* rect) = 0;
    // Adds every rectangle of the other set.
    virtual void AddRects(IKMultiRects* other) = 0;
    // Adds the bounding box of four points {x, y, z} (x and y truncated; right and bottom + 1).
    virtual void AddQuad(const float points[4][3]) = 0;
    // Adds the area a visible draw state covers (clipped by its clip rectangle).
    virtual void AddDrawState(const KestSprite::DrawState* state) = 0;
    // Number of rectangles after merging (1 when the whole area is dirty).
    virtual int32_t GetCount() = 0;
    // The merged rectangles (GetCount entries); valid until the set changes.
    virtual const RECT* GetRects() = 0;
    // The union of the rectangles, or null when the set is empty.
    virtual const RECT* GetBounds() = 0;
    virtual ~IKMultiRects() {}
    // Sets the area and the cell size {cell width, cell height}; every cell becomes empty.
    virtual void Init(const RECT* area, const int32_t cellSize[2]) = 0;
};

class KestMultiRects : public KestUnknown<IKMultiRects> {
public:
    // One cell of the grid: state 0 empty, 1 holds a rectangle (relative to the area's
    // top-left corner, always inside the cell's own span).
    struct Cell {
        uint16_t state = 0;
        RECT rect{0, 0, 0, 0};

        void Merge(const RECT& piece);
        const RECT& GetRect() const { return rect; }
    };

    KestMultiRects();
    ~KestMultiRects() override;

    void Clear() override;
    void AddRect(const RECT* rect) override;
    void AddRects(IKMultiRects* other) override;
    void AddQuad(const float points[4][3]) override;
    void AddDrawState(const KestSprite::DrawState* state) override;
    int32_t GetCount() override;
    const RECT* GetRects() override;
    const RECT* GetBounds() override;
    void Init(const RECT* area, const int32_t cellSize[2]) override;

    // Grid size (tests and diagnostics).
    int32_t GetColumns() const { return columns_; }
    int32_t GetRows() const { return rows_; }

private:
    void Rebuild();
    void PushRect(const RECT& rect);

    bool stale_ = true;
    bool whole_ = false;
    RECT area_{0, 0, 0, 0};
    int32_t cellWidth_ = 0;
    int32_t cellHeight_ = 0;
    int32_t columns_ = 0;
    int32_t rows_ = 0;
    std::vector<Cell> cells_;
    std::vector<RECT> result_;
    RECT bounds_{0, 0, 0, 0};
};
