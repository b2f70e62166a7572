// The configuration page (see avg_config_page.h).
#include "screens/avg_config_page.h"

#include <algorithm>
#include <memory>

#include "audio/se_mng.h"
#include "core/frame_wait.h"
#include "core/guids.h"
#include "core/input.h"
#include "core/root_job.h"
#include "core/singleton.h"
#include "data/cdb.h"
#include "director/sc_voice_mng.h"
#include "game/app_class.h"
#include "game/common_dialog.h"
#include "game/layer_needs.h"
#include "game/pattern_button.h"
#include "platform/text.h"
#include "platform/timer.h"
#include "render/bg.h"
#include "render/bg_mng.h"
#include "render/fade_wait.h"
#include "render/sf_cross_fade.h"
#include "screens/cfg_settings.h"
#include "screens/config_samples.h"
#include "sprite/bg_builders.h"
#include "sprite/bg_info.h"

namespace {

// Builds the settings page as one sprite tree and runs it as a modal loop. The Add functions
// append rows at currentLine; Run then measures them, lays out the frame, attaches the page to the
// root job and calls Turn once per frame until it asks to close. Turn leaves the outcome in
// cancelled, which decides what the player's ApplyConfig does with the edit. The voice manager
// exists only during Run, so voice samples sound only then. g_events is shared by all pages and
// may be null at any stage.
constexpr const char* kWindowPicture = "pic/parts/config/cfg_window.pgx";
constexpr const char* kButtonsPicture = "pic/parts/common/cmn_buttons.pgx";
constexpr int32_t kDefaultParts = 6, kOkParts = 2, kCancelParts = 3;
constexpr int32_t kFadeMs = 700;
// Far above kPageOrder, so that the question lies over the page that asks it.
constexpr int32_t kDialogOrder = 100000;
constexpr int32_t kPageOrder = 1000;

// Borrowed, not owned: the receiver must stay alive until it is replaced or set to null.
const AvgConfigPageEvents* g_events = nullptr;

// A missing or bad layer reads {0, 0, 0, 0}.
RECT LayerRect(IKBg* picture, const char* name) {
    RECT r{0, 0, 0, 0};
    // The second reset drops whatever a failed lookup may have left in r.
    if (picture == nullptr || FAILED(KestGetBgLayerRect(picture, name, 0, &r))) r = RECT{0, 0, 0, 0};
    return r;
}

RECT WholeRect(IKBg* picture) {
    if (picture == nullptr || picture->GetRect() == nullptr) return RECT{0, 0, 0, 0};
    return *picture->GetRect();
}

ref_ptr<KestBasicButton> PageButton(IKBg* picture, int32_t parts) {
    return ref_ptr<KestBasicButton>(new PatternButton(picture, parts, KestUIButton::kMomentary, true));
}

}  // namespace

void AvgSetConfigPageEvents(const AvgConfigPageEvents* events) { g_events = events; }

AvgConfigPage::AvgConfigPage() {
    page_ = KestCreateSpriteBg();
    window_ = KestLoadBg(kWindowPicture, 5);
    AvgLogPictureGaps(kWindowPicture, window_.get());
    ref_ptr<IKBg> buttons = KestLoadBg(kButtonsPicture, 5);
    defaultButton_ = PageButton(buttons.get(), kDefaultParts);
    okButton_ = PageButton(buttons.get(), kOkParts);
    cancelButton_ = PageButton(buttons.get(), kCancelParts);
    for (KestBasicButton* b : {defaultButton_.get(), okButton_.get(), cancelButton_.get()}) page_->AddChild(b, 10);
}

AvgConfigPage::~AvgConfigPage() = default;

