// The save and load screen's modal run (see save_load_screen.h). Pages 0 to 4 show the slot
// files 10 x page + 1 .. 10 x page + 10; in load mode page 5 lists the "history" saves and
// page 6 the "autosave" saves, each with a slider and scroll buttons. Every position comes
// from the layers of "pic/parts/save/save.pgx".
#include "screens/save_load_screen.h"

#include <cstdio>
#include <string>
#include <vector>

#include "core/frame_wait.h"
#include "core/guids.h"
#include "core/input.h"
#include "core/report.h"
#include "core/root_job.h"
#include "core/singleton.h"
#include "data/cdb.h"
#include "data/stream.h"
#include "data/stream_mng.h"
#include "game/app_class.h"
#include "game/common_dialog.h"
#include "game/layer_needs.h"
#include "game/pattern_button.h"
#include "game/screen_fade.h"
#include "game/system_requests.h"
#include "scenario/sc_save_log.h"
#include "platform/files.h"
#include "platform/text.h"
#include "render/bg.h"
#include "render/bg_mng.h"
#include "scenario/sc_actions.h"
#include "scenario/sc_player.h"
#include "screens/save_data_list.h"
#include "screens/save_data_sprite.h"
#include "sprite/bg_info.h"
#include "sprite/slider.h"
#include "sprite/sprite_bg.h"
#include "sprite/sprite_pattern.h"

namespace {

// Runs the whole screen inside one call: the pages are built hidden under one base sprite, the
// page of the slot saved last is opened, and a loop then turns until the player closes the screen
// or accepts a load. Each turn refreshes the preview, handles a confirmed entry, switches pages
// and checks for closing, in that order. A save is written while the screen stays open; a load
// only parks its stream with the player and ends the loop. Page changes happen between a screen
// freeze and a cross fade. At the end the sprites are detached and the global data is saved.
constexpr const char* kScreenPicture = "pic/parts/save/save.pgx";
constexpr const char* kLastSave = "/quorvexil/system/lastsave";
// Sizes the arrays in Run. Save mode fills only five entries and leaves the rest null, so a loop
// up to this limit must test for null.
constexpr int32_t kMaxPages = 7;
constexpr int32_t kBaseOrder = 1000;
constexpr int32_t kDialogOrder = 100000;
constexpr int32_t kCloseOrder = 50;
constexpr int32_t kScrollRows = 3;
constexpr int32_t kBarCells[6] = {0, 1, 0, 1, -1, -1};
constexpr int32_t kPickCells[6] = {0, 1, 2, 3, -1, -1};

// Pages 0 to 4 have only a list; the slider and both buttons stay null there.
struct PageRecord {
    ref_ptr<KestBasicSlider> slider;
    ref_ptr<KestBasicButton> up;
    ref_ptr<KestBasicButton> down;
    ref_ptr<AVGSaveDataList> list;
};

RECT Layer(IKBg* picture, const char* name, int32_t n) {
    RECT r{0, 0, 0, 0};
    if (picture == nullptr || FAILED(KestGetBgLayerRect(picture, name, n, &r))) r = RECT{0, 0, 0, 0};
    return r;
}

ref_ptr<IKBg> Picture(const char* name) {
    ref_ptr<IKBg> picture = KestLoadBg(name, 5);
    if (picture.get() == nullptr) KestSystemLog().Print(std::string("save screen picture missing: ") + name);
    AvgLogPictureGaps(name, picture.get());
    return picture;
}

ref_ptr<KestBasicButton> MakePatternButton(const char* picture, int32_t parts, const RECT& at) {
    ref_ptr<IKBg> bg = Picture(picture);
    ref_ptr<KestBasicButton> b(new PatternButton(bg.get(), parts, KestUIButton::kMomentary, true));
    b->SetPosition(at.left, at.top, 0);
    return b;
}

ref_ptr<KestBasicButton> MakeScrollButton(const char* picture, const RECT& at) {
    ref_ptr<IKBg> bg = Picture(picture);
    ref_ptr<KestSpriteParts> face(new AvgPatternSprite(bg.get(), 0, true));
    ref_ptr<KestBasicButton> b(new KestBasicButton(face.get(), KestUIButton::kMomentary, true));
    b->SetPosition(at.left, at.top, 0);
    return b;
}

// Page 2 gives "save/data021.sav" to "save/data030.sav". The order matters, because the list
// numbers its entries from 10 x page + 1 upward.
std::vector<std::string> SlotNames(int32_t page) {
    std::vector<std::string> names;
    for (int32_t i = 1; i <= 10; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "save/data%03d.sav", static_cast<int>(10 * page + i));
        names.emplace_back(name);
    }
    return names;
}

