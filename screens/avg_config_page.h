// AvgConfigPage: the configuration screen. A window frame with rows of settings (headings,
// option lists, sliders, sample sliders) and the default, OK and cancel buttons, run modally
// over whatever is on the screen. Every change goes straight into the player's global node;
// OK keeps the changes and saves them, cancel, Escape and the right button have the player
// restore the settings from before the page opened.
//
//   AvgConfigPage page;
//   AvgDefineConfigPage(page, "volume");   // layout values and rows (config_pages.cpp)
//   page.Run();
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/object.h"
#include "screens/cfg_parts.h"
#include "sprite/sprite_bg.h"
#include "sprite/ui_button.h"

class IKBg;
class KestScVoiceMng;

// What a page run reports, for the developer tools and the tests; every member may be empty.
struct AvgConfigPageEvents {
    // A row's popup ended: the row's line, its stored values, the popup's screen position and
    // the chosen option (-1: cancelled).
    std::function<void(int32_t line, const std::vector<std::string>& values, int32_t x, int32_t y, int32_t choice)> menu;
    // A sample was played: its name, the file (empty when the name plays nothing) and the speaker.
    std::function<void(const std::string& name, const std::string& file, const std::string& speaker)> sample;
    std::function<void(const std::string& question, bool yes)> yesNo;
    // The page was left, by OK (true) or by a cancel.
    std::function<void(bool ok)> close;
    // The page is laid out and faded in; its loop starts next.
    std::function<void(class AvgConfigPage& page)> opened;
};
// The receiver of every page run's reports; null for none.
void AvgSetConfigPageEvents(const AvgConfigPageEvents* events);

class AvgConfigPage {
public:
    enum RowKind : int32_t { kHeading, kList, kSlider, kSample };
    struct Row {
        ref_ptr<AvgCfgParts> row;
        int32_t column;
        int32_t line;
        RowKind kind;  // for the tools' layout lines
        std::string key;
    };

    AvgConfigPage();
    virtual ~AvgConfigPage();

    void AddHeading(const char* text);
    void AddSlider(const char* key, const char* sampleName, int32_t min, int32_t max, int32_t step, int32_t def);
    void AddSampleSlider(const char* key, const char* sampleName, int32_t min, int32_t max, int32_t step,
                         IKBg* buttonPicture, int32_t buttonParts, int32_t def);
    // The option-list row's index, which names the group in AddOption.
    int32_t AddOptionGroup(const char* key);
    // An index that is not an option list does nothing.
    void AddOption(int32_t group, const char* text, const char* value, bool isDefault);
    void ResetToDefaults();
    // The frame for a text area of width x height; rows and buttons placed on it.
    void Layout(int32_t width, int32_t height);
    // The modal loop; returns when the page is closed.
    void Run();

    // The size Run lays the page out at: the least content size, grown to fit the rows.
    void ContentSize(int32_t* width, int32_t* height);

    // Layout values, set by the page definition before it adds rows.
    int32_t contentWidth = 0, contentHeight = 0;
    int32_t windowX = 0, windowY = 0;
    int32_t columnUnit = 1, lineHeight = 1;
    int32_t columnOverride = -1;
    int32_t currentLine = 0;
    int32_t headingColumn = 0, optionColumn = 0, sliderColumn = 0;
    int32_t headingWidth = 0, headingHeight = 0;
    int32_t optionWidth = 0, optionHeight = 0;
    int32_t sampleAnchorX = 0, sampleAnchorY = 0;

    KestSpriteBg* GetPageSprite() { return page_.get(); }
    const std::vector<Row>& GetRows() const { return rows_; }
    KestBasicButton* GetDefaultButton() { return defaultButton_.get(); }
    KestBasicButton* GetOkButton() { return okButton_.get(); }
    KestBasicButton* GetCancelButton() { return cancelButton_.get(); }
    // The frame's size after Layout.
    int32_t FrameWidth() const { return frameW_; }
    int32_t FrameHeight() const { return frameH_; }
    // One turn of the loop without running the frame; true when the page is to close
    // (cancelled tells how). For the loop itself and the benchmarks.
    bool Turn(bool& cancelled);
    // Plays the sample of that name (the table of sample names).
    void PlaySample(const std::string& name);

private:
    void AddRow(AvgCfgParts* row, int32_t kindColumn, RowKind kind, const char* key);

    ref_ptr<KestSpriteBg> page_;
    std::vector<Row> rows_;
    ref_ptr<KestBasicButton> defaultButton_;
    ref_ptr<KestBasicButton> okButton_;
    ref_ptr<KestBasicButton> cancelButton_;
    ref_ptr<IKBg> window_;
    KestScVoiceMng* voice_ = nullptr;  // while Run runs
    int32_t frameW_ = 0, frameH_ = 0;
};

// Fills the page with the settings page ("") or the volume page (any other name).
void AvgDefineConfigPage(AvgConfigPage& page, const char* name);