// Each row goes into page_, which shows it, and into rows_, which Layout, ResetToDefaults and Turn
// walk. A columnOverride other than -1 wins over the column of the row's kind.
void AvgConfigPage::AddRow(AvgCfgParts* row, int32_t kindColumn, RowKind kind, const char* key) {
    const int32_t column = columnOverride != -1 ? columnOverride : kindColumn;
    const RECT text = LayerRect(window_.get(), "%text");
    // Provisional: the row's top sits on the line here, and Layout centres it later from its size.
    row->SetPosition(column * columnUnit + text.left, currentLine * lineHeight + text.top, 0);
    page_->AddChild(row, 0);
    rows_.push_back(Row{ref_ptr<AvgCfgParts>(row), column, currentLine, kind, key != nullptr ? key : ""});
}

void AvgConfigPage::AddHeading(const char* text) {
    ref_ptr<AvgCfgParts> row(new AvgCfgParts());
    row->SetSize(headingWidth, headingHeight);
    row->SetPicture(text, FONTSET_MenuLabel, FONTSET_DefaultRuby);
    // A heading has no setting, so its key is stored as an empty string.
    AddRow(row.get(), headingColumn, kHeading, nullptr);
}

void AvgConfigPage::AddSlider(const char* key, const char* sampleName, int32_t min, int32_t max, int32_t step,
                              int32_t def) {
    ref_ptr<AvgCfgSlider> row(new AvgCfgSlider());
    row->SetKey(key);
    row->GetSlider()->SetRangeXInt(min, max, step);
    row->SetDefault(def);
    row->SetSampleName(sampleName);
    AddRow(row.get(), sliderColumn, kSlider, key);
}

void AvgConfigPage::AddSampleSlider(const char* key, const char* sampleName, int32_t min, int32_t max, int32_t step,
                                    IKBg* buttonPicture, int32_t buttonParts, int32_t def) {
    ref_ptr<KestBasicButton> button(new PatternButton(buttonPicture, buttonParts, KestUIButton::kMomentary, true));
    ref_ptr<AvgCfgSlider2> row(new AvgCfgSlider2(button.get(), sampleName));
    row->SetKey(key);
    row->GetSlider()->SetRangeXInt(min, max, step);
    row->SetDefault(def);
    row->SetSampleName(sampleName);
    row->SetButtonPosition(sampleAnchorX - 10, sampleAnchorY - 9);
    AddRow(row.get(), sliderColumn, kSample, key);
}

int32_t AvgConfigPage::AddOptionGroup(const char* key) {
    ref_ptr<AvgCfgList> row(new AvgCfgList());
    row->SetSize(optionWidth, optionHeight);
    row->SetKey(key);
    AddRow(row.get(), optionColumn, kList, key);
    // Right after AddRow the new row is the last one. The index stays valid because rows_ only
    // grows.
    const int32_t index = static_cast<int32_t>(rows_.size()) - 1;
    const int32_t line = currentLine;
    // The row is captured as a plain pointer, since a counted one inside the row's own observer
    // would keep the row alive for good. The line is a copy because currentLine may have moved on
    // when a popup ends.
    row->SetMenuObserver(line, [row = row.get()](int32_t id, int32_t x, int32_t y, int32_t choice) {
        if (g_events == nullptr || !g_events->menu) return;
        // Read when the popup ends, so options added after this observer was set are included.
        std::vector<std::string> values;
        for (const AvgCfgList::Option& o : row->GetOptions()) values.push_back(o.value);
        g_events->menu(id, values, x, y, choice);
    });
    return index;
}

void AvgConfigPage::AddOption(int32_t group, const char* text, const char* value, bool isDefault) {
    if (group < 0 || group >= static_cast<int32_t>(rows_.size())) return;
    // The cast turns away headings and sliders, whose indexes are in range too.
    if (auto* list = dynamic_cast<AvgCfgList*>(rows_[group].row.get())) list->AddOption(text, value, isDefault);
}

void AvgConfigPage::ResetToDefaults() {
    for (Row& r : rows_) r.row->WriteDefault();
}