// The page of the slot saved last; a value the screen never writes shows page 0.
int32_t FirstPage(IKScPlayer* player) {
    IKCDBNode* global = player != nullptr ? player->GetGlobalNode() : nullptr;
    IKCDBDataLong* last = global != nullptr ? global->FindLong(kLastSave) : nullptr;
    const int32_t value = last != nullptr ? last->Get() : 0;
    // With the value held to 50 the result is 0 to 4, a slot page in both modes: 37 gives 36 / 10
    // = 3, and 50 gives 4.
    if (value < 0 || value > 50) return 0;
    return (value - 1) / 10;  // truncated toward zero: 0 and 1 .. 10 give page 0
}

IKInput* Input() { return KestIfSingleton<IKInput>::Get(IID_KestInputInstance); }
KestRootJob* Root() { return KestIfSingleton<KestRootJob>::Get(IID_KestRootJobInstance); }

void ShowPage(PageRecord& r, bool show) {
    for (KestSprite* s : {static_cast<KestSprite*>(r.list.get()), static_cast<KestSprite*>(r.slider.get()),
                          static_cast<KestSprite*>(r.up.get()), static_cast<KestSprite*>(r.down.get())}) {
        if (s != nullptr) s->SetVisible(show);
    }
}

}  // namespace

AVGSaveLoadScreen::~AVGSaveLoadScreen() = default;

