// Scenario text marks: face marks and the expansion of ruby, name and emphasis marks.
#include "sprite/sc_text_marks.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/page_text.h"
#include "core/report.h"
#include "data/cdb.h"
#include "platform/text.h"
#include "scenario/sc_player.h"
#include "sprite/text_sprite.h"

namespace {

// Turns a CP932 text with full-width markup into a series of (text, ruby) segments for a callback.
// KestScExpandMarks converts the face marks in a copy, then walks it character by character,
// holding back the latest character or kanji run because a reading that follows has to stand over
// it. Default names found in the held part are swapped for the player's when the name switch is
// on. KestScExpandNameMarks sends the segments to a text sprite, KestScDrawnText joins them into
// one string. Every position has to stay on the start of a character, as a second byte can equal a
// mark's byte or a backslash.
uint32_t CodeAt(const std::string& s, size_t i, size_t* len) {
    *len = kp::SjisCharLen(s, i);
    const auto b = static_cast<unsigned char>(s[i]);
    return *len == 2 ? (static_cast<uint32_t>(b) << 8) | static_cast<unsigned char>(s[i + 1]) : b;
}

// 0x889F is the first kanji of CP932, and no single-byte code reaches it. The face codes 0x9880 to
// 0x9887 lie above it too, so a converted face mark continues a kanji run.
bool IsKanji(uint32_t code) { return code >= 0x889F; }

// The position of the first character `mark` at or after from (whole characters only).
size_t FindMark(const std::string& s, const char* mark, size_t from = 0) {
    const size_t n = std::strlen(mark);
    // Stepping by characters keeps a match from straddling two of them: "＝" is 0x81 0x81, bytes
    // that also meet where a character ending in 0x81 stands before one starting with 0x81.
    for (size_t i = from; i < s.size(); i += kp::SjisCharLen(s, i)) {
        if (s.compare(i, n, mark) == 0) return i;
    }
    return std::string::npos;
}

struct NameSwitch {
    bool on = false;
    std::string defFirst, defLast, first, last;
};

NameSwitch ReadNameSwitch(IKCDBNode* local) {
    NameSwitch sw;
    if (local == nullptr) return sw;
    // A missing node or a null string reads as empty, so the comparisons below need no null
    // checks.
    auto text = [local](const char* key) {
        IKCDBDataString* v = local->GetString(key);
        const char* s = v != nullptr ? v->Get() : nullptr;
        return std::string(s != nullptr ? s : "");
    };
    IKCDBDataLong* enable = local->GetLong("namemod/enable");
    sw.defFirst = text("namemod/default/first");
    sw.defLast = text("namemod/default/last");
    sw.first = text("namemod/current/first");
    sw.last = text("namemod/current/last");
    // Enabled names that equal the defaults leave the switch off: name marks then show their
    // default text and nothing is searched for.
    sw.on = enable != nullptr && enable->Get() != 0 && (sw.first != sw.defFirst || sw.last != sw.defLast);
    return sw;
}

// Replaces the first whole-character occurrence of `from` in s at or after *searchFrom; text
// put in by a replacement is never searched again. An empty default name replaces nothing.
void ReplaceName(std::string& s, size_t* searchFrom, const std::string& from, const std::string& to) {
    if (from.empty()) return;
    for (size_t i = *searchFrom; i < s.size(); i += kp::SjisCharLen(s, i)) {
        if (s.compare(i, from.size(), from) == 0) {
            // The position moves past the new text, so a new name that contains the default one is
            // not replaced again as the run grows. Without a match it stays, and the next call
            // scans the same part again with one more character.
            s.replace(i, from.size(), to);
            *searchFrom = i + to.size();
            return;
        }
    }
}

}  // namespace

void KestScConvertFaceMarks(char* text) {
    if (text == nullptr) return;
    // The marks' CP932 bytes, converted once.
    static const std::vector<std::string> kMarks = [] {
        std::vector<std::string> marks;
        for (const KestScFaceMark& face : kKestScFaceMarks) marks.push_back(kp::Lit(face.text));
        return marks;
    }();
    const std::string src(text);
    std::string out;
    for (size_t i = 0; i < src.size();) {
        bool replaced = false;
        for (size_t f = 0; f < kMarks.size(); ++f) {
            const KestScFaceMark& face = kKestScFaceMarks[f];
            const std::string& mark = kMarks[f];
            // The first entry of the table that matches wins, so the order of the table decides
            // between marks that begin alike.
            if (src.compare(i, mark.size(), mark) == 0) {
                out += static_cast<char>(face.code >> 8);
                out += static_cast<char>(face.code & 0xFF);
                i += mark.size();
                replaced = true;
                break;
            }
        }
        if (replaced) continue;
        const size_t n = kp::SjisCharLen(src, i);
        out.append(src, i, n);
        i += n;
    }
    std::memcpy(text, out.c_str(), out.size() + 1);  // never longer than the source
}

