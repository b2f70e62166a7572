// The planes of a page: which planes changed between two pages, the stage brought to a page,
// the overlay (colour filters, letterbox bars, a placed picture) and the letterbox animation.
#include <cmath>
#include <string>

#include "core/frame_wait.h"
#include "core/guids.h"
#include "core/root_job.h"
#include "core/singleton.h"
#include "data/cdb.h"
#include "data/csv_read.h"
#include "director/kest_sc_director.h"
#include "director/sc_overlay.h"
#include "director/sc_sepia_sprite.h"
#include "render/bg_mng.h"
#include "render/fade_wait.h"
#include "render/scene_fader.h"
#include "render/sf_cross_fade.h"
#include "scenario/sc_player.h"
#include "sprite/sprite_bg.h"
#include "sprite/sprite_box.h"

namespace {

// A null node reads as 0, which makes an absent page look like one with number 0. Callers
// therefore test the previous plane for null where the difference matters, and use -1 for its zoom
// mode.
int32_t LongOf(IKCDBNode* node, const char* path) { return node != nullptr ? node->GetLong(path)->Get() : 0; }

std::string TextOf(IKCDBNode* node, const char* path) {
    if (node == nullptr) return std::string();
    const char* text = node->GetString(path)->Get();
    return text != nullptr ? text : "";
}

IKCDBNode* PlaneNode(IKCDBNode* page) { return page != nullptr ? page->CreateNode("plane") : nullptr; }

// Alpha, position and scale of a placement on a new plane sprite.
void Place(KestSprite* sprite, const KestPlaneInfo& info) {
    // Just the low byte of the alpha counts: 255 stays 255, but 256 becomes 0.
    sprite->SetAlpha(static_cast<uint8_t>(info.alpha & 0xFF));
    sprite->SetPosition(info.x, info.y, 0);
    // 4096 stands for a scale of 1, so 2048 halves the size. At 4096 on both axes no matrix is
    // applied.
    if (info.zoomX != 4096 || info.zoomY != 4096) {
        KestSpriteMatrix matrix;
        matrix.SetScale(static_cast<float>(info.zoomX) / 4096.0f, static_cast<float>(info.zoomY) / 4096.0f);
        matrix.ApplyTo(sprite);
    }
}

void ShowOn(IKScLayer* layer, KestSprite* sprite, int32_t fadeMs) {
    if (layer != nullptr) layer->SetSprite(sprite, fadeMs);
}

}  // namespace

// Splits "name,x,y,alpha"; parts not given keep the defaults of KestOverlayText.
// "a.pgx,10,-20,128" gives x 10, y -20 and alpha 128, while "a.pgx,10" sets x alone.
KestOverlayText KestParseOverlayText(const std::string& text) {
    KestOverlayText out;
    const size_t first = text.find(',');
    // Without a comma, or with one in first place, the whole text is the name and no numbers are
    // read.
    if (first == std::string::npos || first == 0) {
        out.name = text;
        return out;
    }
    out.name = text.substr(0, first);
    int32_t* fields[3] = {&out.x, &out.y, &out.alpha};
    size_t pos = first + 1;
    for (int k = 0; k < 3; ++k) {
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
        const size_t next = text.find(',', pos);
        if (next != std::string::npos && next > pos) {
            out.given[k] = text.substr(pos, next - pos);
            *fields[k] = KestCsvParseInt(out.given[k].c_str());
            pos = next + 1;
            // Text after the comma that ends the third number is kept in dropped: "a,1,2,3,4"
            // leaves "4" there.
            if (k == 2) out.dropped = text.substr(pos);
            continue;
        }
        // For "a,,5" the empty part sets x to 0, "5" goes to dropped, and y and alpha keep their
        // defaults.
        if (next == pos) {
            // An empty part: the reader takes the rest as its number (0) and stops there.
            *fields[k] = KestCsvParseInt(text.c_str() + pos);
            out.dropped = text.substr(pos + 1);
            out.endedAtEmpty = true;
        } else if (pos < text.size()) {
            out.given[k] = text.substr(pos);
            *fields[k] = KestCsvParseInt(out.given[k].c_str());
        }
        // Just a non-empty part ended by a comma leads on to the next one; the last part or an
        // empty part ends the loop.
        break;
    }
    return out;
}

