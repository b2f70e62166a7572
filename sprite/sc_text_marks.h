// Scenario text marks: the full-width markup of a page's text and speaker name in the scripts.
//
//   漢字＜かんじ＞           ruby over the kanji run before the mark
//   ＜基＝もと＞             ruby with its own base
//   ＜太郎＠名＞             the player's name ("姓" family, "名" given) or the default text
//   ≪強調≫                 each character with the emphasis dot "●" as ruby
//   （驚）  ――              face marks, drawn by the game's fonts as small pictures
//   \n  \＜                 a line feed; any other character taken literally
//
// The marks are fed segment by segment into an append callback; KestScExpandNameMarks binds
// it to a text sprite's AppendText.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "core/face_marks.h"
#include "platform/types.h"

class IKCDBNode;
class IKScPlayer;
class KestTextSprite;

// Appends one segment (text, ruby or null).
using KestScAppendFn = std::function<void(const char* text, const char* ruby)>;

// Replaces the face marks of the text in place by their two-byte codes 0x9880 to 0x9887.
void KestScConvertFaceMarks(char* text);

// A mark of the text that draws nothing of what it holds, as written (CP932), and what it
// lacks (UTF-8): an emphasis around no character ("≪≫"), an empty reading ("＜＞"), a reading
// with no character before it to stand over (at the start of the text or right after another
// mark: the sprite draws no ruby over nothing), a ruby mark without its base or reading, a name
// mark without its default text or pattern (it shows nothing while the player keeps, or once
// the player changes, the name). Which marks these are does not depend on the player's names.
struct KestScBlankMark {
    std::string mark;
    const char* lacks;
};

// Expands the marks of text into append calls. The name marks and the replacement of the
// default names follow the "namemod/..." values of the player's local node (off without
// one). 0, or E_FAIL on an unclosed mark or a trailing backslash (what was appended stays).
// With `blanks`, each mark that draws nothing of what it holds is added to it, in text order.
HRESULT KestScExpandMarks(const KestScAppendFn& append, const char* text, IKCDBNode* local,
                          std::vector<KestScBlankMark>* blanks = nullptr);

// The same into a text sprite, with the player's local node (null player: no names).
HRESULT KestScExpandNameMarks(KestTextSprite* sprite, const char* text, IKScPlayer* player,
                              std::vector<KestScBlankMark>* blanks = nullptr);

// What a text sprite draws of the text (CP932): the marks expanded as KestScExpandMarks
// expands them, each ruby the sprite draws written after its base as "《<ruby>》" (the sprite
// draws a ruby only over a base of at least one character, and an empty one not at all), a
// line feed as it is. What an unclosed mark or a trailing backslash stops is not there.
std::string KestScDrawnText(const char* text, IKCDBNode* local);