HRESULT KestScExpandMarks(const KestScAppendFn& sink, const char* text, IKCDBNode* local,
                          std::vector<KestScBlankMark>* blanks) {
    if (text == nullptr) return S_OK;
    // What the marks make of a text is bounded as a page's text is: a name mark puts a whole name
    // in for each of its characters and an emphasis mark a dot over each character, so a page of
    // marks would otherwise draw several times its bound in glyphs. Past KEST_PAGE_TEXT_LIMIT
    // bytes (texts and ruby together) the rest is left out, at a whole character, with one
    // line in the system log.
    size_t room = KEST_PAGE_TEXT_LIMIT;
    bool stopped = false;
    auto append = [&](const char* t, const char* ruby) {
        if (stopped) return;
        // The base and its ruby are charged together: if only the ruby overruns, the base can
        // still go out whole below.
        const size_t size = std::strlen(t) + (ruby != nullptr ? std::strlen(ruby) : 0);
        if (size <= room) {
            room -= size;
            sink(t, ruby);
            return;
        }
        std::string piece = t;
        KestCutText(piece, room);
        // From here on even a segment that would fit is dropped, so no later text appears after a
        // gap. The walk itself goes on, so blank marks and unclosed marks are still reported.
        stopped = true;
        KestSystemLog().Printf("text marks: the text the marks make stops at %zu bytes; the rest is not shown",
                               static_cast<size_t>(KEST_PAGE_TEXT_LIMIT));
        // A ruby cut short would stand over the wrong characters: the base goes alone.
        if (!piece.empty()) sink(piece.c_str(), nullptr);
    };
    std::string copy(text);
    KestScConvertFaceMarks(copy.data());
    // The conversion shortens the text inside the buffer but not the string's size; without this
    // the loop would also read the bytes left behind the new terminator.
    copy.resize(std::strlen(copy.c_str()));
    const NameSwitch sw = ReadNameSwitch(local);

    const std::string markOpen = kp::Lit("＜");
    const std::string markClose = kp::Lit("＞");
    const char* equal = kp::Lit("＝");
    const char* at = kp::Lit("＠");
    const std::string emOpen = kp::Lit("≪");
    const char* emClose = kp::Lit("≫");
    const char* dot = kp::Lit("●");
    const std::string family = kp::Lit("姓");
    const std::string given = kp::Lit("名");

    // `s` is the unit a reading would stand over, `p` the plain text before it, and `k` tells
    // whether `s` is a kanji run that may grow. With "ああ漢字＜かんじ＞", `p` ends as "ああ" and `s` as
    // "漢字"; the mark then appends "ああ" alone and "漢字" with its ruby.
    std::string p, s;
    size_t searchFrom = 0;  // S before this position came from a name replacement
    bool k = false;
    // A mark (written from `from` to `to`) that draws nothing of what it holds.
    auto blank = [&](size_t from, size_t to, const char* lacks) {
        if (blanks != nullptr) blanks->push_back({copy.substr(from, to - from), lacks});
    };
    auto put = [&](std::string& t) {
        if (!t.empty()) append(t.c_str(), nullptr);
        t.clear();
    };

    for (size_t i = 0; i < copy.size();) {
        size_t n = 0;
        const uint32_t code = CodeAt(copy, i, &n);
        if (copy[i] == '\\') {
            if (i + 1 >= copy.size()) return E_FAIL;
            // An escaped character becomes a unit of its own: a reading can stand over it, but
            // with `k` false a kanji after it starts a new run. On the failure above, what `p` and
            // `s` still hold is not appended.
            p += s;
            const size_t m = kp::SjisCharLen(copy, i + 1);
            s = copy[i + 1] == 'n' ? std::string("\n") : copy.substr(i + 1, m);
            searchFrom = 0;
            i += 1 + m;
            k = false;
            continue;
        }
        if (copy.compare(i, markOpen.size(), markOpen) == 0) {
            put(p);
            const size_t end = FindMark(copy, markClose.c_str(), i + markOpen.size());
            if (end == std::string::npos) return E_FAIL;
            const std::string m = copy.substr(i + markOpen.size(), end - i - markOpen.size());
            const size_t from = i;
            i = end + markClose.size();
            // "＝" is looked for first, so a mark that holds both signs is a ruby mark and its "＠"
            // is plain text.
            const size_t eq = FindMark(m, equal);
            const size_t nm = eq == std::string::npos ? FindMark(m, at) : std::string::npos;
            if (eq != std::string::npos) {
                // This mark brings its own base, so the held unit goes out without ruby, ahead of
                // it to keep the text order.
                put(s);
                const std::string base = m.substr(0, eq), ruby = m.substr(eq + std::strlen(equal));
                if (base.empty()) blank(from, i, "a ruby mark without its base draws nothing");
                if (!base.empty() && ruby.empty()) blank(from, i, "a ruby mark without its reading draws its base alone");
                append(base.c_str(), ruby.c_str());
            } else if (nm != std::string::npos) {
                put(s);
                if (nm == 0) blank(from, i, "a name mark without its default text draws nothing while the player keeps the default name");
                if (nm + std::strlen(at) == m.size()) blank(from, i, "a name mark without its pattern draws nothing once the player changes the name");
                if (sw.on) {
                    const std::string pattern = m.substr(nm + std::strlen(at));
                    // The pattern is expanded character by character: "姓・名" gives the family name,
                    // "・" and the given name as three segments, and characters other than the two
                    // keys stand for themselves.
                    for (size_t j = 0; j < pattern.size();) {
                        const size_t len = kp::SjisCharLen(pattern, j);
                        const std::string c = pattern.substr(j, len);
                        append(c == family ? sw.last.c_str() : c == given ? sw.first.c_str() : c.c_str(), nullptr);
                        j += len;
                    }
                } else {
                    append(m.substr(0, nm).c_str(), nullptr);
                }
            } else {
                if (m.empty()) {
                    blank(from, i, "an empty reading draws nothing");
                } else if (s.empty()) {
                    blank(from, i, "a reading with no character before it to stand over (the start of the text or "
                                   "another mark) draws nothing");
                }
                // An empty reading still sends the held unit out, so "漢字＜＞" keeps its kanji.
                append(s.c_str(), m.c_str());
                s.clear();
            }
            searchFrom = 0;
            k = false;
            continue;
        }
        if (copy.compare(i, emOpen.size(), emOpen) == 0) {
            put(p);
            put(s);
            const size_t end = FindMark(copy, emClose, i + emOpen.size());
            if (end == std::string::npos) return E_FAIL;
            const std::string m = copy.substr(i + emOpen.size(), end - i - emOpen.size());
            if (m.empty()) blank(i, end + std::strlen(emClose), "an emphasis around no character draws nothing");
            i = end + std::strlen(emClose);
            // The inside is used as it stands: backslashes, other marks and default names in it
            // are not interpreted, and each character becomes a segment with its own dot.
            for (size_t j = 0; j < m.size();) {
                const size_t len = kp::SjisCharLen(m, j);
                append(m.substr(j, len).c_str(), dot);
                j += len;
            }
            searchFrom = 0;
            k = false;
            continue;
        }
        const std::string c = copy.substr(i, n);
        i += n;
        // Only a kanji after a kanji extends the unit. Any other character moves the old unit to
        // `p` and becomes the new one, so a reading after kana covers just the last kana.
        if (IsKanji(code) && k) {
            s += c;
        } else {
            p += s;
            s = c;
            searchFrom = 0;
            k = IsKanji(code);
        }
        // Run after each added character, this replaces a family name as soon as its last
        // character arrives, before a given name behind it is complete. Only `s` is searched, so a
        // default name of several characters is found only inside one kanji run.
        if (sw.on) {
            ReplaceName(s, &searchFrom, sw.defFirst, sw.first);
            ReplaceName(s, &searchFrom, sw.defLast, sw.last);
        }
    }
    // No mark can follow any more, so the held text goes out plain, `p` first because it precedes
    // `s`.
    put(p);
    put(s);
    return S_OK;
}

HRESULT KestScExpandNameMarks(KestTextSprite* sprite, const char* text, IKScPlayer* player,
                              std::vector<KestScBlankMark>* blanks) {
    if (sprite == nullptr) return E_FAIL;
    return KestScExpandMarks([sprite](const char* t, const char* ruby) { sprite->AppendText(t, ruby); }, text,
                             player != nullptr ? player->GetLocalNode() : nullptr, blanks);
}

std::string KestScDrawnText(const char* text, IKCDBNode* local) {
    std::string drawn;
    const std::string open = kp::Lit("《"), close = kp::Lit("》");
    // The result is not checked: after an unclosed mark or a trailing backslash the segments
    // received so far are the answer.
    KestScExpandMarks(
        [&](const char* base, const char* ruby) {
            drawn += base;
            // KestTextSprite::AppendText draws the ruby's characters only over a base.
            if (ruby != nullptr && ruby[0] != '\0' && base[0] != '\0') drawn += open + ruby + close;
        },
        text, local);
    return drawn;
}
