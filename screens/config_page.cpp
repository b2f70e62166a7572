// The settings and volume pages: their layout values and rows, one table per page, and
// AvgOpenConfigPage, which builds, fills and runs one.
#include "screens/config_page.h"

#include <vector>

#include "platform/text.h"
#include "render/bg_mng.h"
#include "screens/avg_config_page.h"

namespace {

// Describes the settings and volume pages as tables and turns the chosen table into rows of an
// AvgConfigPage. AvgOpenConfigPage creates the page, AvgDefineConfigPage sets its layout and walks
// the table, adding a heading and a control per line, and Run then takes over. Adding or
// reordering a setting is mostly a matter of editing a table, since rows are added in table order.
struct Choice {
    const char* text;  // shown (UTF-8); the star marks the default on screen
    const char* value;
    // Each list in the tables flags one choice. The star in the text is separate data, so moving a
    // default means changing both the flag and the star.
    bool isDefault;
};

// The kind decides which of the fields are used: a list reads its choices, while the two slider
// kinds read the numbers and the sample name.
struct Line {
    const char* heading;  // UTF-8
    const char* key;      // UTF-8
    AvgConfigPage::RowKind kind;
    std::vector<Choice> choices;  // option lists
    // List() leaves all four at 0 and Slider() fixes the step at 1, so a slider from -10 to 0 has
    // eleven positions.
    int32_t min, max, step, def;  // sliders
    const char* sample;
};

using K = AvgConfigPage::RowKind;

Line List(const char* heading, const char* key, std::vector<Choice> choices) {
    return Line{heading, key, K::kList, std::move(choices), 0, 0, 0, 0, nullptr};
}
// Serves both slider kinds; K::kSample additionally gets the sample button's picture when the row
// is added.
Line Slider(const char* heading, const char* key, K kind, int32_t min, int32_t max, int32_t def, const char* sample) {
    return Line{heading, key, kind, {}, min, max, 1, def, sample};
}

// Built on the first call and kept until the program ends, so the returned reference and the
// literals it points to stay valid while rows are added.
const std::vector<Line>& SettingsLines() {
    static const std::vector<Line> lines = {
        List("ディスプレーモード", "/config/screen/screen",
         {{"ウインドウモード★", "window", true}, {"フルスクリーンモード(16bit)", "full16", false}, {"フルスクリーンモード(32bit)", "full32", false}}),
        List("文字速度", "/config/screen/text_speed", {{"高速", "high", false}, {"通常★", "normal", true}}),
        List("画面演出", "/config/screen/screen_effect", {{"高速", "high", false}, {"通常★", "normal", true}}),
        List("テキストウィンドウ濃度", "/config/screen/textwindow_alpha",
         {{"濃い", "1", false}, {"通常★", "0", true}, {"薄い", "-1", false}}),
        List("マウスカーソル自動移動", "/config/screen/mouse_move", {{"有り", "enable", false}, {"無し★", "disable", true}}),
        List("マウスカーソル自動消去", "/config/screen/mouse_hide",
         {{"２秒", "2sec", false}, {"５秒★", "5sec", true}, {"１０秒", "10sec", false}, {"無し", "disable", false}}),
        List("メッセージスキップ", "/config/avg/message_skip", {{"既読メッセージのみ★", "readonly", true}, {"すべて", "all", false}}),
        List("履歴表示時、画面表示も変更する", "/config/history/screen_replay",
         {{"有効★", "enable", true}, {"無効", "disable", false}}),
        List("履歴表示時、音声を自動再生する", "/config/history/voice_auto_replay",
         {{"有効★", "enable", true}, {"無効", "disable", false}}),
        Slider("オートプレイでの改ページウェイト", "/config/avg/autoplay_speed", K::kSlider, -5, 5, 0, "autoplay_spd"),
        List("ＣＰＵ使用率", "/config/system/cpu_share",
         {{"低い", "-2", false}, {"低め", "-1", false}, {"通常★", "0", true}, {"高め", "1", false}, {"高い", "2", false}, {"制御無し", "max", false}}),
        List("セーブデータ履歴最大数", "/config/system/max_save/history",
         {{"無制限", "infinite", false}, {"５００", "500", false}, {"２００", "200", false}, {"１００★", "100", true}, {"５０", "50", false}, {"無し", "0", false}}),
        List("オートセーブ履歴最大数", "/config/system/max_save/autosave",
         {{"無制限", "infinite", false}, {"１００", "100", false}, {"３０", "30", false}, {"２０★", "20", true}, {"１０", "10", false}, {"無し", "0", false}}),
        List("マウス右ボタンカスタマイズ", "/config/key_config/right_button",
         {{"メッセージスキップ", "message_skip", false}, {"システムメニュー★", "system_menu", true}, {"ウインドウ消去", "window_hide", false},
          {"次の選択肢へ飛ばす", "skip_to_menu", false}, {"オートプレイ", "autoplay", false}, {"ミュート切り替え", "mute_switch", false}}),
        List("マウス中ボタンカスタマイズ", "/config/key_config/middle_button",
         {{"メッセージスキップ", "message_skip", false}, {"システムメニュー", "system_menu", false}, {"ウインドウ消去", "window_hide", false},
          {"次の選択肢へ飛ばす", "skip_to_menu", false}, {"オートプレイ★", "autoplay", true}, {"ミュート切り替え", "mute_switch", false}}),
    };
    return lines;
}

// The music line is a plain slider, the other volume lines carry a sample button, and the last
// line is an option list. The defaults lie inside each slider's range, with 0 as the top of the
// scale.
const std::vector<Line>& VolumeLines() {
    static const std::vector<Line> lines = {
        Slider("音楽ボリューム", "/config/volume/bgm", K::kSlider, -10, 0, -5, "bgm"),
        Slider("効果音ボリューム", "/config/volume/se", K::kSample, -10, 0, -2, "se"),
        Slider("音声ボリューム", "/config/volume/voice", K::kSample, -10, 0, -2, "voice"),
        Slider("ヌエリ", "/config/volume/name/ヌエリ", K::kSample, -10, 0, 0, "dravin"),
        Slider("ルサネ", "/config/volume/name/ルサネ", K::kSample, -10, 0, 0, "lusane"),
        Slider("ミラド", "/config/volume/name/ミラド", K::kSample, -10, 0, 0, "mirado"),
        Slider("ペリセ", "/config/volume/name/ペリセ", K::kSample, -10, 0, 0, "pelice"),
        Slider("トバネ", "/config/volume/name/トバネ", K::kSample, -10, 0, 0, "tovane"),
        Slider("その他女性", "/config/volume/name/その他女性", K::kSample, -10, 0, 0, "etc"),
        Slider("その他男性", "/config/volume/name/その他男性", K::kSample, -10, 0, 0, "etc_m"),
        List("音声再生時の音楽音量", "/config/avg/music_over_voice",
         {{"大幅に下げる", "down_more", false}, {"少し下げる", "down", false}, {"下げない★", "disable", true}}),
    };
    return lines;
}

void SetLayout(AvgConfigPage& p, bool settings) {
    p.contentWidth = 660;
    // The settings table has 15 lines, and 15 times its line height of 32 is the 480 used here.
    // Adding a settings line means looking at these numbers again.
    p.contentHeight = settings ? 480 : 240;
    p.windowX = settings ? 60 : 50;
    p.windowY = settings ? 10 : 100;
    p.columnUnit = settings ? 22 : 20;
    p.lineHeight = settings ? 32 : 30;
    p.columnOverride = -1;
    p.headingColumn = 0;
    // Option lists and sliders share one column, so the controls line up under each other whatever
    // their kind.
    p.optionColumn = p.sliderColumn = settings ? 18 : 12;
    p.headingWidth = settings ? 370 : 240;
    p.headingHeight = 32;
    p.optionWidth = 240;
    p.optionHeight = 32;
    p.sampleAnchorX = settings ? 240 : 280;
    p.sampleAnchorY = 0;
}

}  // namespace

