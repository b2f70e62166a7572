// kesttool text render: draws marked-up text with a text sprite onto one headless frame.
//
//   kesttool text render out.png --style s1 --width 400 "<漢字=かんじ>の読み"
//
// The text (UTF-8) is turned into CP932 and added with AddText to a text sprite at (20, 20)
// of width W (default 760) that grows in height; the whole text is revealed and drawn onto an
// 800 x 600 frame of opaque grey. Prints "<out.png>: <n> characters, <l> lines"; a markup
// error ends with status 1.
#include <cstdio>
#include <string>

#include "platform/echo_text.h"
#include "core/counter.h"
#include "core/guids.h"
#include "core/interface_mng.h"
#include "core/root_job.h"
#include "platform/text.h"
#include "render/bg.h"
#include "render/draw_target.h"
#include "sprite/font.h"
#include "game/font_sets.h"
#include "sprite/style_tags.h"
#include "sprite/text_sprite.h"
#include "tools/common/default_fonts.h"
#include "tools/kesttool/command.h"
#include "tools/kesttool/picture_file.h"

namespace {

// The style strings of the game's font sets, by option name.
const char* StyleTags(const std::string& name) {
    if (name == "s1") return AVG_STYLE_S1;
    if (name == "s2") return AVG_STYLE_S2;
    if (name == "s3") return AVG_STYLE_S3;
    if (name == "s4") return AVG_STYLE_S4;
    if (name == "s5") return AVG_STYLE_S5;
    return nullptr;
}

ref_ptr<IKFont> SystemFont(int32_t height, const char* utf8Face) {
    ref_ptr<IKFont> font;
    if (FAILED(KestCreateInstance<IKFont>(CLSID_KestFont, font)) || font.get() == nullptr) return font;
    font->Create(height, kp::Lit(utf8Face), 4);
    return font;
}

// Publishes a font maker and a counter, and registers the two default font sets: as the
// engine's start-up does, or with one of the game's style strings on 24 and 10 pixel fonts.
bool SetUpFonts(const std::string& style, std::string& error) {
    if (!KestPublishDefaultFonts(error)) return false;
    ref_ptr<IKCounter> counter;
    if (SUCCEEDED(KestCreateInstance<IKCounter>(CLSID_KestCounter, counter)) && counter.get() != nullptr) {
        KestRegisterInstance(IID_KestCounterInstance, counter.get());
    }
    if (style == "default") return true;
    const char* tags = StyleTags(style);
    if (tags == nullptr) {
        error = "unknown style \"" + style + "\" (default, s1 ... s5)";
        return false;
    }
    ref_ptr<IKFont> text = SystemFont(24, "ＭＳ ゴシック");
    ref_ptr<IKFont> ruby = SystemFont(10, "ＭＳ ゴシック");
    KestRegisterFontSet(FONTSET_DefaultText, text.get(), tags);
    KestRegisterFontSet(FONTSET_DefaultRuby, ruby.get(), tags);
    return true;
}

int RunText(const kesttool::Args& a) {
    if (a.size() < 3 || a[0] != "render") return kesttool::UsageError("text");
    std::string style = "default";
    uint32_t width = 760;
    size_t i = 2;
    for (; i + 1 < a.size(); i += 2) {
        if (a[i] == "--style") {
            style = a[i + 1];
            if (style != "default" && StyleTags(style) == nullptr)
                return kesttool::Misuse("unknown style \"" + style + "\" (default, s1 ... s5)");
        } else if (a[i] == "--width") {
            if (!kesttool::ParseU32(a[i + 1], width) || width == 0 || width > 780) {
                return kesttool::Misuse("bad value for --width: " + a[i + 1]);
            }
        } else {
            break;
        }
    }
    if (i + 1 != a.size()) return kesttool::UsageError("text");
    std::string cp932;
    if (!kp::Utf8ToSjis(a[i], cp932)) return kesttool::Misuse("the text is not UTF-8 that CP932 can hold");
    std::string error;
    if (!SetUpFonts(style, error)) return kesttool::Fail(error);

    ref_ptr<KestTextSprite> sprite(new KestTextSprite());
    sprite->SetPosition(20, 20, 0);
    sprite->SetSize(static_cast<int32_t>(width), 0);
    sprite->SetAutoSize(false, true);
    if (FAILED(sprite->AddText(cp932.c_str()))) return kesttool::Fail("markup error in the text");
    // Lay out and make the glyph sprites before the frame, so the one frame draws them.
    sprite->UpdateReveal();
    sprite->RevealAll();
    for (const KestTextCharRecord& c : sprite->GetChars()) {
        if (c.container.get() != nullptr) c.container->OnFrame();
    }

    ref_ptr<KestRootJob> root(new KestRootJob());
    const int32_t size[2] = {800, 600};
    if (FAILED(root->Init(size))) return kesttool::Fail("the draw target class is not available");
    root->GetDrawTarget()->SetClearColor(0xFF808080u);
    root->SetDrawTarget(root->GetDrawTarget(), true);
    root->AddChild(sprite.get(), 0);
    root->FramePass();
    const bool written = kesttool::WritePictureFile(root->GetDrawTarget()->GetPicture(), a[1], error);
    size_t characters = 0;
    for (const KestTextCharRecord& c : sprite->GetChars()) characters += (c.flags & KEST_TC_LINEBREAK) ? 0 : 1;
    const size_t lines = sprite->GetLines().size();
    root->RemoveAllChildren();
    if (!written) return kesttool::Fail(error);
    std::printf("%s: %zu characters, %zu lines\n", kp::EchoText(a[1]).c_str(), characters, lines);
    return 0;
}

}  // namespace

KESTTOOL_COMMAND("text", "text render <out.png> [--style default|s1|s2|s3|s4|s5] [--width W] \"<text>\"",
                 "Draws marked-up text with a text sprite onto one frame and says its characters and lines.",
                 "text render out.png --style s1 --width 400 \"<漢字=かんじ>の読み\"",
                 RunText);