ref_ptr<IKBg> KestCreateLetterboxPicture() {
    ref_ptr<IKBg> picture = KestCreateBgSized(800, 600, true, true);
    if (picture) {
        // Two bars of 75 lines at the top and bottom of the 800 by 600 stage. KestZoomBarPositions
        // ends its entry at y 0 and 525, the same places, so the moving bars and this picture must
        // be changed together.
        const RECT top{0, 0, 800, 75};
        const RECT bottom{0, 525, 800, 600};
        picture->FillArea(0, 255, &top, nullptr, 0);
        picture->FillArea(0, 255, &bottom, nullptr, 0);
    }
    return picture;
}

// Reports what differs without loading pictures or touching the layers: 0x01 event picture, 0x02
// background, 0x04 stands, 0x08 text window, 0x10 overlay. UpdatePlanes uses the same bits except
// 0x08, so a new meaning must suit both.
uint32_t KestScDirector::DiffPlanes(IKCDBNode* page, IKCDBNode* prev) {
    uint32_t flags = 0;
    IKCDBNode* local = player_.get() != nullptr ? player_->GetLocalNode() : nullptr;
    IKCDBDataLong* history = local != nullptr ? local->FindLong("/system/history/active") : nullptr;
    if (history == nullptr || history->Get() != 1) {
        const bool hide = LongOf(page, "page_setting/window/hide") != 0;
        KestScTextWindow* window = GetTextWindow();
        const bool visible = window != nullptr && window->IsVisible();
        // Equal values mean a mismatch: the page hides a window that is visible, or wants one that
        // is not. A null window counts as not visible.
        if (hide == visible) flags |= 0x08;
    }
    IKCDBNode* plane = PlaneNode(page);
    IKCDBNode* prevPlane = PlaneNode(prev);
    const int32_t zoom = LongOf(plane, "zoom/mode");
    // Without a previous page, -1 differs from mode 0 as well, so a first page counts as a zoom
    // change.
    const int32_t prevZoom = prevPlane != nullptr ? LongOf(prevPlane, "zoom/mode") : -1;
    const int32_t cg = LongOf(plane, "cg/no");
    bool cgChanged = prevPlane == nullptr || LongOf(prevPlane, "cg/no") != cg;
    // The postfix matters when the same non-zero event picture stays; a new number has already set
    // the change.
    if (!cgChanged && cg != 0 && TextOf(plane, "cg/view_postfix") != TextOf(prevPlane, "cg/view_postfix")) {
        cgChanged = true;
    }
    if (cgChanged) flags |= 0x01;
    // An event picture hides background and stands, so neither is compared while one is shown.
    if (cg == 0) {
        // Coming from an event picture counts as a change even with the same background number,
        // because UpdatePlanes emptied the background layer for that picture.
        const bool bgChanged = prevPlane == nullptr || LongOf(prevPlane, "cg/no") != 0 ||
                               LongOf(plane, "bg/no") != LongOf(prevPlane, "bg/no");
        if (bgChanged || zoom != prevZoom) flags |= 0x02;
        if (KestStandMng* stands = standMng_.get()) {
            stands->BeginDiff();
            for (int32_t i = 0; i < 10; ++i) {
                stands->DiffStand(i, plane->FindNode(("stand/" + std::to_string(i)).c_str()));
            }
            if (stands->EndDiff()) flags |= 0x04;
        }
        // The zoom mode chooses between normal and enlarged stand files, so a change of mode means
        // new stand sprites even for the same characters.
        if (zoom != prevZoom) flags |= 0x04;
    }
    if (TextOf(plane, "overlap/name") != (prevPlane != nullptr ? TextOf(prevPlane, "overlap/name") : "")) {
        flags |= 0x10;
    }
    return flags;
}

