// kesttool game number <game folder> <out.png> <value> [--picture NAME] [--digits N] [--min M]
//                      [--max M] [--align right|left|centre] [--pitch P[,G]] [--size WxH]
//                      [--separators NAME,X,Y] [--count-to V]
//   draws the number (after the animated count with --count-to) over black at (10, 10) with
//   digit sprites from the picture (default "pic/parts/save/dig_s.pgx"; the pitch defaults to
//   the cell width, the size to the extent of the shown digits) and prints
//   "value <v> digits <s> extent <w>x<h>" and one "digit <i> x <x>" line per shown digit.
// kesttool game listframe <game folder> <out.png> <picture> <W>x<H> [--cursor]
//   builds the select frame of a list item (or the list's cursor border) around a content of
//   W x H, writes it (the frame as a picture; the cursor as the screen it draws on, its content
//   area at (100, 100)) and prints "zoom L,T,R,B select L,T,R,B built <w>x<h>".
// Both set the game up as the game does (the folder's aliases, the fonts, the scenario player).
#include "tools/kesttool/game_widgets.h"

#include <cstdio>
#include <string>
#include <vector>

#include "core/factory.h"
#include "core/frame_wait.h"
#include "core/guids.h"
#include "core/root_job.h"
#include "core/singleton.h"
#include "core/window.h"
#include "game/avg_list.h"
#include "game/number_sprite.h"
#include "platform/present.h"
#include "render/bg.h"
#include "render/bg_mng.h"
#include "render/fade_wait.h"
#include "screens/digit_sprite.h"
#include "sprite/sprite_bg.h"
#include "tools/common/game_setup.h"
#include "tools/kesttool/picture_file.h"
#include "tools/kesttool/pixel_args.h"
#include "tools/kesttool/error_boxes.h"
#include "tools/kesttool/scenario_trace.h"

