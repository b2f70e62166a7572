// The name entry's query window (see name_query.h) and its run function.
#include "screens/name_query.h"

#include <algorithm>

#include "core/ease_value.h"
#include "core/frame_wait.h"
#include "core/guids.h"
#include "core/report.h"
#include "core/root_job.h"
#include "core/singleton.h"
#include "game/layer_needs.h"
#include "game/ui_events.h"
#include "game/pattern_button.h"
#include "render/bg.h"
#include "render/bg_mng.h"
#include "screens/name_dialog.h"
#include "sprite/bg_builders.h"
#include "sprite/bg_info.h"
#include "sprite/font_set_pair.h"
#include "sprite/text_sprite.h"

namespace {

// Asks the player to keep, change or reset the name and returns the choice as a button index.
// AvgRunNameQueryWindow creates the window, attaches it to the root job and steps frames through
// opening, waiting and closing. Attaching builds the picture around the prompt, so the text must
// be set beforehand. UpdateState drives the fades and turns a fired button into the answer the run
// function waits for.
constexpr const char* kWindowPicture = "pic/parts/common/cmn_window_yesno.pgx";
constexpr const char* kButtonsPicture = "pic/parts/common/cmn_buttons.pgx";
// The parts rectangles of the three buttons: keep, enter a new name, default.
constexpr int32_t kButtonParts[3] = {2, 8, 6};

// A missing picture is logged and comes back null. The window is still built then, because the
// rectangle helpers below turn null into zeros.
ref_ptr<IKBg> LoadPicture(const char* name) {
    ref_ptr<IKBg> picture = KestLoadBg(name, 5);
    if (picture.get() == nullptr) KestSystemLog().Print(std::string("name entry picture missing: ") + name);
    AvgLogPictureGaps(name, picture.get());
    return picture;
}

RECT WholeRect(IKBg* picture) {
    if (picture == nullptr || picture->GetRect() == nullptr) return RECT{0, 0, 0, 0};
    return *picture->GetRect();
}

RECT LayerRect(IKBg* picture, const char* name) {
    RECT r{0, 0, 0, 0};
    // The rectangle is set to zero again on failure, so nothing a failed lookup may have written
    // reaches the layout.
    if (picture == nullptr || FAILED(KestGetBgLayerRect(picture, name, 0, &r))) r = RECT{0, 0, 0, 0};
    return r;
}

}  // namespace

NameEnteryQueryWindow::NameEnteryQueryWindow() : textFontSet_(FONTSET_MenuLabel), rubyFontSet_(FONTSET_DefaultRuby) {
    // Nothing beneath the query takes input.
    SetFlags(GetFlags() | kFlagBarrier);
}

NameEnteryQueryWindow::~NameEnteryQueryWindow() = default;

// Measures the prompt, sizes the frame to it, then moves the buttons by the amount the frame grew.
void NameEnteryQueryWindow::OnAttachedToRoot() {
    KestScWindow::OnAttachedToRoot();
    ref_ptr<IKBg> base = LoadPicture(kWindowPicture);
    const RECT p = WholeRect(base.get());
    const RECT x = LayerRect(base.get(), "%text");
    const int32_t w = p.right - p.left, h = p.bottom - p.top;
    const int32_t xw = x.right - x.left, xh = x.bottom - x.top;

    ref_ptr<KestTextSprite> text(new KestTextSprite());
    KestFontSetPair pair;
    pair.Set(textFontSet_.guid, rubyFontSet_.guid, 0, 10);
    text->SetFont(pair);
    text->SetMargins(5, 5, 5, 5);
    text->SetAutoSize(true, true);
    // The text is rendered once, here; a later SetText does not alter the picture.
    text->AddText(text_.c_str());
    IKBg* rendered = nullptr;
    ref_ptr<IKBg> prompt;
    // The smart pointer takes over the reference that RenderToBg hands out. If rendering fails the
    // prompt stays null and its size counts as zero.
    if (SUCCEEDED(text->RenderToBg(&rendered)) && rendered != nullptr) prompt.attach(rendered);
    const RECT t = WholeRect(prompt.get());
    const int32_t tw = t.right - t.left, th = t.bottom - t.top;

    // The width only grows: with a 400 wide picture and a 300 wide text area, a 350 wide prompt
    // gives 450, while a 200 wide one leaves 400.
    const int32_t w2 = tw <= xw ? w : w - xw + tw;
    // The height follows the prompt both ways, plus 40 for a second row of buttons. A 200 high
    // picture with a 60 high text area and a 90 high prompt gives 270.
    const int32_t h2 = h - xh + th + 40;
    window_ = KestCreateSpriteBg();
    ref_ptr<IKBg> frame;
    if (base.get() != nullptr) frame = KestCreateBgFromParts(base.get(), nullptr, w2, h2);
    if (frame.get() != nullptr && prompt.get() != nullptr)
        frame->Blt(prompt.get(), x.left, x.top, 255, nullptr, nullptr, nullptr, 0);
    window_->SetBgCell(frame.get());
    // Without a frame the sprite gets its size explicitly, so the centring in
    // AvgRunNameQueryWindow still has something to work with.
    if (frame.get() == nullptr) window_->SetSize(w2, h2);
    // The picture is added at 0 and the buttons at 1, which keeps the two in separate layers of
    // the child order.
    AddChild(window_.get(), 0);
    SetSizeFrom(window_->GetSize());

    ref_ptr<IKBg> buttons = LoadPicture(kButtonsPicture);
    const KeyNavigation nav{-1, -1, -1, -1, 0};
    for (int32_t i = 0; i < 3; ++i) {
        buttons_[i] = ref_ptr<KestBasicButton>(new KestBasicButton(
            ref_ptr<KestSpriteParts>(new AvgPatternSprite(buttons.get(), kButtonParts[i], true)).get(),
            KestUIButton::kPush, false));
        buttons_[i]->SetKeyNavigation(&nav);
        AddChild(buttons_[i].get(), 1);
    }
    // The buttons keep their places relative to the right and bottom edges.
    const int32_t dx = w2 - w, dy = h2 - h;
    const RECT yes = LayerRect(base.get(), "%yes");
    const RECT no = LayerRect(base.get(), "%no");
    // The picture has places for two buttons, and three are needed. Keep takes the "%no" place;
    // the other two stand 40 higher, in the "%yes" and "%no" columns. With the "%no" top at 150
    // and dy at 70, the rows lie at 220 and 180.
    buttons_[0]->SetPosition(no.left + dx, no.top + dy, 0);
    buttons_[1]->SetPosition(yes.left + dx, yes.top + dy - 40, 0);
    buttons_[2]->SetPosition(no.left + dx, no.top + dy - 40, 0);
}