// Applies a page to the layers and returns the bits of the planes it found changed. With an event
// picture the background and stands are taken down; otherwise the event picture layer is emptied
// first and the two are brought up to date. A null page changes nothing.
uint32_t KestScDirector::UpdatePlanes(IKCDBNode* page, IKCDBNode* prev, int32_t fadeMs) {
    uint32_t flags = 0;
    IKCDBNode* plane = PlaneNode(page);
    IKCDBNode* prevPlane = PlaneNode(prev);
    if (plane == nullptr) return 0;
    const int32_t zoom = LongOf(plane, "zoom/mode");
    const int32_t prevZoom = prevPlane != nullptr ? LongOf(prevPlane, "zoom/mode") : -1;
    // In zoom mode the letterbox replaces whatever overlay the page names. The name is written
    // into the page's own data, so later readers see "#obi" too.
    if (zoom != 0) plane->GetString("overlap/name")->Set("#obi");
    // The previous page gets the same name, so that going from one zoomed page to another is not
    // reported as an overlay change.
    if (prevPlane != nullptr && prevZoom != 0) prevPlane->GetString("overlap/name")->Set("#obi");

    // Event picture.
    const int32_t cg = LongOf(plane, "cg/no");
    const int32_t prevCg = prevPlane != nullptr ? LongOf(prevPlane, "cg/no") : cg + 1;
    const std::string postfix = TextOf(plane, "cg/view_postfix");
    KestPlaneInfo cgInfo;
    bool cgChanged = false;
    // The page's plane_info is read when the picture number stays the same, as when just the
    // postfix changes. A new number starts from the default placement in cgInfo.
    if (prevPlane != nullptr && cg == prevCg) {
        if (cg != 0) {
            KestReadPlaneInfo(plane->CreateNode("cg/plane_info"), &cgInfo);
            cgChanged = postfix != TextOf(prevPlane, "cg/view_postfix");
        }
    } else {
        cgChanged = true;
    }
    if (cgChanged) {
        if (cg != 0) {
            ref_ptr<KestSprite> sprite = CreateCgSprite(cg, true, postfix.empty() ? nullptr : postfix.c_str());
            if (sprite) Place(sprite.get(), cgInfo);
            ShowOn(GetLayer("cg"), sprite.get(), fadeMs);
        }
        // The bit is also set when the event picture goes away; the layer itself is then emptied
        // in the branch for pages without one.
        flags |= 0x01;
    }

    KestStandMng* stands = standMng_.get();
    if (cg != 0) {
        // The event picture covers the background and every stand.
        ShowOn(GetLayer("bg"), nullptr, fadeMs);
        if (stands != nullptr) {
            stands->HideStands(true);
            // Clearing the marks and setting none before CollectLeaving means that no character is
            // marked as staying.
            stands->ClearMarks();
            stands->CollectLeaving();
        }
    } else {
        ShowOn(GetLayer("cg"), nullptr, fadeMs);
        const int32_t bg = LongOf(plane, "bg/no");
        const bool prevShowedCg = prevPlane != nullptr && prevCg != 0;
        const bool bgChanged = prevShowedCg || prevPlane == nullptr || bg != LongOf(prevPlane, "bg/no");
        KestPlaneInfo bgInfo;
        // As with event pictures, the stored placement is used when the same background is
        // rebuilt, which happens on a zoom change; a new background gets the defaults.
        if (!bgChanged && bg != 0) KestReadPlaneInfo(plane->CreateNode("bg/plane_info"), &bgInfo);
        if (bgChanged || zoom != prevZoom) {
            if (bg != 0) {
                // The zoom mode doubles as the defocus level, so the background is blurred while
                // zoomed. That is why a change of zoom alone rebuilds this sprite.
                ref_ptr<KestSprite> sprite = CreateBgSprite(bg, zoom);
                if (sprite) Place(sprite.get(), bgInfo);
                ShowOn(GetLayer("bg"), sprite.get(), fadeMs);
            } else {
                ShowOn(GetLayer("bg"), nullptr, fadeMs);
            }
            flags |= 0x02;
        }
        flags |= UpdateStandPlanes(plane, prevPlane, zoom, prevZoom, fadeMs);
    }

    // Overlay: rebuilt whether its name changed or not.
    const std::string overlay = TextOf(plane, "overlap/name");
    if (overlay != (prevPlane != nullptr ? TextOf(prevPlane, "overlap/name") : "")) flags |= 0x10;
    if (IKScLayer* layer = GetLayer("ov")) layer->SetSprite(CreateOverlaySprite(overlay).get(), fadeMs);
    return flags;
}

