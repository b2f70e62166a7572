// PlainMenuWindow: entries, input and the fades (see plain_menu_window.h).
#include "tools/common/plain_menu_window.h"

#include <string>

#include "data/cdb.h"
#include "sprite/sprite_box.h"
#include "sprite/sprite_parts.h"
#include "sprite/text_sprite.h"
#include "sprite/ui_button.h"
#include "tools/common/recording_director.h"

namespace {

// The look of an entry: a box coloured by the button's state names.
class EntryLook : public KestSpriteParts {
public:
    // The box can be null when it cannot be made; the entry then works without a background, and
    // OnFrame leaves the colouring out.
    EntryLook() {
        SetSize(PlainMenuWindow::kWidth, PlainMenuWindow::kHeight);
        box_ = KestCreateSpriteBox();
        if (KestSpriteBox* box = box_.get()) {
            box->SetSize(PlainMenuWindow::kWidth, PlainMenuWindow::kHeight);
            AddChild(box, 0);
        }
    }
    void OnFrame() override {
        KestSpriteParts::OnFrame();
        KestSpriteBox* box = box_.get();
        if (box == nullptr) return;
        // Tested first, so a disabled entry that also has the focus stays grey instead of turning
        // blue.
        if (HasState("disable")) {
            box->SetColor(KestColor{60, 60, 60, 160});
        } else if (HasState("focus") || HasState("on")) {
            box->SetColor(KestColor{40, 80, 160, 220});
        } else {
            box->SetColor(KestColor{0, 0, 0, 160});
        }
    }

private:
    ref_ptr<KestSpriteBox> box_;
};

}  // namespace

PlainMenuWindow::PlainMenuWindow() = default;

PlainMenuWindow::~PlainMenuWindow() = default;

// Clears the old entries and the decision before it looks at the new node, so a null menu, or one
// whose order is missing or no long array, leaves an empty window that OnFrame never decides. The
// queued answers are kept for the menus to come.
HRESULT PlainMenuWindow::SetMenu(IKCDBNode* menu) {
    // The parent holds its own reference to each button, so clearing the list alone would leave
    // the old buttons on the screen.
    for (Entry& entry : entries_) entry.button->RemoveFromParent();
    entries_.clear();
    decided_ = false;
    answerIn_ = -1;
    menu_ = ref_ptr<IKCDBNode>(menu);
    if (menu == nullptr) return 0;
    IKCDBData* data = menu->GetData("menu_info/order");
    if (data == nullptr || data->GetType() != KEST_CDB_LONGARRAY) return 0;
    auto* order = static_cast<IKCDBDataLongArray*>(data);
    for (int32_t i = 0; i < order->GetCount(); ++i) {
        const int32_t id = order->GetAt(i);
        const std::string item = "menu_item/" + std::to_string(id) + "/";
        IKCDBDataLong* show = menu->FindLong((item + "show").c_str());
        if (show == nullptr || (show->Get() != 1 && show->Get() != 2)) continue;
        Entry entry;
        entry.id = id;
        entry.offered = show->Get() == 1;
        ref_ptr<EntryLook> look(new EntryLook());
        entry.button = ref_ptr<KestBasicButton>(new KestBasicButton(look.get(), KestUIButton::kPush, false));
        KestBasicButton* button = entry.button.get();
        // Rows count the entries made, not the items listed, so a skipped item leaves no gap: with
        // ids 5, 6, 7 and 6 hidden, 7 gets row 1 and stands at y 150 + 50 = 200.
        const int32_t row = static_cast<int32_t>(entries_.size());
        button->SetPosition(kLeft, kTop + row * kStep, 0);
        KestUISprite::KeyNavigation nav{-1, -1, -1, -1, 0};
        button->SetKeyNavigation(&nav);
        button->SetEnabled(entry.offered);
        ref_ptr<KestTextSprite> label(new KestTextSprite());
        label->SetSize(kWidth, kHeight);
        label->SetMargins(12, 8, 12, 0);
        IKCDBDataString* text = menu->FindString((item + "text").c_str());
        label->AddText(text != nullptr ? text->Get() : "");
        button->AddChild(label.get(), 1);
        AddChild(button, 10 + row);
        entries_.push_back(entry);
    }
    return 0;
}

// The first decision stands; a later call changes neither the flag nor the id in the node.
void PlainMenuWindow::Decide(int32_t id) {
    if (decided_) return;
    if (IKCDBNode* menu = menu_.get()) menu->GetLong("result/id")->Set(id);
    decided_ = true;
}

void PlainMenuWindow::OnFrame() {
    KestScMenuWindow::OnFrame();
    if (decided_ || IsBusy() || entries_.empty()) return;
    // Arms the countdown on the first idle frame and returns; the next frame takes it from 1 to 0
    // and gives the answer.
    if (answerIn_ < 0 && !answers_.empty()) {
        answerIn_ = 1;  // the frame after "open" has ended
        return;
    }
    if (answerIn_ > 0 && --answerIn_ == 0) {
        const int32_t id = answers_.front();
        answers_.pop_front();
        answerIn_ = -1;
        if (KestMenuOffers(menu_.get(), id)) {
            Decide(id);
        } else if (refused_) {
            refused_(id);
        }
        return;
    }
    for (const Entry& entry : entries_) {
        // A disabled button still takes the confirm key while it has the focus: only an
        // offered entry decides.
        const int32_t flags = entry.button->GetButtonFlags();
        // A cancelled press can carry both flags, so the masked value has to equal kPressEnded
        // alone.
        if (entry.offered && (flags & (KestUIButton::kPressEnded | KestUIButton::kCancelled)) == KestUIButton::kPressEnded) {
            Decide(entry.id);
            return;
        }
    }
}

void PlainMenuWindow::UpdateState(int32_t elapsedMs) {
    const std::string state = GetState();
    // Clamped so that the alpha stays within 0 to 255 before the cast to a byte. At 50 ms the
    // opening alpha is 255 * 50 / 200 = 63 and the closing one 255 - 63 = 192; a negative time
    // counts as 0.
    const int32_t t = elapsedMs < 0 ? 0 : (elapsedMs > kFadeMs ? kFadeMs : elapsedMs);
    if (state == "open") {
        SetVisible(true);
        SetAlpha(static_cast<uint8_t>(255 * t / kFadeMs));
        if (elapsedMs >= kFadeMs || IsFinishRequested()) {
            // A finish request can come in the middle of the fade, so the final alpha is set
            // outright before the state ends.
            SetAlpha(255);
            EndState();
        }
    } else if (state == "close") {
        SetAlpha(static_cast<uint8_t>(255 - 255 * t / kFadeMs));
        if (elapsedMs >= kFadeMs || IsFinishRequested()) {
            SetAlpha(0);
            EndState();
        }
    } else if (!state.empty()) {
        // States without a fade end at once, so nothing waits on them. An empty name means that no
        // state is running, and there is nothing to end.
        EndState();
    }
}
