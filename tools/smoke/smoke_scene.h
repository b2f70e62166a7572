// The smoke program's scene: a patterned backdrop and a box that crosses it, as sprites of
// the root job, drawn by the display's frame pass.
#pragma once
#include <algorithm>
#include <cstdint>

#include "sprite/sprite_base.h"
#include "render/bg.h"
#include "render/draw_target.h"

namespace smoke {

// Draws the part of a prepared picture that each dirty rectangle asks for.
class Backdrop : public KestSprite {
public:
    explicit Backdrop(IKBg* pattern) : pattern_(pattern) {
        flags_ = 3;
        SetSize(pattern->GetSize()->cx, pattern->GetSize()->cy);
    }
    void Draw(IKBg* picture, DrawState*, const RECT* rect) override {
        picture->Blt(pattern_.get(), rect->left, rect->top, 255, rect, nullptr, nullptr, 0);
    }

protected:
    ref_ptr<IKBg> pattern_;
};

// A solid box; its position is set from outside every frame.
class Box : public KestSprite {
public:
    Box(uint32_t colour, int32_t w, int32_t h) : colour_(colour) {
        flags_ = 3;
        SetSize(w, h);
    }
    void Draw(IKBg* picture, DrawState* world, const RECT* rect) override {
        const int32_t x = static_cast<int32_t>(world->position[0]), y = static_cast<int32_t>(world->position[1]);
        const RECT r{std::max(x, rect->left), std::max(y, rect->top), std::min(x + world->width, rect->right),
                     std::min(y + world->height, rect->bottom)};
        if (r.left < r.right && r.top < r.bottom) picture->Fill(colour_, &r);
    }

private:
    uint32_t colour_;
};

}  // namespace smoke
