// The music window of the gallery: one toggle button per entry of the music table; the
// chosen entry's track plays and its button stays on (see memory_gallery.h).
#include <string>

#include "audio/music_mng.h"
#include "core/ease_value.h"
#include "core/guids.h"
#include "core/singleton.h"
#include "game/app_class.h"
#include "game/common_parts.h"
#include "scenario/sc_player.h"
#include "screens/memory_gallery.h"
#include "sprite/sprite_pattern.h"
#include "sprite/text_sprite.h"

namespace {

constexpr const char* kMemoryPicture = "pic/parts/memory/memory.pgx";
constexpr const char* kButtonPicture = "pic/parts/memory/thumb_bgm.pgx";
// The gallery's own music: its entry is on when the window opens.
constexpr const char* kGalleryTrack = "m01.wav";

IKMusicMng* Music() { return KestIfSingleton<IKMusicMng>::Get(IID_KestMusicMngInstance); }

std::string Text(IKCDBNode* node, const char* path) {
    IKCDBDataString* value = node->FindString(path);
    return value != nullptr && value->Get() != nullptr ? value->Get() : "";
}

int32_t Long(IKCDBNode* node, const char* path) {
    IKCDBDataLong* value = node->FindLong(path);
    return value != nullptr ? value->Get() : 0;
}

}  // namespace

// The space between buttons that makes the last one end at bottom. With top 100, bottom 500 and
// five buttons 40 high, (500 - 200 - 100) / 4 = 50. The result is negative when the buttons do not
// fit, which makes them overlap. A single button needs no gap and would divide by zero.
int32_t MemoryBgmGap(int32_t top, int32_t bottom, int32_t count, int32_t height) {
    if (count < 2) return 0;
    return static_cast<int32_t>((static_cast<int64_t>(bottom) - int64_t{count} * height - top) / (count - 1));
}

// --- Record ---

bool MemoryBgmRecord::Load(int32_t n) {
    IKScPlayer* player = AvgGetScPlayer();
    IKCDBNode* tables = player != nullptr ? player->GetTableNode() : nullptr;
    IKCDBNode* node = tables != nullptr ? tables->FindNode(("music/" + std::to_string(n) + "/").c_str()) : nullptr;
    // Returns before any field is written, so a failed load leaves the record as it was.
    if (node == nullptr) return false;
    number = n;
    info = Text(node, "info");
    filename = Text(node, "filename");
    loop = Long(node, "loop");
    volume = Long(node, "volume");
    start_pos = Long(node, "start_pos");
    title = Text(node, "title");
    return true;
}

// --- Button ---

MemoryBgmButton::MemoryBgmButton(int32_t index, const char* title) : KestBasicButton(nullptr, kToggle, false) {
    ref_ptr<IKBg> picture = AvgLoadPartsPicture(kButtonPicture);
    static constexpr int32_t kCells[6] = {0, 1, 2, 3, -1, -1};
    ref_ptr<KestSpritePatternEx> face(new KestSpritePatternEx(picture.get(), index, kCells, true));
    SetParts(face.get());

    ref_ptr<KestTextSprite> text(new KestTextSprite());
    KestFontSetPair pair;
    pair.Set(FONTSET_MenuLabel, FONTSET_DefaultRuby, 25, 10);
    text->SetFont(pair);
    text->SetAutoSize(true, true);
    text->SetMargins(4, 4, 4, 4);
    // A title is markup, never a format.
    text->AppendText(title != nullptr ? title : "", nullptr);
    IKBg* rendered = nullptr;
    ref_ptr<IKBg> labelPicture;
    if (SUCCEEDED(text->RenderToBg(&rendered)) && rendered != nullptr) {
        labelPicture = ref_ptr<IKBg>(rendered);
        rendered->Release();  // the reference RenderToBg added
    }
    label_ = KestCreateSpriteBg();
    label_->SetBgCell(labelPicture.get());
    const RECT at = AvgLayerRect(picture.get(), "%text");
    label_->SetPosition(at.left, at.top, 0);
    AddChild(label_.get(), 10);

    const RECT table = AvgLayerRect(picture.get(), "%table");
    const RECT whole = AvgWholeRect(labelPicture.get());
    // The width comes from the layer, the height from the rendered title, so Build has to ask each
    // button for its height.
    SetSize(table.right - table.left, whole.bottom - whole.top);
    const KeyNavigation keys{-1, -1, -1, -1, 0};
    SetKeyNavigation(&keys);
}