void AvgConfigPage::Layout(int32_t width, int32_t height) {
    const RECT whole = WholeRect(window_.get());
    const int32_t W = whole.right - whole.left, H = whole.bottom - whole.top;
    const RECT text = LayerRect(window_.get(), "%text");
    // The borders keep their size and only the text area stretches. With a picture 400 wide whose
    // %text is 320 wide, a content width of 600 gives 600 + 400 - 320 = 680, which leaves the same
    // 80 for the borders.
    frameW_ = width + W - (text.right - text.left);
    frameH_ = height + H - (text.bottom - text.top);
    ref_ptr<IKBg> frame = KestCreateBgFromParts(window_.get(), nullptr, frameW_, frameH_);
    page_->SetBgCell(frame.get());
    // Without a frame picture there is no cell to give the page its size, so it is set directly.
    if (frame.get() == nullptr) page_->SetSize(frameW_, frameH_);
    page_->SetPosition(windowX, windowY, 0);
    for (Row& r : rows_) {
        const int32_t rowH = r.row->GetSize()[1];
        r.row->SetPosition(r.column * columnUnit + text.left, r.line * lineHeight + lineHeight / 2 + text.top - rowH / 2, 0);
    }
    const struct {
        KestBasicButton* button;
        const char* anchor;
    } buttons[] = {{defaultButton_.get(), "%default"}, {okButton_.get(), "%ok"}, {cancelButton_.get(), "%cancel"}};
    for (const auto& b : buttons) {
        const RECT a = LayerRect(window_.get(), b.anchor);
        // Anchors keep their distance from the right and bottom edges. In a picture 400 wide an
        // anchor at 300 is 100 from the right; in a frame 680 wide it lands at 580, again 100 from
        // the right.
        b.button->SetPosition(frameW_ + a.left - W, frameH_ + a.top - H, 0);
    }
}

void AvgConfigPage::ContentSize(int32_t* width, int32_t* height) {
    int32_t w = contentWidth, h = contentHeight;
    for (const Row& r : rows_) {
        // Measured inside the text area, so text.left is not added. Column 5 with a columnUnit of
        // 40 and a row 160 wide needs 360, which replaces a contentWidth of 300.
        w = std::max(w, r.column * columnUnit + r.row->GetSize()[0]);
        h = std::max(h, r.line * lineHeight + r.row->GetSize()[1]);
    }
    *width = w;
    *height = h;
}

void AvgConfigPage::PlaySample(const std::string& name) {
    if (name.empty()) return;
    std::string file, speaker;
    if (name == "se") {
        file = AVG_SAMPLE_SE_FILE;
        // Sound effects do not pass through voice_, so this sample can play outside Run as well.
        if (IKSeMng* se = KestIfSingleton<IKSeMng>::Get(IID_KestSeMngInstance)) se->PlayFile(file.c_str(), false, nullptr);
    } else {
        const AvgSampleVoice* voice = nullptr;
        if (name == "voice") {
            // The clock picks one of the first AVG_SAMPLE_RANDOM_VOICES entries, so the table must
            // hold at least that many. The master speaker is used whichever entry comes up.
            voice = &AVG_SAMPLE_VOICES[kp::GetTickCount() % static_cast<uint32_t>(AVG_SAMPLE_RANDOM_VOICES)];
            speaker = AVG_SAMPLE_MASTER_SPEAKER;
        } else {
            // The loop does not stop at a match, so the last entry wins if a name occurs twice.
            // The comma keeps both assignments under the if.
            for (const AvgSampleVoice& v : AVG_SAMPLE_VOICES)
                if (name == v.name) voice = &v, speaker = v.speaker;
        }
        if (voice == nullptr) return;  // "bgm" and unknown names play nothing
        file = std::string("voice/") + voice->file;
        if (voice_ != nullptr) {
            // The manager takes the bare file name; the "voice/" prefix is only in the reported
            // path.
            voice_->Load(voice->file, kp::Lit(speaker.c_str()), 0);
            voice_->Play();
        }
    }
    // Reports the sample that was chosen, even when no manager was there to play it.
    if (g_events != nullptr && g_events->sample) g_events->sample(name, file, speaker);
}

