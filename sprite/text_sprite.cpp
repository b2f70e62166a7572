// KestTextSprite: construction, content, attribute setters and settings.
#include "sprite/text_sprite.h"

#include <cstring>

#include "core/guids.h"
#include "core/interface_mng.h"
#include "platform/text.h"

namespace {

// Line-breaking classes of the kinsoku map.
constexpr uint32_t kNoBreakBefore = KEST_TC_NO_BREAK_BEFORE;
constexpr uint32_t kNoBreakAfter = KEST_TC_NO_BREAK_AFTER;

// Characters that may not begin a line (full-width, then ASCII, then half-width).
constexpr const char* kNoBreakBeforeText =
    "━─―、。，．・：；？！゛゜ヽヾゝゞ々ー’”）〕］｝〉》」』】°′″℃￠％ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ"
    "!%),.:;?]}｡｣､･ｧｨｩｪｫｬｭｮｯｰﾞﾟ";
// Characters that may not end a line; "\\" is the single byte 0x5C.
constexpr const char* kNoBreakAfterText = "‘“（〔［｛〈《「『【￥＄$([\\{｢\"";

// The code of the CP932 character at text[i] and its length; a lead byte at the very end
// is a character of its own.
uint32_t ReadCode(const char* text, size_t i, size_t* length) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (kp::IsSjisLead(b) && text[i + 1] != '\0') {
        *length = 2;
        // The lead byte goes high: 0x82 followed by 0xA0 gives 0x82A0. Every two-byte code is
        // therefore 0x100 or more, which AppendChar relies on to tell the widths apart.
        return (static_cast<uint32_t>(b) << 8) | static_cast<unsigned char>(text[i + 1]);
    }
    *length = 1;
    return b;
}

bool IsDropped(uint32_t code) { return code < 0x20 || code == 0x7F || code == 0x80; }

}  // namespace

KestTextSprite::KestTextSprite() {
    if (FAILED(KestQueryInstance<IKFontMaker>(IID_KestFontMakerTextInstance, fontMaker_)) ||
        fontMaker_.get() == nullptr) {
        KestFatal().Print(kp::Lit("IKFontMakerの取得に失敗しました。"));
    }
    SetKinsoku(kp::Lit(kNoBreakBeforeText), kp::Lit(kNoBreakAfterText), "");
    dirty_ = false;
    Clear();
    SetEnabled(false);
    overflow_ = false;
    // Replaces the flag word set by the base constructor, so kFlagUI is off for a text sprite. The
    // disabled bit from SetEnabled lives in local_.inputLock and stays.
    flags_ = kFlagDrawable;
}

KestTextSprite::~KestTextSprite() = default;

void KestTextSprite::OnAttachedToRoot() {
    KestUISprite::OnAttachedToRoot();
    dirty_ = true;
}

void KestTextSprite::OnFrame() {
    // Counted first, so that a group touched during UpdateReveal is stamped with this frame's
    // number before SleepSettledGroups looks for quiet groups.
    ++frame_;
    UpdateReveal();
    SleepSettledGroups();
}

HRESULT KestTextSprite::SetSize(int32_t w, int32_t h) {
    // Compared before the base call stores the new size; an unchanged size leaves dirty_ as it
    // was.
    const int32_t* size = GetSize();
    if (size[0] != w || size[1] != h) dirty_ = true;
    return KestUISprite::SetSize(w, h);
}

HRESULT KestTextSprite::SetSizeFrom(const int32_t* size) { return SetSize(size[0], size[1]); }

HRESULT KestTextSprite::SetKinsoku(const char* before, const char* after, const char* either) {
    kinsoku_.clear();
    auto add = [this](const char* text, uint32_t cls) {
        if (text == nullptr) return;
        for (size_t i = 0; text[i] != '\0';) {
            size_t n = 1;
            const uint32_t code = ReadCode(text, i, &n);
            kinsoku_[code] = cls;
            i += n;
        }
    };
    // Later strings win, so a character named in two strings keeps the first string's class.
    add(either, kNoBreakBefore | kNoBreakAfter);
    add(after, kNoBreakAfter);
    add(before, kNoBreakBefore);
    return S_OK;
}

uint32_t KestTextSprite::GetKinsokuClass(uint32_t code) const {
    const auto it = kinsoku_.find(code);
    return it == kinsoku_.end() ? 0 : it->second;
}

