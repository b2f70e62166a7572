// KestTextSprite: the text box of the engine. It takes marked-up text (AddText) or plain text
// (AppendText), gives every character a record and a KestTextSpriteContainer (in groups of
// children, see kGroupChars), breaks the
// characters into lines inside its size minus its margins (kinsoku rules, ruby over a base,
// fixed pitch, justification, optional growth), and reveals them one after another, each
// fading in, on its own time counter. It draws nothing itself: the containers make the glyph
// sprites.
//
//   ref_ptr<KestTextSprite> t(new KestTextSprite());
//   t->SetSize(600, 120);
//   t->AddText("<#FF0000>赤い<漢字=かんじ>");
//   parent->AddChild(t.get(), 10);
#pragma once
#include <cstdint>
#include <string>
#include <deque>
#include <unordered_map>
#include <vector>

#include "core/counter.h"
#include "core/report.h"
#include "sprite/font.h"
#include "sprite/text_attrib.h"
#include "sprite/text_group.h"

class IKBg;

// Where AddText stops reading marked-up text (text_markup.cpp): the offset of a tag's bracket
// left open or of a backslash that ends the text; std::string::npos when the text reads whole.
// AddText then shows the box "タグの閉じ忘れです" and only what it had appended: the text
// before `shown`, which reads whole and shows the same alone (the whole text when none fails).
size_t KestMarkupFault(const char* text, size_t* shown = nullptr);

// Flag bits of a character record.
enum : uint32_t {
    KEST_TC_LINEBREAK = 0x1,
    KEST_TC_RUBY = 0x10,
    KEST_TC_RUBY_FIRST = 0x20,
    KEST_TC_RUBY_LAST = 0x40,
    KEST_TC_BASE_FIRST = 0x100,
    KEST_TC_BASE = 0x200,
    KEST_TC_BASE_LAST = 0x400,
    KEST_TC_NO_BREAK_BEFORE = 0x1000,
    KEST_TC_NO_BREAK_AFTER = 0x2000,
};

// One character or line break of a text sprite.
struct KestTextCharRecord {
    uint32_t flags = 0;
    uint32_t code = 0;
    ref_ptr<KestTextAttrib> attrib;
    KestGlyphMetrics metrics;
    int32_t centring = 0;  // fixed pitch: (natural advance - pitched advance) / 2
    uint32_t fade = 0;
    uint32_t delay = 0;
    bool placed = false;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t x = 0;  // within its line (base) or its ruby text (ruby)
    bool shown = false;
    uint32_t start = 0;  // reveal start relative to the reveal start time
    ref_ptr<KestTextSpriteContainer> container;
    int32_t group = -1;  // the group of the container under the text sprite (-1: none)

    bool IsBase() const { return (flags & (KEST_TC_LINEBREAK | KEST_TC_RUBY)) == 0; }
};

// One line of the last layout.
struct KestTextLineRecord {
    int32_t width = 0;
    int32_t height = 0;
    int32_t ascent = 0;
    int32_t count = 0;  // base characters
    int32_t spacing = 0;
    size_t first = 0;
    size_t last = 0;
};

class KestTextSprite : public KestUISprite {
public:
    using charRecord = KestTextCharRecord;
    using lineRecord = KestTextLineRecord;

    KestTextSprite();
    ~KestTextSprite() override;

    void OnAttachedToRoot() override;
    void OnFrame() override;
    HRESULT SetSize(int32_t w, int32_t h) override;
    HRESULT SetSizeFrom(const int32_t* size) override;

    // Content.
    HRESULT AddText(const char* text);  // markup: text_markup.cpp
    HRESULT AddTextF(const char* format, ...) KEST_PRINTF_LIKE(2, 3);
    bool HandleTag(const char* tag);
    HRESULT AppendText(const char* text, const char* ruby);
    HRESULT AddLineBreak();
    HRESULT Clear();
    HRESULT StoreDefaultStyle();

    // Setters of the current attribute (what characters appended afterwards get).
    HRESULT SetFont(const KestFontSetPair& pair);
    HRESULT SetLayerFont(const KestFontSetPair& pair);
    HRESULT SetCharDelay(uint32_t delay);
    HRESULT SetCharFade(KestTextSpriteEffector* effect, uint32_t fade);
    HRESULT SetColor(uint32_t colour);  // the bytes R, G, B, A in memory order

    // Layout settings.
    HRESULT SetMargins(int32_t left, int32_t top, int32_t right, int32_t bottom);
    HRESULT SetJustify(bool on);
    HRESULT SetAutoSize(bool width, bool height);
    HRESULT SetKinsoku(const char* noBreakBefore, const char* noBreakAfter, const char* noBreakEither);

