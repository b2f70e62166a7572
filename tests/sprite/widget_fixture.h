// Fixtures of the button, slider and list tests: a recording pattern sprite (the look the
// game gives its widgets, over a strip of six cells; it keeps the last state text it was
// given), and frame tables: one row per frame with the script lines of that frame and what
// the widget must report.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "picture_fixture.h"
#include "sprite/sprite_pattern.h"
#include "sprite_fixture.h"

namespace sprite_test {

// A strip of six cells of w x h: normal, on, focus, on with focus, disabled, disabled with on.
inline ref_ptr<IKBg> SixCells(int32_t w, int32_t h) {
    picture_test::Description d;
    d.Cells(6, w, h);
    return picture_test::Described(6 * w, h, d);
}

class RecParts : public KestSpritePattern {
public:
    static constexpr int32_t kCells[6] = {0, 1, 2, 3, 4, 5};
    RecParts(int32_t w, int32_t h) : KestSpritePattern(SixCells(w, h).get(), 0, kCells) {}
    HRESULT SetState(const char* states) override {
        last = states ? states : "";
        return KestSpriteParts::SetState(states);
    }
    std::string last;
};

inline std::string Hex(int32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(v));
    return text;
}

// The log joined by ",".
inline std::string Joined() {
    std::string out;
    for (const std::string& line : log) out += (out.empty() ? "" : ",") + line;
    return out;
}

struct FrameRow {
    const char* script;  // lines of this frame, each "+0 ..." (may be empty)
    int32_t flags;       // the widget's flag word after the frame
    const char* hooks;   // the hooks called in the frame, joined by ","
};

class WidgetTest : public SpriteFrameTest {
public:
    void SetUp() override {
        SpriteFrameTest::SetUp();
        if (HasFatalFailure()) return;
        // The headless pointer keeps its place between tests: park it away from the widgets,
        // so that the first move of a test is a move. Script times are relative to the line before.
        // Keys and buttons held at the end of an earlier test are let go.
        Script("+0 move 790 590\n+0 button left up\n+0 key return up\n+0 key escape up\n+0 key shift up\n"
               "+0 key ctrl up\n+0 key left up\n+0 key right up\n+0 key up up\n+0 key down up\n"
               "+0 key next up\n+0 key prior up\n");
        PassStartGate();
    }

    // Runs the rows; flagsOf reads the widget's flag word.
    template <class F>
    void RunRows(const std::vector<FrameRow>& rows, F flagsOf) {
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].script[0] != '\0') Script(rows[i].script);
            log.clear();
            Frame();
            EXPECT_EQ(Hex(flagsOf()), Hex(rows[i].flags)) << "row " << i << ": " << rows[i].script;
            EXPECT_EQ(Joined(), rows[i].hooks) << "row " << i << ": " << rows[i].script;
        }
    }
};

}  // namespace sprite_test