// Returns the group for one more character and counts that character at once, so call it exactly
// once per container. A group opens when there is none or the last one holds kGroupChars: 600
// characters fill groups of 256, 256 and 88. Line breaks have no container and do not count.
KestTextGroup* KestTextSprite::CurrentGroup() {
    if (groups_.empty() || groupChars_ >= kGroupChars) {
        ref_ptr<KestTextGroup> group(new KestTextGroup());
        AddChild(group.get(), 0);
        groups_.push_back(group);
        groupChars_ = 0;
    }
    ++groupChars_;
    KestTextGroup* group = groups_.back().get();
    // Back into the tree before the new container, so that the child order stays the order of
    // the characters.
    group->Wake();
    group->lastTouch = frame_;
    return group;
}

// Adds one record, measures it and hangs its container in the current group. The container keeps a
// pointer to the record, which works because a deque's emplace_back leaves references to existing
// elements valid; a growing vector would move them.
void KestTextSprite::AppendChar(uint32_t code, uint32_t flags, bool pitched) {
    chars_.emplace_back();
    charRecord& r = chars_.back();
    r.flags = flags;
    r.code = code;
    r.attrib = shared_;
    RealizeBg(&r, nullptr, nullptr, &r.metrics);
    const KestTextAttrib& a = *shared_;
    // Fixed pitch replaces the advance, halved for single-byte codes. With a pitch of 24, a
    // two-byte glyph of natural advance 20 gets advance 24 and centring (20 - 24) / 2 = -2; a
    // single-byte one of 10 gets 12 and -1.
    if (pitched && (a.flags & (KEST_TEXTATTR_MAIN_COLOR | KEST_TEXTATTR_RUBY_COLOR)) == 0 && a.main.pitch != 0) {
        const int32_t natural = r.metrics.advance;
        const int32_t pitch = code >= 0x100 ? a.main.pitch : a.main.pitch / 2;
        r.metrics.advance = static_cast<int16_t>(pitch);
        r.centring = (natural - pitch) / 2;
    }
    ref_ptr<KestTextSpriteContainer> container(new KestTextSpriteContainer(this));
    container->SetGlyph(&r);
    KestTextGroup* group = CurrentGroup();
    group->AddChild(container.get(), 0);
    // endChar is one past the last index, so 0 marks a group that has no character yet. The range
    // can span line-break records, which belong to no group.
    if (group->endChar == 0) group->firstChar = chars_.size() - 1;
    group->endChar = chars_.size();
    r.group = static_cast<int32_t>(groups_.size() - 1);
    r.container = container;
}

void KestTextSprite::OnCharacterChanged(const charRecord* character) {
    // A record's group is still -1 while AppendChar binds its glyph, and during Clear the groups
    // are about to go, so neither case wakes anything.
    if (clearing_ || character == nullptr || character->group < 0) return;
    const auto g = static_cast<size_t>(character->group);
    if (g >= groups_.size()) return;
    groups_[g]->Wake();
    groups_[g]->lastTouch = frame_;
}

HRESULT KestTextSprite::AppendText(const char* text, const char* ruby) {
    if (text == nullptr) return S_OK;
    // Records share one attribute object until the style changes. The setters write only to
    // current_, so a new object is made here and characters already appended keep their look.
    if (current_ != last_ || shared_.get() == nullptr) shared_ = ref_ptr<KestTextAttrib>(new KestTextAttrib(current_));
    bool first = true;
    for (size_t i = 0; text[i] != '\0';) {
        size_t n = 1;
        const uint32_t code = ReadCode(text, i, &n);
        i += n;
        if (code == 0x0A) {
            AddLineBreak();
            first = true;
            continue;
        }
        if (IsDropped(code)) continue;
        uint32_t flags = GetKinsokuClass(code);
        if (ruby != nullptr) {
            const bool last = text[i] == '\0';
            // The kinsoku class is replaced, not added to, so that the base stays together on a
            // line. For a two-character base the first gets 0x2300 (base, first, no break after)
            // and the second 0x1600 (base, last, no break before).
            flags = KEST_TC_BASE;
            if (first) flags |= KEST_TC_BASE_FIRST | KEST_TC_NO_BREAK_AFTER;
            if (last) flags |= KEST_TC_BASE_LAST | KEST_TC_NO_BREAK_BEFORE;
            if (!first && !last) flags |= KEST_TC_NO_BREAK_BEFORE | KEST_TC_NO_BREAK_AFTER;
        }
        AppendChar(code, flags, true);
        first = false;
    }
    // Ruby records follow the whole base run in chars_ and carry no break flags and no fixed
    // pitch. An empty base drops its ruby, which would have nothing to stand over.
    if (text[0] != '\0' && ruby != nullptr) {
        bool firstRuby = true;
        for (size_t i = 0; ruby[i] != '\0';) {
            size_t n = 1;
            const uint32_t code = ReadCode(ruby, i, &n);
            i += n;
            if (IsDropped(code)) continue;
            uint32_t flags = KEST_TC_RUBY;
            if (firstRuby) flags |= KEST_TC_RUBY_FIRST;
            if (ruby[i] == '\0') flags |= KEST_TC_RUBY_LAST;
            AppendChar(code, flags, false);
            firstRuby = false;
        }
    }
    dirty_ = true;
    last_ = current_;
    return S_OK;
}

