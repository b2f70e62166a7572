// The game's message box and yes/no dialog (see common_dialog.h).
#include "game/common_dialog.h"

#include "platform/dialog.h"

#include <algorithm>

#include "core/ease_value.h"
#include "core/frame_wait.h"
#include "core/guids.h"
#include "core/input.h"
#include "core/report.h"
#include "core/root_job.h"
#include "core/singleton.h"
#include "game/app_class.h"
#include "game/common_parts.h"
#include "game/ui_events.h"
#include "platform/dialog.h"
#include "render/bg.h"
#include "render/bg_mng.h"
#include "scenario/sc_actions.h"
#include "scenario/sc_player.h"
#include "sprite/bg_builders.h"
#include "sprite/bg_info.h"
#include "sprite/font_set_pair.h"

namespace {

constexpr const char* kWindowPicture = "pic/parts/common/cmn_window.pgx";
constexpr const char* kSmallWindowPicture = "pic/parts/common/cmn_window2.pgx";
constexpr const char* kYesNoPicture = "pic/parts/common/cmn_window_yesno.pgx";
constexpr const char* kButtonsPicture = "pic/parts/common/cmn_buttons.pgx";
constexpr int32_t kWrapWidth = 700;
constexpr int32_t kOkParts = 5;

IKInput* Input() { return KestIfSingleton<IKInput>::Get(IID_KestInputInstance); }

KestRootJob* Root() { return KestIfSingleton<KestRootJob>::Get(IID_KestRootJobInstance); }

// Blocks the caller by running frames. The wait relies on the window's UpdateState reaching
// EndState, which is why both windows end a state they do not know at once.
void RunWhileBusy(KestScWindow* w) {
    while (w->IsBusy()) KestRunFrame();
}

}  // namespace

// ---- message box ----

AvgCommonMsgBox::AvgCommonMsgBox() : textFontSet_(FONTSET_MenuLabel), rubyFontSet_(FONTSET_DefaultRuby) {
    SetFlags(GetFlags() | 0x6000);  // 0x7001: a modal barrier in the input pass
}

AvgCommonMsgBox::~AvgCommonMsgBox() = default;

// Call this before SetButtonMode, whose Layout sizes the window from the text, and before the box
// is attached, since OnAttachedToRoot is where the text becomes a child.
HRESULT AvgCommonMsgBox::SetText(const char* text) {
    text_ = ref_ptr<KestTextSprite>(new KestTextSprite());
    text_->SetFont(AvgLabelPair(textFontSet_, rubyFontSet_));
    text_->SetAutoSize(true, true);
    text_->SetMargins(5, 5, 5, 5);
    // The text is markup ("\n" breaks the line), never a format.
    text_->AddText(text != nullptr ? text : "");
    text_->Layout();
    // The first layout runs at free width to measure the text. A width of 300 is kept; one of 900
    // is fixed at 700 and laid out again, with the height growing to fit the wrapped lines.
    if (text_->GetSize()[0] > kWrapWidth) {
        text_->SetSize(kWrapWidth, 0);
        text_->SetAutoSize(false, true);
        text_->Layout();
    }
    return 0;
}

HRESULT AvgCommonMsgBox::SetButtonMode(int32_t mode) {
    // The parent is checked so that a button that is not this box's child is left where it is.
    if (button_.get() != nullptr && button_->GetParent() == this) button_->RemoveFromParent();
    button_ = nullptr;
    buttonMode_ = mode;
    if (mode == 1) {
        ref_ptr<IKBg> buttons = AvgLoadPartsPicture(kButtonsPicture);
        button_ = ref_ptr<KestBasicButton>(new PatternButton(buttons.get(), kOkParts, KestUIButton::kMomentary, true));
        AddChild(button_.get(), 1);
    }
    // Runs for modes without a button too: the window picture depends on the mode, and
    // AvgShowMessage relies on this call for the size it centres by.
    Layout();
    return 0;
}

HRESULT AvgCommonMsgBox::SetFontSets(const KestGUID& text, const KestGUID& ruby) {
    textFontSet_ = text;
    rubyFontSet_ = ruby;
    // Layout is not called here, so the window keeps its size until the next SetButtonMode.
    if (text_.get() != nullptr) text_->SetFont(AvgLabelPair(textFontSet_, rubyFontSet_));
    return 0;
}