namespace kesttool {

namespace {

// The game set up on the folder with the logo's frozen picture gone, its root job in `root`. 0,
// or the status of the failure line.
int StartGame(KestGameSetup& game, KestRootJob*& root) {
    if (const auto ended = StartGameRun(game)) return *ended;
    KestSkipFade();
    root = KestIfSingleton<KestRootJob>::Get(IID_KestRootJobInstance);
    return root != nullptr ? 0 : Fail("no root job");
}

bool CaptureScreen(KestGameSetup& game, const std::string& png) {
    IKWindow* main = game.App()->GetWindow();
    return main != nullptr && kp::CaptureFrame(main->GetHandle(), png);
}

std::string RectText(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

struct NumberOptions {
    std::string picture = "pic/parts/save/dig_s.pgx";
    int32_t digits = -1;  // -1: the sprite's default
    bool hasMin = false, hasMax = false;
    int64_t minimum = 0, maximum = 0;
    int32_t align = NumberSprite::kAlignRight;
    int32_t pitch = -1, gap = 0;  // pitch -1: the cell width
    int32_t width = 0, height = 0;
    std::string separator;
    int32_t separatorX = 0, separatorY = 0;
    bool countTo = false;
    int64_t target = 0;
};

}  // namespace

int RunGameNumber(const Args& a) {
    if (a.size() < 4) return UsageError("game");
    int64_t value = 0;
    if (!ParseI64(a[3], value)) return Misuse("bad value: " + a[3]);
    NumberOptions o;
    for (size_t i = 4; i < a.size(); ++i) {
        if (i + 1 >= a.size()) return UsageError("game");
        const std::string& key = a[i];
        const std::string& v = a[++i];
        bool ok = true;
        if (key == "--picture") {
            o.picture = v;
        } else if (key == "--digits") {
            // The sprite clamps a count beyond what it can show: say so instead of drawing another.
            if (!ParseI32(v, o.digits) || o.digits < 1 || o.digits > NumberSprite::kMaxDigits)
                return Misuse("--digits takes 1 to " + std::to_string(NumberSprite::kMaxDigits) + ": " + v);
        } else if (key == "--min") {
            ok = o.hasMin = ParseI64(v, o.minimum);
        } else if (key == "--max") {
            ok = o.hasMax = ParseI64(v, o.maximum);
        } else if (key == "--align") {
            o.align = v == "right" ? 0 : v == "left" ? 1 : v == "centre" ? 2 : -1;
            ok = o.align >= 0;
        } else if (key == "--pitch") {
            std::vector<int32_t> pg;
            ok = v.find(',') == std::string::npos ? ParseI32(v, o.pitch) : ParseI32List(v, 2, pg);
            if (ok && pg.size() == 2) {
                o.pitch = pg[0];
                o.gap = pg[1];
            }
            // A negative pitch would read as none given (the cell width).
            if (ok && o.pitch < 0) return Misuse("--pitch takes a pitch from 0: " + v);
        } else if (key == "--size") {
            ok = ParseSize(v, o.width, o.height);
        } else if (key == "--separators") {
            const size_t c1 = v.find(',');
            const size_t c2 = c1 == std::string::npos ? c1 : v.find(',', c1 + 1);
            ok = c2 != std::string::npos && ParseI32(v.substr(c1 + 1, c2 - c1 - 1), o.separatorX) &&
                 ParseI32(v.substr(c2 + 1), o.separatorY);
            if (ok) o.separator = v.substr(0, c1);
        } else if (key == "--count-to") {
            ok = o.countTo = ParseI64(v, o.target);
        } else {
            return UsageError("game");
        }
        if (!ok) return Misuse("bad value for " + key + ": " + v);
    }
    // The sprite takes the bounds in turn: a minimum above the maximum would show neither.
    if (o.hasMin && o.hasMax && o.minimum > o.maximum) {
        return Misuse("--min takes a value up to --max: " + std::to_string(o.minimum) + " is above " + std::to_string(o.maximum));
    }

    std::string folder;
    if (const int status = EnterScenarioFolder(a[1], folder)) return status;
    KestGameSetup game(folder);
    KestRootJob* root = nullptr;
    if (const int status = StartGame(game, root)) return status;
    ref_ptr<IKBg> strip = KestLoadBg(o.picture.c_str(), 0);
    if (!strip) return Fail("the digit picture does not open: " + o.picture);
    ref_ptr<IKFactory> factory(new KestFactory2<DigitSprite, SimpleDigitSprite>());
    ref_ptr<NumberSprite> number(new NumberSprite(factory.get(), o.picture.c_str(), 0, 0));
    SIZE cell{};
    number->GetExtent(&cell, 1);
    number->SetPitch(o.pitch >= 0 ? o.pitch : static_cast<int32_t>(cell.cx), o.gap);
    if (o.digits >= 0) number->SetDigitCount(o.digits);
    if (o.hasMax) number->SetMaxValue(o.maximum);
    if (o.hasMin) number->SetMinValue(o.minimum);
    number->SetAlignment(o.align);
    if (!o.separator.empty()) {
        ref_ptr<IKBg> separator = KestLoadBg(o.separator.c_str(), 0);
        if (!separator) return Fail("the separator picture does not open: " + o.separator);
        number->SetSeparators(separator.get(), o.separatorX, o.separatorY);
    }
    number->SetValue(value, false);
    number->SetPosition(10, 10, 0);
    auto sizeToExtent = [&]() {
        if (o.width > 0) {
            number->SetSize(o.width, o.height);
            return;
        }
        SIZE e{};
        number->GetExtent(&e, number->GetSignificantDigits());
        number->SetSize(static_cast<int32_t>(e.cx), static_cast<int32_t>(e.cy));
    };
    sizeToExtent();
    root->AddChild(number.get(), 100);
    if (o.countTo) {
        number->AddValue(o.target - number->GetValue(), true);
        for (int32_t frames = 0; number->GetPendingDelta() != 0; ++frames) {
            if (frames > 100000) return Fail("the count did not end");
            KestRunFrame();
        }
        sizeToExtent();
    }
    KestRunFrame();
    KestRunFrame();
    const bool written = CaptureScreen(game, a[2]);
    SIZE extent{};
    const int32_t shown = number->GetSignificantDigits();
    number->GetExtent(&extent, shown);
    std::printf("value %lld digits %d extent %ldx%ld\n", static_cast<long long>(number->GetValue()), shown,
                static_cast<long>(extent.cx), static_cast<long>(extent.cy));
    const auto& digits = number->GetDigits();
    for (int32_t i = 0; i < shown && i < static_cast<int32_t>(digits.size()); ++i) {
        std::printf("digit %d x %d\n", i, static_cast<int32_t>(digits[i]->GetPosition()[0]));
    }
    number->RemoveFromParent();
    if (!written) return Fail(CannotWrite(a[2]));
    return 0;
}

int RunGameListFrame(const Args& a) {
    if (a.size() < 5 || a.size() > 6 || (a.size() == 6 && a[5] != "--cursor")) return UsageError("game");
    int32_t w = 0, h = 0;
    if (!ParseSize(a[4], w, h)) return Misuse("bad size " + a[4] + " (WxH)");
    const bool cursor = a.size() == 6;
    std::string folder;
    if (const int status = EnterScenarioFolder(a[1], folder)) return status;
    KestGameSetup game(folder);
    KestRootJob* root = nullptr;
    if (const int status = StartGame(game, root)) return status;
    ref_ptr<IKBg> picture = KestLoadBg(a[3].c_str(), 0);
    if (!picture) return Fail("the frame picture does not open: " + a[3]);

    ref_ptr<AvgSelectSprite> sprite;
    ref_ptr<AvgSelectBox> box;
    if (cursor) {
        sprite = ref_ptr<AvgSelectSprite>(new AvgSelectSprite(picture.get()));
        sprite->SetPosition(100, 100, 0);
        sprite->SetSize(w, h);
        root->AddChild(sprite.get(), 100);
        KestRunFrame();
        KestRunFrame();
        box = ref_ptr<AvgSelectBox>(sprite->GetBox());
    } else {
        box = ref_ptr<AvgSelectBox>(new AvgSelectBox(picture.get()));
        box->SetSize(SIZE{w, h});
    }
    IKBg* built = box->GetPicture();
    const SIZE* size = built != nullptr ? built->GetSize() : nullptr;
    bool written = false;
    std::string error;
    if (cursor) {
        written = CaptureScreen(game, a[2]);
        sprite->RemoveFromParent();
    } else if (built != nullptr) {
        written = WritePictureFile(built, a[2], error);
    }
    std::printf("zoom %s select %s built %ldx%ld\n", RectText(box->GetZoomMargins()).c_str(),
                RectText(box->GetSelectMargins()).c_str(), size != nullptr ? static_cast<long>(size->cx) : 0L,
                size != nullptr ? static_cast<long>(size->cy) : 0L);
    if (!written) return Fail(error.empty() ? CannotWrite(a[2]) : error);
    return 0;
}

}  // namespace kesttool
