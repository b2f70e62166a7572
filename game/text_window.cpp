// The text window: construction, the page operations and the speaker's style (see
// text_window.h). The per-frame work is in text_window_frame.cpp.
#include "game/text_window.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "core/guids.h"
#include "core/page_text.h"
#include "core/report.h"
#include "director/kest_sc_director.h"
#include "game/font_sets.h"
#include "game/layer_needs.h"
#include "platform/text.h"
#include "render/bg.h"
#include "render/bg_mng.h"
#include "scenario/sc_lint.h"
#include "scenario/sc_player.h"
#include "scenario/sc_scenario.h"
#include "sprite/bg_info.h"
#include "sprite/font_set_pair.h"
#include "sprite/sc_text_marks.h"

namespace {

constexpr const char* kFramePicture = "pic/parts/frame/textframe.pgx";
constexpr const char* kWindowPicture = "pic/parts/frame/textwin.pgx";
constexpr const char* kPlatePicture = "pic/parts/frame/namewin.pgx";
// The text window's font-set pairs carry 12 as their second value (the line spacing).
constexpr int32_t kLineSpacing = 12;

RECT LayerRect(IKBg* picture, const char* layer) {
    RECT r{0, 0, 0, 0};
    if (picture != nullptr) KestGetBgLayerRect(picture, layer, 0, &r);
    return r;
}

KestFontSetPair Pair(const GUID& text, const GUID& ruby, int32_t spacing) {
    KestFontSetPair pair;
    pair.Set(text, ruby, 0, spacing);
    return pair;
}

// True when the CP932 text holds `part` starting at one of its character boundaries, so that
// a trail byte never begins a match.
bool ContainsAtCharacter(std::string_view text, std::string_view part) {
    if (part.empty() || part.size() > text.size()) return false;
    for (size_t i = 0; i + part.size() <= text.size(); i += kp::SjisCharLen(text, i)) {
        if (text.compare(i, part.size(), part) == 0) return true;
    }
    return false;
}


// One line of the system log naming the row that lost part of its name or text.
void LogTextLoss(IKScPlayer* player, const std::string& loss) {
    const std::string message = "AVG_TextWindow: " + loss;
    if (auto* scenario = dynamic_cast<KestScenario*>(player)) {
        scenario->LogRowLoss(message);
    } else {
        KestSystemLog().Print(message);
    }
}

// The marks of the name or text (`what`: "name", "text") into the sprite. They stop at a mark
// left open or a trailing backslash: the window keeps what they read before it; a mark that
// draws nothing of what it holds ("≪≫") draws nothing. The system log names the row of each, in
// the check's words.
void ExpandMarks(KestTextSprite* sprite, IKScPlayer* player, const char* what, const std::string& text) {
    std::vector<KestScBlankMark> blanks;
    if (FAILED(KestScExpandNameMarks(sprite, text.c_str(), player, &blanks))) {
        LogTextLoss(player, KestScMarksStopLoss(what, text, player != nullptr ? player->GetLocalNode() : nullptr));
    }
    if (!blanks.empty()) LogTextLoss(player, KestScBlankMarksLoss(what, blanks));
}

}  // namespace

int32_t AvgSpeakerStyle(const char* speaker) {
    const std::string_view s = speaker != nullptr ? speaker : "";
    if (s.empty()) return 0;
    if (ContainsAtCharacter(s, kp::Lit("＠"))) return 9;
    if (s == kp::Lit(AVG_DEFAULT_GIVEN_NAME)) return 1;
    const char* const heroines[] = {"ヌエリ", "ルサネ", "ミラド", "ペリセ", "トバネ"};
    for (int32_t i = 0; i < 5; ++i) {
        if (s == kp::Lit(heroines[i])) return 2 + i;
    }
    if (ContainsAtCharacter(kp::Lit(AVG_OTHER_MALE_NAMES), s)) return 8;
    return 7;
}

int32_t AvgViewpointStyle(int32_t person) {
    constexpr int32_t kStyles[5] = {0, 2, 3, 4, 5};
    return person >= 0 && person < 5 ? kStyles[person] : 0;
}