MemoryBgmButton::~MemoryBgmButton() = default;

// --- Window ---

YornMemoryBgmWin::YornMemoryBgmWin() = default;
YornMemoryBgmWin::~YornMemoryBgmWin() = default;

HRESULT YornMemoryBgmWin::Build() {
    records_.clear();
    count_ = 0;
    current_ = -1;
    for (int32_t n = 1; n <= 99; ++n) {
        MemoryBgmRecord record;
        // Numbers may have gaps, so an index is not a table number: entries 1, 2 and 4 become 0, 1
        // and 2.
        if (!record.Load(n)) continue;
        if (record.filename == kGalleryTrack) current_ = count_;
        records_.push_back(record);
        ++count_;
    }
    buttons_.assign(static_cast<size_t>(count_), ref_ptr<MemoryBgmButton>());
    ref_ptr<IKBg> memory = AvgLoadPartsPicture(kMemoryPicture);
    const RECT area = AvgLayerRect(memory.get(), "%bgm");
    for (int32_t i = 0; i < count_; ++i) {
        buttons_[i] = ref_ptr<MemoryBgmButton>(new MemoryBgmButton(i, records_[i].title.c_str()));
        AddChild(buttons_[i].get(), 0);
        const int32_t h = buttons_[i]->GetSize()[1];
        // With its own height h in the gap, button i stands i / (count_ - 1) of the way down the
        // area's height less h, up to rounding.
        const int32_t gap = MemoryBgmGap(area.top, area.bottom, count_, h);
        buttons_[i]->SetPosition(area.left, area.top + i * (gap + h), 0);
    }
    // The button is only lit: as current_ already names it, ApplyButtonRule does not start the
    // track again.
    if (current_ >= 0) buttons_[current_]->SetOn(true);
    return 0;
}

HRESULT YornMemoryBgmWin::PlayEntry(int32_t index) {
    if (index < 0 || index >= count_) return E_FAIL;
    const MemoryBgmRecord& record = records_[index];
    if (IKMusicMng* music = Music()) {
        music->PlayFile(("music/" + record.filename).c_str(), record.loop != 0, 0, 0, record.start_pos);
    }
    // Tells the close state that music was started here and has to be faded out.
    playing_ = 1;
    return 0;
}

// Makes the separate toggle buttons act as one choice. The first loop looks for a button that is
// on without being current_ and plays its entry; the second sets the lights again, so pressing the
// current button leaves it on and its track running.
void YornMemoryBgmWin::ApplyButtonRule() {
    for (int32_t i = 0; i < count_; ++i) {
        if (buttons_[i]->IsOn() && i != current_) {
            // Switched off at once, because the loop may still come to it. With current_ 5 and
            // button 2 pressed, button 5 would otherwise still be on at i = 5 and take the choice
            // back.
            if (current_ >= 0) buttons_[current_]->SetOn(false);
            PlayEntry(i);
            current_ = i;
        }
    }
    for (int32_t i = 0; i < count_; ++i) buttons_[i]->SetOn(i == current_);
}

void YornMemoryBgmWin::UpdateState(int32_t elapsedMs) {
    const std::string state = state_;
    if (state.empty()) {
        SetInputLock(false);
        ApplyButtonRule();
    } else if (state == "open") {
        if (elapsedMs < 300) {
            SetAlpha(KestEaseValue<unsigned char>(1, 300, elapsedMs, 0, 255));
        } else {
            SetAlpha(255);
            EndState();
        }
    } else if (state == "close") {
        SetInputLock(true);
        if (elapsedMs < 600) {
            // Stops the music once, over the same 600 ms as the closing, and only if PlayEntry has
            // started an entry. The alpha holds for 200 ms and then fades over 400.
            if (playing_ != 0) {
                if (IKMusicMng* music = Music()) music->Stop(600);
                playing_ = 0;
            }
            if (elapsedMs >= 200) SetAlpha(KestEaseValue<unsigned char>(1, 400, elapsedMs - 200, 255, 0));
        } else {
            SetAlpha(0);
            EndState();
        }
    } else {
        // Any other state has no animation here: input is locked and the state ends at once.
        SetInputLock(true);
        EndState();
    }
}