    // Reveal and queries.
    HRESULT UpdateReveal();
    HRESULT Layout();
    HRESULT RevealAll();
    bool IsRevealComplete();
    bool IsOverflowing() const { return overflow_; }
    int32_t* GetEndPosition() { return endPos_; }
    HRESULT RenderToBg(IKBg** out);

    // Glyph pictures of one character (text_glyph.cpp).
    HRESULT RealizeBg(charRecord* character, IKBg** picture, RECT* rect, KestGlyphMetrics* metrics);
    HRESULT RealizeBgLayer(charRecord* character, IKBg** picture, RECT* rect, KestGlyphMetrics* metrics);

    // Read-only views for tests and tools.
    const std::deque<charRecord>& GetChars() const { return chars_; }
    const std::vector<lineRecord>& GetLines() const { return lines_; }
    const KestTextAttrib& GetCurrentAttrib() const { return current_; }
    const KestTextAttrib& GetDefaultAttrib() const { return default_; }
    uint32_t GetKinsokuClass(uint32_t code) const;
    bool IsLayoutDirty() const { return dirty_; }
    KestTimeCounter& GetTimeCounter() { return counter_; }

    // Called by a container when its character's sprites are about to change: the group that
    // holds them wakes (see text_group.h) and stays awake for the next frames.
    void OnCharacterChanged(const charRecord* character);
    // Whether settled groups of characters leave the frame walk (on by default). Off, every
    // character is walked, composed and drawn every frame; the frames look the same.
    static void SetGroupSleep(bool on);
    // The groups of character sprites, for tests.
    const std::vector<ref_ptr<KestTextGroup>>& GetGroups() const { return groups_; }

private:
    struct RubyGroup {
        int16_t width = 0;
        size_t firstBase = 0, lastBase = 0;
        size_t firstRuby = 0, lastRuby = 0;
    };
    // The containers (and the glyph sprites they make beside them) live in groups of at most
    // kGroupChars characters under this sprite. A job's child list costs a walk over it for
    // each addition outside a rooted tree and for each queued removal, so one flat list made
    // long texts quadratic to build and to clear; a group bounds that walk, and a clear takes
    // the groups out whole. A page a window can show fits one group. A group whose characters
    // are all at rest sleeps out of the frame walk until one of them changes (text_group.h).
    static constexpr size_t kGroupChars = 256;
    KestTextGroup* CurrentGroup();
    void AppendChar(uint32_t code, uint32_t flags, bool pitched);
    void RevealPass(uint32_t t, bool whole, bool* all);
    void RevealOne(charRecord& r, uint32_t t, bool* all);
    void SleepSettledGroups();
    bool IsGroupSettled(const KestTextGroup& group) const;
    void Justify(const lineRecord& line, int32_t available);
    HRESULT RealizeWith(charRecord* character, const KestFontSetPair& pair, IKBg** picture, RECT* rect,
                        KestGlyphMetrics* metrics);

    ref_ptr<IKFontMaker> fontMaker_;
    bool dirty_ = false;
    uint32_t revealStart_ = 0;
    KestTimeCounter counter_;
    int32_t endPos_[2] = {0, 0};
    int32_t margins_[4] = {0, 0, 0, 0};
    bool justify_ = false;
    KestTextAttrib default_;
    KestTextAttrib current_;
    KestTextAttrib last_;
    ref_ptr<KestTextAttrib> shared_;
    std::deque<charRecord> chars_;  // stable places: containers point at their record
    std::vector<ref_ptr<KestTextGroup>> groups_;
    size_t groupChars_ = 0;  // containers in the last group
    std::vector<lineRecord> lines_;
    std::unordered_map<uint32_t, uint32_t> kinsoku_;
    bool autoWidth_ = false;
    bool autoHeight_ = false;
    bool overflow_ = false;

    // The reveal without a walk over the whole page every frame. After a layout or RevealAll
    // (or a clock that went back) one pass sees every record, as the reveal rules say; it
    // notes the placed records not yet shown in order, with the smallest start time from each
    // of them to the end. Later frames look only at those records whose start time has come
    // (fading in or just shown): every record after them is still waiting and invisible.
    bool wholePass_ = true;
    uint32_t lastT_ = 0;
    std::vector<size_t> pending_;
    std::vector<uint32_t> pendingMinStart_;
    size_t pendingHead_ = 0;
    size_t completeHint_ = 0;  // every base character before it is shown
    uint32_t frame_ = 0;       // frames of this sprite, for the groups' quiet time
    bool clearing_ = false;
};

// Marked-up text rendered into a picture: a text sprite with the font-set pair (fontSet,
// rubyFontSet, 0, 10), the margin on all four sides, growing in both directions. Empty when
// nothing could be rendered.
ref_ptr<IKBg> KestRenderTextBg(const char* text, int32_t margin, const GUID& fontSet, const GUID& rubyFontSet);