AVG_TextWindow::AVG_TextWindow(KestScDirector* director) : KestScTextWindow(director) {
    const KestTextWindowFontSets& style0 = FONTSET_TextWindowStyles[0];
    // 1. Everything visible hangs under the group, so moving it moves the whole window.
    group_ = KestCreateSpriteBg();
    AddChild(group_.get(), 0);

    // 2. The layout.
    ref_ptr<IKBg> frame = KestLoadBg(kFramePicture, 5);
    AvgLogPictureGaps(kFramePicture, frame.get());
    const RECT name = LayerRect(frame.get(), "%name");
    const RECT plate = LayerRect(frame.get(), "%namewin_pos");
    const RECT text = LayerRect(frame.get(), "%text");
    const RECT window = LayerRect(frame.get(), "%textwin_pos");

    // 3. The name: shown at once.
    nameSprite_ = ref_ptr<KestTextSprite>(new KestTextSprite());
    nameSprite_->SetFont(Pair(style0.name, FONTSET_DefaultRuby, 10));
    nameSprite_->SetMargins(0, 0, 0, 0);
    nameSprite_->SetSize(name.right - name.left, name.bottom - name.top);
    SetGlowLayer(nameSprite_.get());
    nameSprite_->SetCharDelay(0);

    // 4. The plate, hidden.
    nameWindow_ = ref_ptr<AVG_NameWindow>(new AVG_NameWindow());
    ref_ptr<IKBg> plateCells = KestLoadBg(kPlatePicture, 5);
    nameWindow_->SetPlate(plateCells.get(), 0);
    nameWindow_->SetVisible(false);

    // 5. The text: each character 50 ms per 20 px of width after the previous, fading 250 ms.
    textSprite_ = ref_ptr<KestTextSprite>(new KestTextSprite());
    textSprite_->SetFont(Pair(style0.text, style0.ruby, kLineSpacing));
    textSprite_->SetMargins(0, 10, 0, 0);
    textSprite_->SetSize(text.right - text.left, text.bottom - text.top);
    textSprite_->SetJustify(false);
    SetGlowLayer(textSprite_.get());
    textSprite_->SetCharDelay(50);
    textSprite_->SetCharFade(nullptr, 250);

    // 6. The window picture, hidden until the first name.
    windowPicture_ = KestCreateSpriteBg();
    ref_ptr<IKBg> windowCells = KestLoadBg(kWindowPicture, 5);
    windowPicture_->SetBgCell(windowCells.get());
    windowPicture_->SelectCell(0);
    windowPicture_->SetVisible(false);

    // 7. The tree.
    group_->AddChild(windowPicture_.get(), 0);
    group_->AddChild(nameWindow_.get(), 2);
    group_->AddChild(textSprite_.get(), 5);
    nameWindow_->SetNameSprite(nameSprite_.get(), name.left - plate.left, name.top - plate.top);

    // 8. What ClearText returns to.
    nameSprite_->StoreDefaultStyle();
    textSprite_->StoreDefaultStyle();

    // 9. The wait cursor, under the text so that it follows the text's position.
    waitCursor_ = ref_ptr<KestSprite>(new AvgWaitCursor());
    textSprite_->AddChild(waitCursor_.get(), 100);
    SetWaitCursor(false);

    // 10. Positions.
    SetPosition(0, 0, 0);
    textSprite_->SetPosition(text.left, text.top, 0);
    windowPicture_->SetPosition(window.left, window.top, 0);
    nameWindow_->SetPosition(plate.left, plate.top, 0);
}

AVG_TextWindow::~AVG_TextWindow() = default;

void AVG_TextWindow::SetGlowLayer(KestTextSprite* sprite) {
    sprite->SetLayerFont(Pair(FONTSET_TextGlow, FONTSET_TextGlowRuby, kLineSpacing));
}

IKScPlayer* AVG_TextWindow::Player() const { return director_ != nullptr ? director_->GetPlayer() : nullptr; }