// Handles the fade of the current state first, then looks at the buttons, whatever the state is.
void NameEnteryQueryWindow::UpdateState(int32_t elapsedMs) {
    const int32_t t = elapsedMs;
    if (state_.empty()) {
        SetInputLock(false);
    } else if (state_ == "open") {
        // Input is taken while the window opens.
        if (t > 299) {
            SetAlpha(255);
            EndState();
        } else {
            // Alpha rises from 0 to 255 over the first 300 ms; from 300 on it is set to the exact
            // end value and the state ends.
            SetAlpha(KestEaseValue<unsigned char>(1, 300, t, 0, 255));
        }
    } else if (state_ == "close") {
        SetInputLock(true);
        if (t > 599) {
            SetAlpha(0);
            EndState();
        } else if (t >= 200) {
            // Closing holds full alpha for 200 ms and then fades for 400, so the ease gets the
            // time less 200: at 400 ms it is halfway through its span.
            SetAlpha(KestEaseValue<unsigned char>(1, 400, t - 200, 255, 0));
        } else {
            SetAlpha(255);
        }
    } else {
        // A state with any other name is ended at its first step, with input locked for that step.
        SetInputLock(true);
        EndState();
    }
    for (int32_t i = 0; i < 3; ++i) {
        KestBasicButton* b = buttons_[i].get();
        // The buttons are null until the window has been attached and built.
        if (b == nullptr) continue;
        if (b->HasFocus()) focused_ = i;
        // Should two buttons be on in the same step, the higher index becomes the answer.
        if (b->IsOn()) {
            focused_ = i;
            answer_ = i;
        }
    }
    // This must follow the state branches: the idle branch unlocks input on every step, and
    // without the lock here another button could replace the answer before closing begins.
    if (answer_ != 3) SetInputLock(true);
}

int32_t AvgRunNameQueryWindow(const char* text, int32_t order, const POINT* position) {
    // Without a root job nothing can be shown or answered: keep the current name.
    KestRootJob* root = KestIfSingleton<KestRootJob>::Get(IID_KestRootJobInstance);
    if (root == nullptr) return AVG_NAME_QUERY_DECIDE;
    ref_ptr<NameEnteryQueryWindow> query(new NameEnteryQueryWindow());
    query->SetText(text);
    root->AddChild(query.get(), order);
    // Kept hidden for one frame, so the window does not appear before it has been given its place.
    query->SetVisible(false);
    KestRunFrame();
    if (position != nullptr)
        query->SetPosition(position->x, position->y, 0);
    else
        query->SetPosition((800 - query->GetSize()[0]) / 2, (600 - query->GetSize()[1]) / 2, 0);
    query->SetVisible(true);
    // Since input is already taken during the fade, an answer may exist when opening ends; the
    // second wait then finishes at once.
    query->SetState("open");
    while (query->IsBusy()) KestRunFrame();
    while (query->GetAnswer() == 3) KestRunFrame();
    query->SetState("close");
    while (query->IsBusy()) KestRunFrame();
    static const char* const kAnswerNames[] = {"keep", "enter", "default"};
    // The local reference keeps the window alive through closing, so the answer can still be read.
    const int32_t answer = query->GetAnswer();
    // The range test guards the index into the table of names.
    if (answer >= 0 && answer < 3) AvgReportUiEvent(std::string("name ") + kAnswerNames[answer]);
    // The root job lets the window go at its next step.
    return answer;
}