bool AVGSaveLoadScreen::Run(int32_t mode) {
    IKScPlayer* player = AvgGetScPlayer();
    AvgSaveScreenObserver* observer = AvgGetSaveScreenObserver();
    const int32_t pageCount = mode == 0 ? 5 : 7;
    PageRecord pages[kMaxPages];
    ref_ptr<KestBasicButton> pageButtons[kMaxPages];
    // Set by the first successful save, so one run of the screen makes at most one history copy,
    // however many slots are written.
    bool historySaved = false;
    bool result = true;
    std::string loadedPath;

    // Building.
    ref_ptr<IKBg> screen = Picture(kScreenPicture);
    ref_ptr<KestSpriteBg> base = KestCreateSpriteBg();
    base->SetBgCell(screen.get());
    ref_ptr<KestSpriteBg> title;
    if (mode == 0 || mode == 1) {
        const char* layer = mode == 0 ? "%ttl_save" : "%ttl_load";
        ref_ptr<IKBg> picture = Picture(mode == 0 ? "pic/parts/save/ttl_save.pgx" : "pic/parts/save/ttl_load.pgx");
        title = KestCreateSpriteBg();
        title->SetBgCell(picture.get());
        const RECT at = Layer(screen.get(), layer, 0);
        title->SetPosition(at.left, at.top, 0);
        base->AddChild(title.get(), 0);
    }
    ref_ptr<KestBasicButton> close =
        MakePatternButton("pic/parts/save/btn_close.pgx", 0, Layer(screen.get(), "%close", 0));
    base->AddChild(close.get(), kCloseOrder);
    for (int32_t p = 0; p < pageCount; ++p) {
        pageButtons[p] = MakePatternButton("pic/parts/save/btn_page.pgx", p, Layer(screen.get(), "%page", p));
        base->AddChild(pageButtons[p].get(), 0);
    }
    const RECT listRect = Layer(screen.get(), "%list", 0);
    for (int32_t p = 0; p < pageCount; ++p) {
        ref_ptr<AVGSaveDataList> list;
        if (p < 5)
            list = ref_ptr<AVGSaveDataList>(new AVGSaveDataList(SlotNames(p), p));
        else
            list = ref_ptr<AVGSaveDataList>(new AVGSaveDataList(p == 5 ? "history" : "autosave"));
        list->SetPage(p);
        list->SetSize(listRect.right - listRect.left, listRect.bottom - listRect.top);
        list->SetPosition(listRect.left, listRect.top, 0);
        list->SetAllEnabled(mode == 0);  // in save mode every slot, used or empty, can be chosen
        list->SetScrollMargin(14);
        // A slot page has a fixed ten entries, while a title list has as many as there are saves,
        // so only the latter scrolls.
        list->SetScrollAxes(false, p >= 5);
        const KestUISprite::KeyNavigation nav{-1, -5, 0, 0, 0};
        list->SetKeyNavigation(&nav);
        list->SetVisible(false);
        base->AddChild(list.get(), 0);
        pages[p].list = list;
    }
    if (mode == 1) {
        const RECT scroll = Layer(screen.get(), "%scroll", 0);
        RECT track = Layer(screen.get(), "%slid", 0);
        // The layers are in screen picture coordinates, but the track is wanted relative to the
        // slider, which sits at the corner of scroll: with scroll at 700 and the track at 705, the
        // left edge becomes 5.
        track = RECT{track.left - scroll.left, track.top - scroll.top, track.right - scroll.left, track.bottom - scroll.top};
        ref_ptr<IKBg> bar = Picture("pic/parts/save/scr_bar.pgx");
        ref_ptr<IKBg> pick = Picture("pic/parts/save/scr_pick.pgx");
        for (int32_t p = 5; p < 7; ++p) {
            PageRecord& r = pages[p];
            ref_ptr<KestSpriteParts> trackParts(new KestSpritePatternEx(bar.get(), 0, kBarCells, true));
            ref_ptr<KestSpriteParts> thumbParts(new KestSpritePatternEx(pick.get(), 0, kPickCells, true));
            r.slider = ref_ptr<KestBasicSlider>(new KestBasicSlider(trackParts.get(), thumbParts.get(), 0));
            r.slider->SetSize(scroll.right - scroll.left, scroll.bottom - scroll.top);
            r.slider->SetPosition(scroll.left, scroll.top, 0);
            r.slider->SetRangeY(100, 0, 0);
            r.slider->SetVisible(false);
            base->AddChild(r.slider.get(), 0);
            r.list->AttachSlider(r.slider.get(), true);
            r.slider->SetTrackRect(&track);
            r.up = MakeScrollButton("pic/parts/save/scr_up.pgx", Layer(screen.get(), "%up", 0));
            // The sign sets the direction: minus three rows for the up button, plus three for the
            // down button.
            r.list->AttachScrollButton(r.up.get(), -kScrollRows, 0, 0);
            r.up->SetKeyNavigation(nullptr);
            r.up->SetVisible(false);
            base->AddChild(r.up.get(), 0);
            r.down = MakeScrollButton("pic/parts/save/scr_down.pgx", Layer(screen.get(), "%down", 0));
            r.list->AttachScrollButton(r.down.get(), kScrollRows, 0, 0);
            r.down->SetKeyNavigation(nullptr);
            r.down->SetVisible(false);
            base->AddChild(r.down.get(), 0);
            const KestUISprite::KeyNavigation nav{reinterpret_cast<intptr_t>(pageButtons[p].get()), -1, 0, 0, 0};
            r.slider->SetKeyNavigation(&nav);
        }
    }
    ref_ptr<SaveDataPreview> preview(new SaveDataPreview(screen.get()));

    // Opening.
    int32_t current = FirstPage(player);
    if (current >= pageCount) current = 0;
    // Makes page p the shown one: its stored order, its newest entry selected, its button on.
    auto openPage = [&](int32_t p) {
        // The page shown before is not hidden here; a caller that switches must hide it and turn
        // its button off first, while current still names it.
        current = p;
        // Reordering comes before selecting, since SelectNewest scrolls to the entry and a later
        // move would leave the scroll at its old place.
        pages[current].list->ApplyStoredOrder();
        pages[current].list->SelectNewest();
        ShowPage(pages[current], true);
        pageButtons[current]->SetOn(true);
        if (observer != nullptr) observer->OnPage(current, pageCount);
    };
    // The freeze comes before the sprites are added and the fade after the page is open, so the
    // building is not seen. The frame in between gives the lists time to read entries, which
    // become items only as frames run.
    AvgFreezeScreen();
    if (KestRootJob* root = Root()) root->AddChild(base.get(), kBaseOrder);
    KestRunFrame();
    openPage(current);
    AvgCrossFade(200);

    // The entry the preview shows, by page and id (an entry's address is not kept).
    int32_t shownPage = -1;
    int32_t shownId = -1;
    for (;;) {
        bool refocus = false;
        AVGSaveDataList* list = pages[current].list.get();

        if (AVGSaveDataInfo* selected = list->GetSelectedInfo()) {
            if (selected->id != shownId || current != shownPage) {
                base->AddChild(preview.get(), 0);
                preview->SetData(selected->info.get(), selected->number, selected->thumbnail.get());
                shownPage = current;
                shownId = selected->id;
            }
        }

        if (AVGSaveDataInfo* chosen = list->GetConfirmedInfo()) {
            const std::string path = chosen->path;
            // Stays null when the file is missing or cannot be opened. In save mode that only
            // picks the question; in load mode the confirm is then dropped without a question.
            ref_ptr<IKStream> stream;
            if (kp::PathExists(path)) stream = KestOpenStream(path.c_str());
            bool leave = false;
            if (mode == 0) {
                // Chosen before the stream is released, because afterwards the test would no
                // longer tell whether there was a file.
                const char* question =
                    kp::Lit(stream.get() != nullptr ? "上書きセーブしてもよろしいですか？" : "セーブしてもよろしいですか？");
                stream.release();  // the file is about to be replaced
                const bool yes = AvgAskYesNo(question, 0, kDialogOrder, nullptr);
                if (observer != nullptr) observer->OnAsk(question, yes);
                if (yes && player != nullptr) {
                    if (player->SaveToFile(path.c_str(), nullptr) >= 0) {
                        const bool history = !historySaved;
                        if (history) {
                            KestScLogHistoryCopy(player, player->SaveToFolder("history"), "save");
                            historySaved = true;
                        }
                        // Tells the list's UpdateItems to rebuild this slot's item, which was made
                        // from the former contents.
                        chosen->changed = true;
                        // FirstPage reads this number at the next run: after saving slot 37 the
                        // screen opens on page 3.
                        if (IKCDBNode* global = player->GetGlobalNode()) global->GetLong(kLastSave)->Set(chosen->number);
                        if (observer != nullptr) observer->OnSave(path.c_str(), true, history);
                    } else {
                        // The slot, the history copy and the last-saved number stay as they were.
                        KestScLogUnwrittenSave(player, path, "save");
                        if (observer != nullptr) observer->OnSave(path.c_str(), false, false);
                        AvgShowMessage(kp::Lit("セーブに失敗しました"), 0, 3000, kDialogOrder);
                    }
                }
            } else if (stream.get() != nullptr) {
                const char* question = kp::Lit("ロードしてもよろしいですか？");
                const bool yes = AvgAskYesNo(question, 0, kDialogOrder, nullptr);
                if (observer != nullptr) observer->OnAsk(question, yes);
                if (yes && player != nullptr && !AvgSaveLoadsHere(player, stream.get(), path, kDialogOrder)) {
                    // A save that would not load never leaves the session: the screen stays.
                } else if (yes) {
                    if (player != nullptr) player->SetReturnStream(stream.get());
                    loadedPath = path;
                    result = false;
                    leave = true;
                }
            }
            if (leave) break;
            refocus = true;
            // Without this the entry would still count as confirmed in the next turn and be
            // handled again.
            list->SetConfirmItem(-1);
        }

        for (int32_t p = 0; p < kMaxPages; ++p) {
            KestBasicButton* button = pageButtons[p].get();
            // A button that is on and not the current page's is a request to switch. openPage
            // changes current inside this loop, so with two such buttons on, both pages are opened
            // in turn and the higher one stays.
            if (button == nullptr || !button->IsOn() || p == current) continue;
            AvgFreezeScreen();
            ShowPage(pages[current], false);
            // The old button has to go off before openPage moves current; left on, it would ask
            // for its page again.
            pageButtons[current]->SetOn(false);
            openPage(p);
            AvgCrossFade(200);
            refocus = true;
        }
        // current may have changed above, and the focus at the end of the turn must go to the list
        // now shown.
        list = pages[current].list.get();

        if (close->IsOn()) break;
        KestRootJob* root = Root();
        IKInput* input = Input();
        // Cancel counts on release, and not while a sprite holds the capture; a missing root job
        // counts as no capture. Turning the close button on instead of breaking lets one more
        // frame run with the button on.
        if ((root == nullptr || root->GetCaptureSprite() == nullptr) && input != nullptr &&
            (input->GetState(KEST_SC_ACTION_CANCEL) & KEST_INPUT_RELEASED) != 0) {
            close->SetOn(true);  // leaves at the next turn
        }
        KestRunFrame();
        if (refocus) list->SetFocus();
    }

    // Closing.
    AvgFreezeScreen();
    base->RemoveFromParent();
    AvgCrossFade(400);
    // Runs for either result, after the loop, so the last-saved number set there is in the global
    // data by now.
    if (player != nullptr) player->SaveGlobalData();
    if (observer != nullptr) observer->OnResult(result, result ? nullptr : loadedPath.c_str());
    return result;
}