IKCDBNode* AVG_TextWindow::ViewpointNode() {
    if (viewpoint_.get() == nullptr) {
        IKScPlayer* player = Player();
        IKCDBNode* settings = player != nullptr ? player->GetSettingsNode() : nullptr;
        if (settings != nullptr) viewpoint_ = ref_ptr<IKCDBNode>(settings->CreateNode("avg/viewpoint"));
    }
    return viewpoint_.get();
}

void AVG_TextWindow::ApplyStyle(int32_t style) {
    if (style < 0 || style >= AVG_TEXT_STYLE_COUNT) style = 0;
    const KestTextWindowFontSets& sets = FONTSET_TextWindowStyles[style];
    textSprite_->SetFont(Pair(sets.text, sets.ruby, kLineSpacing));
    nameSprite_->SetFont(Pair(sets.name, sets.ruby, kLineSpacing));
    style_ = style;
}

void AVG_TextWindow::ApplySpeakerStyle(const char* speaker) { ApplyStyle(AvgSpeakerStyle(speaker)); }

HRESULT AVG_TextWindow::SetName(const char* name, const char* trueName) {
    IKCDBNode* viewpoint = ViewpointNode();
    IKCDBDataLong* frameType = viewpoint != nullptr ? viewpoint->FindLong("frametype") : nullptr;
    IKCDBDataLong* person = viewpoint != nullptr ? viewpoint->FindLong("person") : nullptr;
    nameSprite_->Clear();
    windowPicture_->SetVisible(true);
    const bool hasTrueName = trueName != nullptr && *trueName != '\0';
    if (name != nullptr && *name != '\0') {
        nameWindow_->Open();
        ApplySpeakerStyle(hasTrueName ? trueName : name);
        // The name is script text: appended as marks, never used as a format. The player cuts a
        // script's name to the label bound; a name from elsewhere (a save's history) is cut here.
        std::string kept = name;
        if (KestCutText(kept, KEST_LABEL_TEXT_LIMIT)) {
            KestSystemLog().Printf("AVG_TextWindow: a name past %zu bytes is cut", static_cast<size_t>(KEST_LABEL_TEXT_LIMIT));
        }
        ExpandMarks(nameSprite_.get(), Player(), "name", kept);
    } else {
        nameWindow_->Close();
        if (frameType != nullptr && frameType->Get() != 0) {
            ApplyStyle(AvgViewpointStyle(person != nullptr ? person->Get() : 0));
        } else {
            ApplySpeakerStyle(trueName);
        }
    }
    return S_OK;
}

HRESULT AVG_TextWindow::SetText(const char* text) {
    // Pages without a page break add their text to the window's: a run of them would grow the
    // window by a page each, so what the window holds keeps the page bound, as one page does.
    // The rest is left out, with one line in the system log when the bound is met.
    std::string kept = text != nullptr ? text : "";
    const size_t room = KEST_PAGE_TEXT_LIMIT - std::min(heldBytes_, KEST_PAGE_TEXT_LIMIT);
    if (KestCutText(kept, room) && room > 0) {
        KestSystemLog().Printf("AVG_TextWindow: the pages shown without a page break hold %zu bytes; the rest is not shown",
                               static_cast<size_t>(KEST_PAGE_TEXT_LIMIT));
    }
    heldBytes_ += kept.size();
    if (kept.empty()) return S_OK;
    ExpandMarks(textSprite_.get(), Player(), "text", kept);
    return S_OK;
}

HRESULT AVG_TextWindow::ClearText() {
    textSprite_->Clear();
    nameSprite_->Clear();
    heldBytes_ = 0;
    return S_OK;
}

HRESULT AVG_TextWindow::SetWaitCursor(bool show) {
    waitCursorOn_ = show;
    waitCursor_->SetVisible(show);
    return S_OK;
}

bool AVG_TextWindow::IsTextDone() {
    textSprite_->Layout();
    return !textSprite_->IsOverflowing();
}

bool AVG_TextWindow::IsNameDone() {
    nameSprite_->Layout();
    return !nameSprite_->IsOverflowing();
}
