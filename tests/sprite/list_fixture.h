// Fixtures of the list tests: a list whose item views record their state text and whose
// hooks go to the log, plain pictures, and a list placed at (100, 100) in the root.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "render/bg.h"
#include "sprite/basic_list.h"
#include "widget_fixture.h"

namespace sprite_test {

class RecItem : public KestBasicListItem {
public:
    explicit RecItem(const int32_t* cell) { SetSize(cell[0], cell[1]); }
    HRESULT SetState(const char* states) override {
        last = states ? states : "";
        return KestSpriteParts::SetState(states);
    }
    HRESULT SetImage(IKBg* picture) override {
        picture_ = ref_ptr<IKBg>(picture);
        return S_OK;
    }
    IKBg* GetImage() override { return picture_.get(); }
    std::string last;

private:
    ref_ptr<IKBg> picture_;
};

class RecList : public KestBasicList {
public:
    RecList(const int32_t* cell, int32_t columns) : KestBasicList(cell, columns) {}
    HRESULT CreateItemView(ref_ptr<KestSpriteParts>* out, int32_t, IKBg* picture, const int32_t* cell) override {
        auto* item = new RecItem(cell);
        *out = ref_ptr<KestSpriteParts>(item);
        item->SetImage(picture);
        return S_OK;
    }
    void OnItemConfirmed(int32_t id) override { log.push_back("confirmed:" + std::to_string(id)); }
    void OnItemSelected(int32_t id) override { log.push_back("selected:" + std::to_string(id)); }
    void OnItemMoved(int32_t id) override { log.push_back("moved:" + std::to_string(id)); }
    void OnItemRefused(int32_t id) override { log.push_back("refused:" + std::to_string(id)); }
    RecItem* View(int32_t id) { return static_cast<RecItem*>(GetItemView(id)); }
    int32_t InputState() const { return inputState_; }
    // The press point in screen coordinates (the list sits at (100, 100)).
    std::string PressedAt(int32_t dx, int32_t dy) const {
        return std::to_string(100 + pressPoint_.x + dx) + " " + std::to_string(100 + pressPoint_.y + dy);
    }
    // The display order as ids.
    std::string Order() const {
        std::string out;
        for (int32_t i = 0; i < GetItemCount(); ++i) out += (i ? " " : "") + std::to_string(GetItemId(i));
        return out;
    }
};

inline ref_ptr<IKBg> Picture(int32_t w, int32_t h) {
    ref_ptr<IKBg> bg = KestCreateBg();
    bg->Create(w, h, false, false);
    return bg;
}

class ListTest : public WidgetTest {
public:
    void SetUp() override {
        WidgetTest::SetUp();
        picture = Picture(20, 10);  // needs the interface manager
    }
    void TearDown() override {
        picture.release();
        WidgetTest::TearDown();
    }

    // count items (ids 10, 11, ...) in cells of 40 x 40; the list at (100, 100).
    ref_ptr<RecList> MakeList(int32_t count, int32_t columns, int32_t w, int32_t h, bool attach = true) {
        const int32_t cell[2] = {40, 40};
        ref_ptr<RecList> list(new RecList(cell, columns));
        list->SetPosition(100, 100, 0);
        list->SetSize(w, h);
        for (int32_t i = 0; i < count; ++i) list->AddItem(10 + i, picture.get());
        if (attach) {
            root->AddChild(list.get(), 1);
            Frame();
        }
        return list;
    }
    // The screen point inside the cell at display index i (3 columns).
    static std::string At(int32_t i, int32_t dx = 0, int32_t dy = 0) {
        return std::to_string(105 + i % 3 * 40 + dx) + " " + std::to_string(105 + i / 3 * 40 + dy);
    }
    ref_ptr<IKBg> picture;
};

}  // namespace sprite_test
