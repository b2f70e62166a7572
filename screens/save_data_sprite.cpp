// The save slot view and the preview panel (see save_data_sprite.h).
#include "screens/save_data_sprite.h"

#include <cstdio>

#include "core/factory.h"
#include "core/guids.h"
#include "data/cdb.h"
#include "game/app_class.h"
#include "platform/files.h"
#include "platform/text.h"
#include "render/bg.h"
#include "render/bg_mng.h"
#include "scenario/sc_player.h"
#include "screens/digit_sprite.h"
#include "screens/save_data_list.h"
#include "sprite/bg_info.h"
#include "sprite/font_set_pair.h"
#include "sprite/sc_text_marks.h"
#include "sprite/sprite_bg.h"

namespace {

// Builds the sprites of one save slot and of the larger preview panel, placing parts by named
// layers of a picture. A slot sprite reads its entry once, in the constructor; its frame step then
// changes only states, visibility, box sizes and the picture's position, so new save data needs a
// new sprite. The preview keeps one set of parts, and SetData refills them for each save shown.
// Both use the same layer, number and text helpers, where a missing layer becomes an empty
// rectangle at the origin and building goes on.
constexpr const char* kEmptyFace = "pic/parts/save/data_non.pgx";
constexpr const char* kFramePicture = "pic/parts/save/info_frm.pgx";
constexpr const char* kSmallDigits = "pic/parts/save/dig_s.pgx";
constexpr const char* kLargeDigits = "pic/parts/save/dig_l.pgx";
constexpr int32_t kFaceCells[6] = {0, 1, 2, 3, -1, -1};

// A missing or bad layer reads {0, 0, 0, 0}.
RECT Layer(IKBg* picture, const char* name, int32_t n) {
    RECT r{0, 0, 0, 0};
    // The rectangle is cleared again on failure, so a lookup that wrote something before it failed
    // still yields zeros.
    if (picture == nullptr || FAILED(KestGetBgLayerRect(picture, name, n, &r))) r = RECT{0, 0, 0, 0};
    return r;
}

KestFontSetPair Pair(const GUID& text, const GUID& ruby, int32_t lineSpacing) {
    KestFontSetPair pair;
    pair.Set(text, ruby, 0, lineSpacing);
    return pair;
}

ref_ptr<NumberSprite> MakeNumber(const char* digits, int32_t pitch, const RECT& r) {
    ref_ptr<IKFactory> factory(new KestFactory2<DigitSprite, SimpleDigitSprite>());
    ref_ptr<NumberSprite> n(new NumberSprite(factory.get(), digits, 0, 0));
    n->SetAlignment(NumberSprite::kAlignRight);
    n->SetPitch(pitch, 0);
    n->SetDigitCount(2);
    n->SetSize(r.right - r.left, r.bottom - r.top);
    n->SetPosition(r.left, r.top, 0);
    return n;
}

ref_ptr<KestTextSprite> MakeText(const RECT& r, int32_t dy, const KestFontSetPair& font, int32_t margin) {
    ref_ptr<KestTextSprite> t(new KestTextSprite());
    t->SetPosition(r.left, r.top + dy, 0);
    t->SetSize(r.right - r.left, r.bottom - r.top);
    t->SetFont(font);
    t->SetMargins(margin, margin, margin, margin);
    t->StoreDefaultStyle();
    return t;
}

}  // namespace

// The month is padded on the right with a space, the other fields on the left with a zero, so each
// takes two characters: 5 March, 9:07 gives "3 月05日09時07分". The year is not shown.
std::string AvgSaveDateText(kp::FileTime time) {
    kp::LocalTime t;
    if (!kp::FileTimeToLocalTime(time, t)) return "";
    char month[16], rest[16], hour[16], minute[16];
    std::snprintf(month, sizeof month, "%-2d", static_cast<int>(t.month));
    std::snprintf(rest, sizeof rest, "%02d", static_cast<int>(t.day));
    std::snprintf(hour, sizeof hour, "%02d", static_cast<int>(t.hour));
    std::snprintf(minute, sizeof minute, "%02d", static_cast<int>(t.minute));
    return std::string(month) + kp::Lit("月") + rest + kp::Lit("日") + hour + kp::Lit("時") + minute + kp::Lit("分");
}