// Sizes the window as the text plus the space the picture leaves around its "%text" layer, then
// places text and button in it. Repeated calls reuse the same window sprite.
void AvgCommonMsgBox::Layout() {
    const int32_t tw = text_.get() != nullptr ? text_->GetSize()[0] : 0;
    const int32_t th = text_.get() != nullptr ? text_->GetSize()[1] : 0;
    if (window_.get() == nullptr) window_ = KestCreateSpriteBg();

    const char* name = buttonMode_ == 1 ? kYesNoPicture : kWindowPicture;
    ref_ptr<IKBg> picture = AvgLoadPartsPicture(name);
    RECT p = AvgWholeRect(picture.get());
    RECT t = AvgLayerRect(picture.get(), "%text");
    const RECT z = AvgLayerRect(picture.get(), "%zoom");
    const RECT base = p;
    ref_ptr<IKBg> basePicture = picture;
    // The space on both sides of the text layer: a picture 400 wide with text from 30 to 370 gives
    // 30 + 30 = 60.
    int32_t mx = t.left - p.left + p.right - t.right;
    int32_t my = t.top - p.top + p.bottom - t.bottom;
    // The frame must not be smaller than the parts outside "%zoom". If those take 100 across and
    // mx is 60, a text 20 wide needs 80 and switches to the small picture. That picture is not
    // tested in turn.
    if (picture.get() != nullptr &&
        (mx + tw < z.left - p.left + p.right - z.right || my + th < z.top - p.top + p.bottom - z.bottom)) {
        name = kSmallWindowPicture;
        picture = AvgLoadPartsPicture(name);
        p = AvgWholeRect(picture.get());
        t = AvgLayerRect(picture.get(), "%text");
        mx = t.left - p.left + p.right - t.right;
        my = t.top - p.top + p.bottom - t.bottom;
    }
    framePicture_ = picture.get() != nullptr ? name : "";

    ref_ptr<IKBg> frame;
    if (picture.get() != nullptr) frame = KestCreateBgFromParts(picture.get(), nullptr, mx + tw, my + th);
    window_->SetBgCell(frame.get());
    // Without a frame picture the window still takes the computed size, so the reads of width and
    // height below have a value to work from.
    if (frame.get() == nullptr) window_->SetSize(mx + tw, my + th);
    width_ = window_->GetSize()[0];
    height_ = window_->GetSize()[1];
    SetSize(width_, height_);
    if (text_.get() != nullptr) text_->SetPosition(t.left, t.top, 0);

    if (buttonMode_ == 1 && button_.get() != nullptr) {
        // The small-cornered picture may lack "%no": then the base picture's layer places it.
        IKBg* source = picture.get();
        RECT sourceRect = p;
        RECT n{0, 0, 0, 0};
        if (source == nullptr || FAILED(KestGetBgLayerRect(source, "%no", 0, &n))) {
            source = basePicture.get();
            sourceRect = base;
            n = AvgLayerRect(source, "%no");
        }
        // Keeps the button's distance from the right and bottom edges: with "%no" at 300 in a
        // picture 400 wide, a window of 500 puts it at 400. The rectangle has to come from the
        // same picture as the layer.
        button_->SetPosition(n.left + width_ - (sourceRect.right - sourceRect.left),
                             n.top + height_ - (sourceRect.bottom - sourceRect.top), 0);
    }
}

bool AvgCommonMsgBox::IsDone() {
    // The user value becomes 1 when the opening fade finishes, so the display time counts from the
    // fully shown box. A time of 0 sets no limit.
    if (display_.GetUserValue() == 1 && displayMs_ != 0 && display_.GetTime() > displayMs_) return true;
    // In button mode a press elsewhere does not close the box. In the other modes any press does,
    // and without an input instance just the display time can.
    if (buttonMode_ == 1 && button_.get() != nullptr) return button_->IsOn();
    IKInput* input = Input();
    return input != nullptr && input->AnyPressed();
}

void AvgCommonMsgBox::OnAttachedToRoot() {
    KestScWindow::OnAttachedToRoot();
    if (text_.get() != nullptr) AddChild(text_.get(), 1);
    if (window_.get() != nullptr) AddChild(window_.get(), 0);
}

void AvgCommonMsgBox::UpdateState(int32_t elapsedMs) {
    // As an unsigned value a negative elapsed time becomes very large, so it finishes the fade.
    const uint32_t t = static_cast<uint32_t>(elapsedMs);
    if (state_.empty()) return;
    if (state_ == "open") {
        if (t < 300) {
            SetInputLock(true);
            SetAlpha(static_cast<uint8_t>(KestEaseValue<int>(0, 300, elapsedMs, 0, 255)));
        } else {
            // Starts the display time and sets the mark IsDone looks for.
            display_.Reset(0, 1);
            SetInputLock(false);
            SetAlpha(255);
            EndState();
        }
    } else if (state_ == "close") {
        if (t < 200) {
            SetInputLock(true);
            SetAlpha(static_cast<uint8_t>(KestEaseValue<int>(0, 200, elapsedMs, 255, 0)));
        } else {
            SetAlpha(0);
            EndState();
        }
    } else {
        // An unknown state has no transition to play; ending it keeps RunWhileBusy from waiting on
        // it.
        EndState();
    }
}

