// KestSpriteBg: the sprite that shows a picture: the whole picture, one cell of a strip, a
// named layer rectangle of its description (sprite/bg_info.h) or any source rectangle, scaled
// to the sprite's size and following its transform (job flags 3). The most common drawable of
// the program: backgrounds, standing pictures, button looks and every glyph of a text.
//
//   ref_ptr<KestSpriteBg> s = KestCreateSpriteBg();
//   s->SetBgCell(picture);      // cell 0, or the whole picture; the sprite takes its size
//   s->SelectCell(2);
//   parent->AddChild(s.get(), 10);
//
// A picture's description comes from its file: a cell index out of range draws the nearest
// cell, and a description that does not fit the picture draws nothing; either is logged to
// "log_system.txt" once per picture.
#pragma once
#include <cstdint>

#include "core/object.h"
#include "sprite/sprite_base.h"

class IKCDBNode;
class KestSpriteBg;

// An object that may change a picture sprite before each of its world-state updates (an
// animation, say). The engine has no implementation of its own.
class IKImage : public IUnknown {
public:
    virtual HRESULT Update(KestSpriteBg* sprite) = 0;
    virtual ~IKImage() {}
};

// The blit a picture sprite draws a world state with.
enum class KestBgDrawPath {
    kNone,    // nothing: an empty source rectangle, or corners that are not all finite
    kBlt,     // no matrix, or an upright, unmirrored rectangle: Blt scaled to the size
    kAffine,  // opposite edges of equal length in x and in y: BltAffine onto c0, c1, c2
    kQuad,    // anything else (perspective): BltQuad
};
// The path for a world state and a source rectangle; points receives the corners truncated
// toward zero (for kBlt without a matrix: the top-left corner and the bottom-right one).
KestBgDrawPath KestChooseBgDrawPath(const KestSprite::DrawState& world, const RECT& source, POINT points[4]);
const char* KestBgDrawPathName(KestBgDrawPath path);  // "none", "blt", "affine", "quad"

class KestSpriteBg : public KestSprite {
public:
    KestSpriteBg();
    ~KestSpriteBg() override;

    bool HitTest(const POINT* point) override;
    void Draw(IKBg* picture, DrawState* world, const RECT* rect) override;
    bool UpdateWorldState(DrawState* parent, IKDrawTarget* target) override;

    // The three setters: a null picture releases the picture and the image object and returns
    // 0 (rectangle and size stay); another picture is held and its description fetched anew;
    // the same picture again keeps everything. Then the selection is made.
    virtual HRESULT SetBgLayer(IKBg* picture, const char* layer, int32_t index);
    virtual HRESULT SetBgRect(IKBg* picture, const RECT* rect);
    virtual HRESULT SetBgCell(IKBg* picture);
    // The picture (one reference more) and the source rectangle; E_FAIL without a picture.
    virtual HRESULT GetBg(IKBg** picture, RECT* rect);
    // Rectangle index of the layer; {0, 0, 0, 0} (size 0 x 0) without a description or such
    // a layer. E_FAIL without a picture.
    virtual HRESULT SelectLayer(const char* layer, int32_t index);
    // Stores the rectangle (null: the whole picture) and takes its size. E_FAIL without a
    // picture.
    virtual HRESULT SetSourceRect(const RECT* rect);
    // Cell n of the picture's strip (limited to the cells there are); the whole picture
    // without a description or with fewer than two cells. E_FAIL without a picture.
    virtual HRESULT SelectCell(int32_t n);
    virtual HRESULT GetSourceRect(RECT* out);
    virtual HRESULT SetImage(IKImage* image);
    virtual IKImage* GetImage();
    // Handed to every blit as its type (0 normal, 1 additive).
    virtual HRESULT SetBlendType(int32_t type);
    virtual int32_t GetBlendType();
    // Stored and returned only: hit tests answer as the sprite base does.
    virtual HRESULT SetHitFlag(bool hit);
    virtual bool GetHitFlag();

    // A value kept with the source rectangle: a change from the value last drawn makes the
    // sprite count as changed, so that it is drawn again (a picture that is redrawn by hand).
    void SetRedrawKey(int32_t key) { redrawKey_ = key; }
    int32_t GetRedrawKey() const { return redrawKey_; }

private:
    // Takes the picture; false when it was null (the picture and the image were released).
    bool TakePicture(IKBg* picture);
    IKCDBNode* Description();
    void LogOnce(const std::string& fault);

    ref_ptr<IKImage> image_;
    ref_ptr<IKBg> drawnPicture_;
    RECT drawnRect_{0, 0, 0, 0};
    int32_t drawnBlendType_ = 0;
    int32_t drawnRedrawKey_ = 0;
    int32_t redrawKey_ = 0;
    ref_ptr<IKBg> picture_;
    RECT sourceRect_{0, 0, 0, 0};
    int32_t blendType_ = 0;
    bool hitFlag_ = false;
    ref_ptr<IKCDBNode> description_;
    bool logged_ = false;  // a fault of this picture's description was logged
};

// A new picture sprite without a picture.
ref_ptr<KestSpriteBg> KestCreateSpriteBg();