// The limits count bytes, not characters: eight two-byte characters make 16 bytes and still get
// the large font, nine make 18 and take the medium one.
AvgSaveTitleStyle AvgSaveTitleStyleFor(size_t bytes) {
    if (bytes <= 16) return {0, 0, "F16"};
    if (bytes <= 22) return {1, 2, "F12"};
    return {2, 6, "F10"};
}

std::string AvgSaveChapterTitle(IKCDBNode* info) {
    IKCDBDataString* s = info != nullptr ? info->FindString("/chaptor/title") : nullptr;
    const char* text = s != nullptr ? s->Get() : nullptr;
    return text != nullptr ? text : "";
}

// --- AVGSaveDataSprite ---

AVGSaveDataSprite::AVGSaveDataSprite(IKBg* itemPicture, AVGSaveDataInfo& entry, AvgSelectBox* itemBox,
                                     AvgSelectBox* focusedBox)
    : AvgListParts(itemBox, focusedBox), itemBox_(itemBox), focusedBox_(focusedBox) {
    // The entry is the caller's own object, so the change outlives this constructor. The flag is
    // only cleared here: an entry that comes in with false gets the empty face even if a file is
    // at its path.
    if (!kp::PathExists(entry.path)) entry.exists = false;
    if (entry.number != 0) {
        number_ = MakeNumber(kSmallDigits, 9, Layer(itemPicture, "%num", 0));
        number_->SetValue(entry.number, false);
        AddChild(number_.get(), 5);
    }
    // An empty slot ends here with its face and, for a slot file, its number; thumbnail_, date_
    // and title_ stay null, and their getters return null.
    if (!entry.exists) {
        ref_ptr<IKBg> empty = KestLoadBg(kEmptyFace, 5);
        face_ = ref_ptr<KestSpritePatternEx>(new KestSpritePatternEx(empty.get(), 0, kFaceCells, true));
        AddChild(face_.get(), 0);
        return;
    }
    face_ = ref_ptr<KestSpritePatternEx>(new KestSpritePatternEx(itemPicture, 0, kFaceCells, true));
    AddChild(face_.get(), 0);

    const RECT thumb = Layer(itemPicture, "%thumb", 0);
    const SIZE size{thumb.right - thumb.left, thumb.bottom - thumb.top};
    // A layer without area, such as a missing one read as zeros, gets no bitmap; the sprite below
    // is still made, with a null cell.
    ref_ptr<IKBg> scaled = size.cx > 0 && size.cy > 0 ? KestCreateBgSized(size.cx, size.cy, false, false) : ref_ptr<IKBg>();
    if (scaled.get() != nullptr && entry.thumbnail.get() != nullptr)
        scaled->Blt(entry.thumbnail.get(), 0, 0, 255, nullptr, &size, nullptr, 0);
    thumbnail_ = KestCreateSpriteBg();
    thumbnail_->SetBgCell(scaled.get());
    thumbnail_->SetPosition(thumb.left, thumb.top, 0);
    AddChild(thumbnail_.get(), 5);

    date_ = MakeText(Layer(itemPicture, "%info", 0), 0, Pair(FONTSET_SaveLarge, FONTSET_DefaultRuby, 10), 0);
    AddChild(date_.get(), 5);
    date_->AddTextF("%s", AvgSaveDateText(entry.writeTime).c_str());

    const std::string title = AvgSaveChapterTitle(entry.info.get());
    const AvgSaveTitleStyle style = AvgSaveTitleStyleFor(title.size());
    // The style's size is an index into this array, so the order must stay large, medium, small. A
    // 20-byte title takes entry 1 and sits 2 pixels below the layer's top.
    const GUID fonts[3] = {FONTSET_SaveLarge, FONTSET_SaveMedium, FONTSET_SaveSmall};
    title_ = MakeText(Layer(itemPicture, "%info", 1), style.offset, Pair(fonts[style.size], FONTSET_DefaultRuby, 10), 0);
    AddChild(title_.get(), 5);
    // The title comes from the save's tree, so it is passed as an argument; used as the format
    // itself, a percent sign in it would be interpreted.
    title_->AddTextF("%s", title.c_str());
}

AVGSaveDataSprite::~AVGSaveDataSprite() = default;