// Shows a box and returns once it has closed, running frames itself in the meantime. Text comes
// first, then the button mode, then the position, as each step uses the size left by the one
// before.
void AvgShowMessage(const char* text, int32_t buttonMode, int32_t ms, int32_t order) {
    ref_ptr<AvgCommonMsgBox> box(new AvgCommonMsgBox());
    box->SetText(text);
    box->SetButtonMode(buttonMode);
    box->SetDisplayTime(ms);
    // Centres the box on 400, 260: one of 300 by 100 goes to 250, 210.
    box->SetPosition(400 - box->GetSize()[0] / 2, 260 - box->GetSize()[1] / 2, 0);
    if (KestRootJob* root = Root()) root->AddChild(box.get(), order);
    AvgReportUiEvent("message " + AvgUiEventText(text));
    box->SetState("open");
    RunWhileBusy(box.get());
    while (!box->IsDone()) {
        // The caller is held here, so the player's requests are served from this loop while the
        // box waits. The player is fetched anew on each pass.
        if (IKScPlayer* player = AvgGetScPlayer()) player->ProcessRequest();
        KestRunFrame();
    }
    box->SetState("close");
    RunWhileBusy(box.get());
    box->RemoveFromParent();
}

// ---- yes/no dialog ----

AvgCommonYesNo::AvgCommonYesNo() : textFontSet_(FONTSET_MenuLabel), rubyFontSet_(FONTSET_DefaultRuby) {
    SetFlags(GetFlags() | 0x6000);  // 0x7001: a modal barrier in the input pass
}

AvgCommonYesNo::~AvgCommonYesNo() = default;

// Just stores the sets. The question is rendered in OnAttachedToRoot, so a call after that does
// not change the text shown.
HRESULT AvgCommonYesNo::SetFontSets(const KestGUID& text, const KestGUID& ruby) {
    textFontSet_ = text;
    rubyFontSet_ = ruby;
    return 0;
}

// Builds the whole dialog on attachment, so question and fonts must be set before then and the
// size is known only afterwards. The question is drawn into the frame picture and has no sprite of
// its own.
void AvgCommonYesNo::OnAttachedToRoot() {
    KestScWindow::OnAttachedToRoot();
    ref_ptr<IKBg> base = AvgLoadPartsPicture(kYesNoPicture);
    const RECT p = AvgWholeRect(base.get());
    const RECT t = AvgLayerRect(base.get(), "%text");

    ref_ptr<KestTextSprite> text(new KestTextSprite());
    text->SetFont(AvgLabelPair(textFontSet_, rubyFontSet_));
    text->SetMargins(5, 5, 5, 5);
    text->SetAutoSize(true, true);
    text->AddText(question_.c_str());
    IKBg* rendered = nullptr;
    ref_ptr<IKBg> question;
    // The rendered picture arrives through a raw pointer, and question takes it over here.
    if (SUCCEEDED(text->RenderToBg(&rendered)) && rendered != nullptr) question.attach(rendered);
    const RECT q = AvgWholeRect(question.get());
    const int32_t qw = q.right - q.left;
    const int32_t qh = q.bottom - q.top;

    const int32_t pw = p.right - p.left;
    // The picture's own width is the minimum. With a picture 400 wide and text from 30 to 370, a
    // question of 500 gives 560, while one of 100 gives 160 and is raised to 400. The height has
    // no such minimum.
    const int32_t w = std::max(pw, qw + t.left - t.right + pw);
    const int32_t h = qh + t.top - p.top + p.bottom - t.bottom;

    window_ = KestCreateSpriteBg();
    ref_ptr<IKBg> frame;
    if (base.get() != nullptr) frame = KestCreateBgFromParts(base.get(), nullptr, w, h);
    if (frame.get() != nullptr && question.get() != nullptr)
        frame->Blt(question.get(), t.left, t.top, 255, nullptr, nullptr, nullptr, 0);
    window_->SetBgCell(frame.get());
    if (frame.get() == nullptr) window_->SetSize(w, h);
    AddChild(window_.get(), 0);
    SetSizeFrom(window_->GetSize());

    ref_ptr<IKBg> buttons = AvgLoadPartsPicture(kButtonsPicture);
    yes_ = ref_ptr<KestBasicButton>(new KestBasicButton(
        ref_ptr<KestSpriteParts>(new AvgPatternSprite(buttons.get(), yesParts_, true)).get(), KestUIButton::kPush, false));
    no_ = ref_ptr<KestBasicButton>(new KestBasicButton(
        ref_ptr<KestSpriteParts>(new AvgPatternSprite(buttons.get(), noParts_, true)).get(), KestUIButton::kPush, false));
    AddChild(yes_.get(), 1);
    AddChild(no_.get(), 1);
    const RECT y = AvgLayerRect(base.get(), "%yes");
    const RECT n = AvgLayerRect(base.get(), "%no");
    // Both buttons keep their distance from the right and bottom edges: a layer at 220 in a
    // picture 400 wide moves to 380 in a dialog of 560.
    yes_->SetPosition(y.left + w - p.right, y.top + h - p.bottom, 0);
    no_->SetPosition(n.left + w - p.right, n.top + h - p.bottom, 0);
    const KeyNavigation nav{-1, -1, -1, -1, 0};
    yes_->SetKeyNavigation(&nav);
    no_->SetKeyNavigation(&nav);
}