// Compares the ten slots with the previous page and replaces the stands that differ. The order
// matters: old marks are cleared, the characters on this page are marked, and CollectLeaving runs
// last on the finished set of marks.
uint32_t KestScDirector::UpdateStandPlanes(IKCDBNode* plane, IKCDBNode* prevPlane, int32_t zoom, int32_t prevZoom,
                                           int32_t fadeMs) {
    KestStandMng* stands = standMng_.get();
    if (stands == nullptr) return 0;
    uint32_t flags = 0;
    stands->HideStands(false);
    stands->ClearMarks();
    for (int32_t i = 0; i < 10; ++i) {
        const std::string key = "stand/" + std::to_string(i);
        IKCDBNode* n = plane->FindNode(key.c_str());
        IKCDBNode* p = prevPlane != nullptr ? prevPlane->FindNode(key.c_str()) : nullptr;
        if (n == nullptr && p == nullptr) continue;
        std::string name;
        std::string cloth;
        int32_t face = 0;
        bool changed = false;
        // While zoomed, slot 0 alone is shown. The other slots keep an empty name, so they get no
        // new sprite and no mark, though a character who stood there before still counts as a
        // change.
        if (n != nullptr && (zoom == 0 || i == 0)) {
            name = TextOf(n, "name");
            cloth = TextOf(n, "cloth");
            face = LongOf(n, "face");
        }
        if ((n != nullptr) != (p != nullptr)) {
            changed = true;
        } else if (n != nullptr) {
            if (name != TextOf(p, "name") || cloth != TextOf(p, "cloth") || face != LongOf(p, "face")) {
                changed = true;
            } else if (!name.empty()) {
                // The same character, cloth and face can still have moved, faded or been scaled,
                // so the placements are compared too.
                KestPlaneInfo a;
                KestPlaneInfo b;
                KestReadPlaneInfo(n->FindNode("plane_info"), &a);
                KestReadPlaneInfo(p->FindNode("plane_info"), &b);
                changed = a.alpha != b.alpha || a.x != b.x || a.y != b.y || a.zoomX != b.zoomX || a.zoomY != b.zoomY;
            }
        }
        if (changed || zoom != prevZoom) {
            // An empty name sets the bit without a new sprite; removing the old one is left to
            // CollectLeaving. A non-empty name also guarantees that n is not null.
            if (!name.empty()) {
                ref_ptr<KestSprite> sprite = CreateStandSprite(name.c_str(), cloth.c_str(), face, zoom, 0);
                stands->SetStand(sprite.get(), i, fadeMs, n);
            }
            flags |= 0x04;
        }
        // Marks go by name, not slot, and unchanged stands are marked as well, so a character who
        // moves from slot 1 to slot 2 is still marked on this page.
        if (!name.empty()) stands->MarkStand(name.c_str());
    }
    stands->CollectLeaving();
    return flags;
}

// Names with "#" that are listed here are built-in effects; other text is read as a picture with
// its placement. An empty name gives an empty reference, with which UpdatePlanes clears the
// overlay layer.
ref_ptr<KestSprite> KestScDirector::CreateOverlaySprite(const std::string& overlay) {
    if (overlay.empty()) return ref_ptr<KestSprite>();
    if (overlay == "#sep" || overlay == "#mono") {
        // The two filters differ in their table picture alone; the sprite that applies it covers
        // the whole 800 by 600 stage.
        ref_ptr<IKBg> table = KestLoadBg(overlay == "#sep" ? "pic/sys/sep.pgx" : "pic/sys/mono.pgx", 5);
        ref_ptr<KestSprite> sprite(new KestScSepiaSprite(table.get()));
        sprite->SetSize(800, 600);
        return sprite;
    }
    ref_ptr<KestSpriteBg> sprite = KestCreateSpriteBg();
    if (!sprite) return ref_ptr<KestSprite>();
    if (overlay == "#obi") {
        ref_ptr<IKBg> bars = KestCreateLetterboxPicture();
        if (bars) sprite->SetBgCell(bars.get());
        return ref_ptr<KestSprite>(sprite);
    }
    const KestOverlayText fields = KestParseOverlayText(overlay);
    ref_ptr<IKBg> picture = KestLoadStagePicture(fields.name, player_.get());
    if (picture) sprite->SetBgCell(picture.get());
    sprite->SetOriginFlags(KestSprite::kOriginCenterX | KestSprite::kOriginCenterY);
    const float* origin = sprite->ResolveOrigin();
    // x and y are offsets from the stage centre at 400, 300. With a resolved origin of 200, 150,
    // an offset of 10, -20 gives position 210, 130.
    sprite->SetPosition(static_cast<int32_t>(400 + fields.x - origin[0]), static_cast<int32_t>(300 + fields.y - origin[1]),
                        0);
    sprite->SetAlpha(static_cast<uint8_t>(fields.alpha & 0xFF));
    return ref_ptr<KestSprite>(sprite);
}