void AVGSaveDataSprite::OnFrame() {
    KestBasicListItem::OnFrame();  // the look below replaces the frame and shade of AvgListParts
    const int32_t* size = GetSize();
    const SIZE item{size[0], size[1]};
    GetFrameSprite()->SetVisible(false);
    // States are read anew each frame. Confirm and select count alike for the face, and focus is
    // added on top: selected with focus gives "on|focus", confirmed without it gives "on".
    const bool focus = HasState("focus");
    const bool confirm = HasState("confirm");
    const bool select = HasState("select");
    if (!HasState("disable")) {
        if (face_.get() != nullptr) {
            const bool on = confirm || select;
            face_->SetState(focus ? (on ? "on|focus" : "off|focus") : (on ? "on" : "off"));
        }
        if (confirm && focusedBox_.get() != nullptr) focusedBox_->SetSize(item);
        if (select && itemBox_.get() != nullptr) itemBox_->SetSize(item);
        if (GetDimBox() != nullptr) GetDimBox()->SetVisible(false);
    } else {
        if (confirm) {
            if (focusedBox_.get() != nullptr)
                focusedBox_->SetSize(item);
            else
                GetFrameSprite()->SetVisible(false);
        }
        if (select && itemBox_.get() != nullptr) itemBox_->SetSize(item);
    }
    if (KestSpriteBg* picture = GetPictureSprite()) {
        const int32_t* own = picture->GetSize();
        // Centres the picture: an item 100 wide and a picture 120 wide give -10, so an oversized
        // picture sticks out evenly on both sides.
        picture->SetPosition((size[0] - own[0]) / 2, (size[1] - own[1]) / 2, 0);
    }
}

// --- SaveDataPreview ---

SaveDataPreview::SaveDataPreview(IKBg* screenPicture) {
    const RECT info = Layer(screenPicture, "%info", 0);
    frame_ = KestCreateSpriteBg();
    ref_ptr<IKBg> frame = KestLoadBg(kFramePicture, 5);
    frame_->SetBgCell(frame.get());
    frame_->SetPosition(info.left, info.top, 0);

    number_ = MakeNumber(kLargeDigits, 11, Layer(screenPicture, "%info_num", 0));

    const RECT thumb = Layer(screenPicture, "%info_thumb", 0);
    thumbnail_ = KestCreateSpriteBg();
    thumbnail_->SetPosition(thumb.left, thumb.top, 0);

    title_ = MakeText(Layer(screenPicture, "%info_title", 0), 0, Pair(FONTSET_SaveInfo, FONTSET_SaveSmall, 8), 4);

    const RECT text = Layer(screenPicture, "%info_text", 0);
    text_ = MakeText(text, 0, Pair(FONTSET_SaveSmall, FONTSET_SaveSmall, 8), 4);
    text_->SetClipRect(&text);
}

SaveDataPreview::~SaveDataPreview() = default;

void SaveDataPreview::SetData(IKCDBNode* info, int32_t number, IKBg* thumbnail) {
    KestSprite* parts[5] = {frame_.get(), number_.get(), thumbnail_.get(), title_.get(), text_.get()};
    if (info == nullptr) {
        for (KestSprite* p : parts) {
            p->SetVisible(false);
            if (p->GetParent() != nullptr) p->RemoveFromParent();
        }
        return;
    }
    info_ = ref_ptr<IKCDBNode>(info);
    frame_->SetVisible(true);
    number_->SetVisible(number != 0);
    if (number != 0) number_->SetValue(number, false);
    thumbnail_->SetBgCell(thumbnail);
    thumbnail_->SetVisible(true);
    title_->SetVisible(true);
    // The text sprites are reused, so the previous save's text has to go before new text is added.
    title_->Clear();
    title_->AddTextF("%s", AvgSaveChapterTitle(info).c_str());
    text_->SetVisible(true);
    text_->Clear();
    IKCDBDataString* page = info->FindString("page/text/text");
    const char* pageText = page != nullptr && page->Get() != nullptr ? page->Get() : "";
    KestScExpandNameMarks(text_.get(), pageText, AvgGetScPlayer());
    // After the first save the parts already have a parent; the test keeps later calls from
    // attaching them twice.
    for (KestSprite* p : parts) {
        if (p->GetParent() == nullptr) AddChild(p, 0);
    }
}