// Runs the fades, then turns a pressed button into the answer. The answer check comes last so that
// its input lock overrides the unlock made in the idle state.
void AvgCommonYesNo::UpdateState(int32_t elapsedMs) {
    const uint32_t t = static_cast<uint32_t>(elapsedMs);
    if (state_.empty()) {
        SetInputLock(false);
    } else if (state_ == "open") {
        if (t < 300) {
            SetAlpha(KestEaseValue<unsigned char>(1, 300, elapsedMs, 0, 255));
            // 0 focuses no and 1 focuses yes, repeated on each pass of the opening. The value is
            // then reset to -1, so the focus is free to move once the dialog is open.
            if (defaultButton_ == 0 && no_.get() != nullptr) no_->SetFocus();
            if (defaultButton_ == 1 && yes_.get() != nullptr) yes_->SetFocus();
        } else {
            defaultButton_ = -1;
            SetAlpha(255);
            EndState();
        }
    } else if (state_ == "close") {
        SetInputLock(true);
        // The first 200 ms change no alpha, which leaves the chosen button in view; the fade takes
        // the next 400 ms.
        if (t >= 600) {
            SetAlpha(0);
            EndState();
        } else if (t >= 200) {
            SetAlpha(KestEaseValue<unsigned char>(1, 400, elapsedMs - 200, 255, 0));
        }
    } else {
        SetInputLock(true);
        EndState();
    }

    if (yes_.get() != nullptr && yes_->IsOn()) answer_ = 1;
    // Read after yes, so no wins if both are on.
    if (no_.get() != nullptr && no_->IsOn()) answer_ = 0;
    if (answer_ != -1) SetInputLock(true);
}

// Asks the question and returns once the dialog has closed: true for yes, false for no. Without a
// root job it returns false at once and nothing is shown. A null position centres the dialog on an
// 800 by 600 screen.
bool AvgAskYesNo(const char* question, int32_t defaultButton, int32_t order, const POINT* position) {
    ref_ptr<AvgCommonYesNo> dialog(new AvgCommonYesNo());
    dialog->SetQuestion(question);
    dialog->SetDefaultButton(defaultButton);
    KestRootJob* root = Root();
    if (root == nullptr) return false;
    root->AddChild(dialog.get(), order);
    // The size needed for centring is set during attachment, so the dialog is attached hidden,
    // runs one frame and is placed before it is shown.
    dialog->SetVisible(false);
    KestRunFrame();
    if (position != nullptr)
        dialog->SetPosition(position->x, position->y, 0);
    else
        dialog->SetPosition((800 - dialog->GetSize()[0]) / 2, (600 - dialog->GetSize()[1]) / 2, 0);
    dialog->SetVisible(true);
    dialog->SetState("open");
    RunWhileBusy(dialog.get());
    while (dialog->GetAnswer() == -1) {
        // An answer the input script queued ("answer yes|no") presses its button, as it decides
        // a message box.
        if (bool yes = false; kp::TakeQueuedYesNo(yes)) {
            KestBasicButton* button = yes ? dialog->GetYesButton() : dialog->GetNoButton();
            // The button is switched on and the answer left alone; UpdateState picks it up in a
            // following frame, as it would a click.
            if (button != nullptr) button->SetOn(true);
        }
        IKInput* input = Input();
        if (input != nullptr && input->GetState(KEST_SC_ACTION_CANCEL) != 0) {
            // Yes is switched off first and this runs after the queued answer, so cancel beats a
            // yes queued in the same pass.
            if (dialog->GetYesButton() != nullptr) dialog->GetYesButton()->SetOn(false);
            if (dialog->GetNoButton() != nullptr) dialog->GetNoButton()->SetOn(true);
        }
        KestRunFrame();
    }
    dialog->SetState("close");
    RunWhileBusy(dialog.get());
    const bool yes = dialog->GetAnswer() == 1;
    AvgReportUiEvent("yesno " + AvgUiEventText(question) + (yes ? " -> yes" : " -> no"));
    dialog->RemoveFromParent();
    return yes;
}