// The letterbox bars' y while they enter (mode != 0) or leave, t ms into a T ms animation.
void KestZoomBarPositions(int32_t mode, int32_t t, int32_t total, int32_t* top, int32_t* bottom) {
    const int32_t c = t < 0 ? 0 : (t > total ? total : t);
    // u rises from 0 to 1 along a quarter sine wave, so the bars start fast and slow down. Halfway
    // through, u is about 0.707, and an entering top bar stands at y -21, the bottom one at 546.
    const float u = std::sin(static_cast<float>(c) / static_cast<float>(total) * 3.141592f * 0.5f);
    if (mode != 0) {
        *top = t >= total ? 0 : (t < 0 ? -75 : static_cast<int32_t>(-(1.0f - u) * 75.0f));
        *bottom = t >= total ? 525 : (t < 0 ? 600 : static_cast<int32_t>(525.0f * u + 600.0f * (1.0f - u)));
    } else {
        *top = t >= total ? -75 : (t < 0 ? 0 : static_cast<int32_t>(-75.0f * u));
        *bottom = t >= total ? 600 : (t < 0 ? 525 : static_cast<int32_t>(600.0f * u + 525.0f * (1.0f - u)));
    }
}

// Plays the change of zoom mode and returns when it is over, running frames itself meanwhile. The
// bars move while the scene fader is running, so a fade must already be under way when this is
// called; otherwise the loop is passed over.
void KestScDirector::ZoomPlanes(IKCDBNode* page, IKCDBNode* prev) {
    IKCDBNode* plane = PlaneNode(page);
    IKCDBNode* prevPlane = PlaneNode(prev);
    if (plane == nullptr) return;
    const int32_t mode = LongOf(plane, "zoom/mode");
    const int32_t prevMode = prevPlane != nullptr ? LongOf(prevPlane, "zoom/mode") : -1;
    const int32_t time = LongOf(plane, "zoom/time");
    if (mode == prevMode) return;
    KestRootJob* root = KestIfSingleton<KestRootJob>::Get(IID_KestRootJobInstance);
    KestScTextWindow* window = GetTextWindow();
    // The text window moves to the root job, where the bars are added too. It has to go back under
    // the root sprite at the end of this method.
    if (root != nullptr && window != nullptr) root->AddChild(window, 10002);
    ref_ptr<KestSpriteBox> bars[2] = {KestCreateSpriteBox(), KestCreateSpriteBox()};
    for (ref_ptr<KestSpriteBox>& bar : bars) {
        if (!bar) continue;
        bar->SetSize(800, 75);
        bar->SetColor(KestColor{0, 0, 0, 255});
        // y 600 is just below the stage, so a bar stays out of sight until the loop places it.
        bar->SetPosition(0, 600, 0);
        if (root != nullptr) root->AddChild(bar.get(), 10001);
    }
    ref_ptr<KestSpriteBg> letterbox = KestCreateSpriteBg();
    if (mode != 0) {
        ref_ptr<IKBg> picture = KestCreateLetterboxPicture();
        if (letterbox && picture) letterbox->SetBgCell(picture.get());
        if (root != nullptr && letterbox) root->AddChild(letterbox.get(), 82);
    } else {
        ShowOn(GetLayer("ov"), nullptr, 0);
        // Clearing the page's own overlay name keeps UpdatePlanes from building the bars again
        // from the "#obi" it may have written there.
        page->GetString("/plane/overlap/name")->Set("");
    }
    const int32_t total = time != 0 ? time : 1800;
    KestTimeCounter counter;
    IKSceneFader* fader = KestGetSceneFader();
    // The end of the fade ends the loop, not the animation time. If the fade lasts longer, the
    // bars rest at their end positions; if it is shorter, they are taken away on their way.
    while (fader != nullptr && fader->IsRunning()) {
        int32_t top = 0;
        int32_t bottom = 0;
        KestZoomBarPositions(mode, counter.GetTime(), total, &top, &bottom);
        if (bars[0]) bars[0]->SetPosition(0, top, 0);
        if (bars[1]) bars[1]->SetPosition(0, bottom, 0);
        KestRunFrame();
    }
    KestRunFrame();
    if (fader != nullptr) fader->Start();
    KestRunFrame();
    for (ref_ptr<KestSpriteBox>& bar : bars) {
        if (bar) bar->RemoveFromParent();
    }
    // The finished letterbox leaves the root job before the overlay layer takes it, so it is not
    // attached in both places. On leaving zoom the same sprite has no cell and shows no bars.
    if (letterbox) letterbox->RemoveFromParent();
    ShowOn(GetLayer("ov"), letterbox.get(), 0);
    KestFadeAndWait(new SfCrossFade(4), 0);
    if (window != nullptr && rootSprite_.get() != nullptr) rootSprite_->AddChild(window, 100);
}