// The record has no attribute, no container and group -1, so a loop over chars_ must test for that
// before using them, as Clear does.
HRESULT KestTextSprite::AddLineBreak() {
    chars_.emplace_back();
    chars_.back().flags = KEST_TC_LINEBREAK;
    return S_OK;
}

HRESULT KestTextSprite::Clear() {
    // The groups leave whole, asleep or not: nothing needs waking on the way out.
    clearing_ = true;
    for (charRecord& r : chars_) {
        if (r.container.get() == nullptr) continue;
        // Unbound first: in a rooted tree the removal waits for the next step, and the record
        // the container points at goes now.
        r.container->SetGlyph(nullptr);
        r.container->RemoveFromParent();
    }
    clearing_ = false;
    for (ref_ptr<KestTextGroup>& group : groups_) group->RemoveFromParent();
    groups_.clear();
    // The pending lists hold indexes into chars_, so they must be emptied with it; wholePass_ then
    // makes the next reveal look at every record.
    pending_.clear();
    pendingMinStart_.clear();
    pendingHead_ = 0;
    completeHint_ = 0;
    wholePass_ = true;
    groupChars_ = 0;
    chars_.clear();
    lines_.clear();
    revealStart_ = 0;
    // The style goes back to what StoreDefaultStyle kept. The kinsoku map, margins, justify and
    // auto-size settings survive.
    current_ = default_;
    last_ = current_;
    shared_ = ref_ptr<KestTextAttrib>(new KestTextAttrib(default_));
    overflow_ = false;
    return S_OK;
}

HRESULT KestTextSprite::StoreDefaultStyle() {
    default_ = current_;
    return S_OK;
}

HRESULT KestTextSprite::SetFont(const KestFontSetPair& pair) {
    current_.main = pair;
    return S_OK;
}

HRESULT KestTextSprite::SetLayerFont(const KestFontSetPair& pair) {
    current_.layer = pair;
    current_.hasLayer = true;
    return S_OK;
}

HRESULT KestTextSprite::SetCharDelay(uint32_t delay) {
    current_.delay = delay;
    return S_OK;
}

HRESULT KestTextSprite::SetCharFade(KestTextSpriteEffector* effect, uint32_t fade) {
    current_.fade = fade;
    current_.effect = ref_ptr<KestTextSpriteEffector>(effect);
    return S_OK;
}

// For 0x80FF4020 this yields r = 0x20, g = 0x40, b = 0xFF and a = 0x80. Main and ruby text, both
// colours of each, get the same value.
HRESULT KestTextSprite::SetColor(uint32_t colour) {
    KestFontColor c;
    c.r = static_cast<uint8_t>(colour & 0xFF);  // the bytes of a little-endian word: R first
    c.g = static_cast<uint8_t>((colour >> 8) & 0xFF);
    c.b = static_cast<uint8_t>((colour >> 16) & 0xFF);
    c.a = static_cast<uint8_t>(colour >> 24);
    current_.flags |= KEST_TEXTATTR_MAIN_COLOR | KEST_TEXTATTR_RUBY_COLOR;
    current_.mainColor = current_.mainColor2 = current_.rubyColor = current_.rubyColor2 = c;
    return S_OK;
}

HRESULT KestTextSprite::SetMargins(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    margins_[0] = left;
    margins_[1] = top;
    margins_[2] = right;
    margins_[3] = bottom;
    return S_OK;
}

HRESULT KestTextSprite::SetJustify(bool on) {
    justify_ = on;
    return S_OK;
}

HRESULT KestTextSprite::SetAutoSize(bool width, bool height) {
    autoWidth_ = width;
    autoHeight_ = height;
    return S_OK;
}