void AvgDefineConfigPage(AvgConfigPage& page, const char* name) {
    // A null or empty name selects the settings page; every other name selects the volume page,
    // whatever it says.
    const bool settings = name == nullptr || *name == '\0';
    SetLayout(page, settings);
    ref_ptr<IKBg> sampleButtons;
    // Only the volume table has K::kSample lines, so the settings page goes without this picture.
    // A sample line added to the settings table would be given a null picture.
    if (!settings) sampleButtons = KestLoadBg("pic/parts/common/cmn_buttons.pgx", 5);
    for (const Line& line : settings ? SettingsLines() : VolumeLines()) {
        page.AddHeading(kp::Lit(line.heading));
        const char* key = kp::Lit(line.key);
        switch (line.kind) {
            case K::kList: {
                const int32_t group = page.AddOptionGroup(key);
                // Texts and keys can hold Japanese and pass through kp::Lit, while the stored
                // values are plain ASCII and go in as they are.
                for (const Choice& c : line.choices) page.AddOption(group, kp::Lit(c.text), c.value, c.isDefault);
                break;
            }
            case K::kSlider:
                page.AddSlider(key, line.sample, line.min, line.max, line.step, line.def);
                break;
            case K::kSample:
                page.AddSampleSlider(key, line.sample, line.min, line.max, line.step, sampleButtons.get(), 7, line.def);
                break;
            default:
                break;
        }
        // Advanced once per table line, after both the heading and its control have been added, so
        // the two belong to the same line.
        ++page.currentLine;
    }
}

// The page is a local object and lives only as long as this call. The result is always 0 and says
// nothing about what the player changed.
int32_t AvgOpenConfigPage(const char* name) {
    AvgConfigPage page;
    AvgDefineConfigPage(page, name);
    page.Run();
    return 0;
}