bool AvgConfigPage::Turn(bool& cancelled) {
    std::string sample;
    bool busy = false;
    for (Row& r : rows_) {
        if (r.row->IsBusy()) busy = true;
        // One sample per turn: once a row has asked, the rows after it are not queried in this
        // turn.
        if (sample.empty()) sample = r.row->GetSampleRequest();
    }
    if (defaultButton_->IsOn()) {
        const char* question = kp::Lit("設定を初期設定に戻します。よろしいですか？");
        const bool yes = AvgAskYesNo(question, 0, kDialogOrder, nullptr);
        if (g_events != nullptr && g_events->yesNo) g_events->yesNo(kp::SjisToUtf8Lossy(question), yes);
        if (yes) ResetToDefaults();
        // Switched off whatever the answer, or the next turn would ask again.
        defaultButton_->SetOn(false);
    } else if (okButton_->IsOn()) {
        cancelled = false;
        // Leaving here skips PlaySample, so a sample requested in the same turn is dropped.
        return true;
    } else if (cancelButton_->IsOn()) {
        cancelled = true;
        return true;
    }
    IKInput* input = KestIfSingleton<IKInput>::Get(IID_KestInputInstance);
    // A busy row holds off Escape (27) and the right button (2), so that a press meant for the row
    // does not also close the page.
    if (!busy && input != nullptr &&
        ((input->GetState(27) & KEST_INPUT_PRESSED) || (input->GetState(2) & KEST_INPUT_PRESSED))) {
        cancelled = true;
        return true;
    }
    // Written before PlaySample, which may play a voice under this same speaker.
    AvgCfgWriteLong(std::string("/config/volume/name/") + kp::Lit(AVG_SAMPLE_MASTER_SPEAKER), 0);
    PlaySample(sample);
    return false;
}

void AvgConfigPage::Run() {
    int32_t width = 0, height = 0;
    ContentSize(&width, &height);
    Layout(width, height);
    KestRootJob* root = KestIfSingleton<KestRootJob>::Get(IID_KestRootJobInstance);
    // Returns before the screen is frozen or an edit begun, so there is nothing to undo.
    if (root == nullptr) return;
    // Frozen before the page is attached, so the cross fade runs from the old screen to the new
    // one.
    KestFreezeScreen();
    root->AddChild(page_.get(), kPageOrder);
    KestFadeAndWait(new SfCrossFade(4), kFadeMs);

    IKScPlayer* player = AvgGetScPlayer();
    std::unique_ptr<KestScVoiceMng> voice(new KestScVoiceMng(player));
    voice_ = voice.get();
    // Must come before the first turn: rows write straight into the settings, and a cancel needs
    // the state from before those writes.
    if (player != nullptr) player->BeginConfigEdit();
    if (g_events != nullptr && g_events->opened) g_events->opened(*this);
    bool cancelled = false;
    try {
        while (!Turn(cancelled)) KestRunFrame();
    } catch (...) {
        // The window closed while the page was open: the edit is not accepted, so the
        // settings go back before the player writes its global data at the end.
        if (player != nullptr) player->ApplyConfig(true);
        page_->RemoveFromParent();
        // The manager is destroyed as the exception leaves this function, so the borrowed pointer
        // must not outlast it.
        voice_ = nullptr;
        throw;
    }
    // Sent before ApplyConfig, so the receiver still sees the edited settings even on a cancel.
    // The two calls take opposite flags: ok here, cancelled there.
    if (g_events != nullptr && g_events->close) g_events->close(!cancelled);
    if (player != nullptr) player->ApplyConfig(cancelled);

    KestFreezeScreen();
    page_->RemoveFromParent();
    KestFadeAndWait(new SfCrossFade(4), kFadeMs);
    voice_ = nullptr;
}
